/*
 * Checks the in-memory file system through its public calls. Each test builds a small tree of its
 * own, so none depends on another. The helpers put and get run a whole open, transfer and close,
 * which lets a test end by checking that openCount is 0 even after calls that failed.
 */
#include "Harbex/fakefiles.h"

#include <gtest/gtest.h>

namespace harbex {
namespace {

// Returns the first error met. A failed write still closes the file, and the result of the last
// close is passed on, which is how a failing close reaches a test.
Status put(Files& fs, const std::string& path, const std::string& text, int flags = 0x241) {
  auto f = fs.openFile(path, flags, 0644);
  if (!f) return f.error();
  if (auto n = (*f)->write(text); !n) {
    (void)(*f)->close();
    return n.error();
  }
  return (*f)->close();
}

std::string get(Files& fs, const std::string& path) {
  auto f = fs.openFile(path, kOpenRead, 0);
  // An open error becomes text such as "<Permission denied>", so a failed comparison shows the
  // reason.
  if (!f) return "<" + f.error().message + ">";
  auto text = readAll(**f);
  (void)(*f)->close();
  return text.valueOr("<read failed>");
}

TEST(FakeFilesTest, FilesLinksAndListing) {
  FakeFiles fs;
  fs.addFile("/d/a.txt", "alpha");
  fs.addSymlink("/d/link", "a.txt");
  fs.addSymlink("/up", "d");
  fs.addHardLink("/d/a.txt", "/d/hard");
  EXPECT_EQ(get(fs, "/up/link"), "alpha");
  EXPECT_EQ(fs.names("/d"), (std::vector<std::string>{"a.txt", "hard", "link"}));
  auto viaLink = fs.stat("/d/link");
  auto hard = fs.stat("/d/hard");
  auto link = fs.lstat("/d/link");
  ASSERT_TRUE(viaLink && hard && link);
  EXPECT_TRUE(sameFile(*viaLink, *hard));
  EXPECT_EQ(hard->links, 2u);
  EXPECT_TRUE(link->isSymlink());
  EXPECT_FALSE(sameFile(*link, *hard));
  EXPECT_TRUE(fs.stat("/d/../d/./a.txt"));
  EXPECT_TRUE(fs.stat("/")->isDir);

  // Appended under one name and read under the other, as both lead to one node.
  ASSERT_TRUE(put(fs, "/d/a.txt", "!", kOpenWrite | kOpenAppend));
  EXPECT_EQ(fs.content("/d/hard"), "alpha!");
  auto excl = put(fs, "/d/a.txt", "x", kOpenWrite | kOpenCreate | kOpenExclusive);
  ASSERT_FALSE(excl);
  EXPECT_TRUE(excl.error().is(ErrKind::Exist));
  // openFile does not make missing parents, unlike addFile.
  EXPECT_TRUE(fs.openFile("/nodir/x", 0x241, 0644).error().is(ErrKind::NotExist));
  EXPECT_EQ(fs.openCount(), 0);
}

TEST(FakeFilesTest, RenamesAndRemoves) {
  FakeFiles fs;
  fs.addFile("/a", "new");
  fs.addFile("/b", "old");
  fs.addFile("/full/x", "");
  ASSERT_TRUE(fs.rename("/a", "/b"));
  EXPECT_EQ(fs.content("/b"), "new");
  EXPECT_FALSE(fs.exists("/a"));
  fs.addFile("/c", "c");
  EXPECT_TRUE(fs.renameNoReplace("/c", "/b").error().is(ErrKind::Exist));
  EXPECT_TRUE(fs.renameNoReplace("/c", "/d"));
  EXPECT_TRUE(fs.remove("/full").error().is(ErrKind::NotEmpty));
  // /full/x is a file, so the destination already fails to resolve with "Not a directory".
  EXPECT_FALSE(fs.rename("/full", "/full/x/inside"));

  // Makes /mnt on device 2, while /b stays on device 1.
  fs.setDevice("/mnt", 2);
  auto cross = fs.rename("/b", "/mnt/b");
  ASSERT_FALSE(cross);
  EXPECT_TRUE(cross.error().is(ErrKind::CrossDevice));
  EXPECT_EQ(fs.stat("/mnt")->device, 2u);
}

TEST(FakeFilesTest, ReadOnlyFilesAndDirectories) {
  FakeFiles fs;
  fs.addFile("/ro", "x", 0444);
  fs.addDir("/locked", 0555);
  // The building calls ignore write bits, so the file can be placed in a 0555 directory.
  fs.addFile("/locked/f", "y");
  EXPECT_TRUE(put(fs, "/ro", "z").error().is(ErrKind::Permission));
  EXPECT_TRUE(fs.stat("/ro")->isReadOnly());
  EXPECT_TRUE(put(fs, "/locked/new", "z").error().is(ErrKind::Permission));
  EXPECT_TRUE(fs.remove("/locked/f").error().is(ErrKind::Permission));
}

TEST(FakeFilesTest, InjectedFaults) {
  FakeFiles fs;
  fs.failWrite(2);
  auto f = fs.openFile("/f", 0x241, 0644);
  ASSERT_TRUE(f);
  EXPECT_TRUE((*f)->write("one"));
  auto second = (*f)->write("two");
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().is(ErrKind::NoSpace));
  EXPECT_TRUE((*f)->write("three"));
  EXPECT_TRUE((*f)->close());
  // The failed write neither stored "two" nor moved the position, so "three" follows "one" without
  // a gap.
  EXPECT_EQ(fs.content("/f"), "onethree");

  fs.setSpace(4);
  auto short_ = put(fs, "/g", "123456");
  ASSERT_FALSE(short_);
  EXPECT_TRUE(short_.error().is(ErrKind::NoSpace));
  EXPECT_EQ(fs.content("/g"), "1234");

  auto open = fs.openFile("/g", kOpenWrite, 0);
  ASSERT_TRUE(open);
  EXPECT_TRUE((*open)->chmod(0600));
  EXPECT_EQ((*open)->stat()->mode & 0777, 0600u);
  fs.setFault([](FakeFiles::Op op, const std::string&) -> std::optional<Error> {
    if (op == FakeFiles::Op::Sync) return makeError("Input/output error");
    return std::nullopt;
  });
  EXPECT_FALSE((*open)->sync());
  fs.setFault(nullptr);
  EXPECT_TRUE((*open)->close());

  // The write to /g used up the 4 bytes. Without new room, "data" would fail in the write and the
  // close fault would not be what is tested.
  fs.setSpace(1 << 20);
  fs.failCloses();
  // The write succeeds and only the close fails, so the next line still finds the bytes.
  EXPECT_FALSE(put(fs, "/h", "data"));
  EXPECT_TRUE(get(fs, "/h") == "data");  // closing a file only read does not fail
  fs.failCloses(false);

  fs.addDir("/secret");
  fs.unreadable("/secret");
  EXPECT_TRUE(fs.readDir("/secret").error().is(ErrKind::Permission));

  // The hook gets the source path of a rename, so /f fails while /g goes through.
  fs.setFault([](FakeFiles::Op op, const std::string& path) -> std::optional<Error> {
    if (op == FakeFiles::Op::Rename && path == "/f") return makeError("boom");
    return std::nullopt;
  });
  EXPECT_EQ(fs.rename("/f", "/f2").error().message, "boom");
  EXPECT_TRUE(fs.rename("/g", "/g2"));
  EXPECT_EQ(fs.openCount(), 0);
}

// A handle keeps meaning the directory it was opened on, even when its path
// is then swapped for a link elsewhere; subdirectory links are not opened.
TEST(FakeFilesTest, DirectoryHandles) {
  FakeFiles fs;
  fs.addFile("/work/tree/f", "1");
  fs.addFile("/precious/keep", "2");
  fs.addSymlink("/work/tree/link", "/precious");
  auto dir = fs.openDir("/work/tree");
  ASSERT_TRUE(dir);
  ASSERT_TRUE(fs.rename("/work/tree", "/work/moved"));
  // The old path now leads to /precious. A handle that looked its path up again would list "keep"
  // here.
  fs.addSymlink("/work/tree", "/precious");
  auto names = (*dir)->entries();
  ASSERT_TRUE(names);
  ASSERT_EQ(names->size(), 2u);
  EXPECT_EQ((*names)[0].name, "f");
  EXPECT_TRUE((*names)[1].type & kModeSymlink);
  EXPECT_FALSE((*dir)->openDir("link"));
  // With follow set, stat looks through the very link that openDir has just refused.
  EXPECT_TRUE((*dir)->stat("link", true)->isDir);
  EXPECT_TRUE((*dir)->remove("f", false));
  // Takes away the link itself, so the file under /precious is still there at the end.
  EXPECT_TRUE((*dir)->remove("link", false));
  EXPECT_FALSE(fs.exists("/work/moved/f"));
  EXPECT_EQ(fs.content("/precious/keep"), "2");
}

}  // namespace
}  // namespace harbex
