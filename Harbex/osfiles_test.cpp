/*
 * Exercises the descriptor class and the path operations of the file layer against the real
 * kernel, with no mocks, and is compiled only where _WIN32 is not defined, since it calls POSIX
 * functions directly. Tests that need a directory share a fixture that gives each of them a fresh
 * one; the others work on pipes, an unlinked temporary file or the standard streams. Results are
 * compared both through the layer and through raw calls such as fcntl, lseek and link. The Ctrl+C
 * tests send a real SIGINT to the process and share a static flag with the handler, so they clear
 * it before they end normally.
 */
#ifndef _WIN32

#include "Harbex/osfiles.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "Harbex/osprocs.h"

namespace harbex {
namespace {

// Drops the value and keeps the outcome, so that results of different types fit the one Status
// field of the table in ErrorKinds. A default Status stands for success.
template <class T>
Status statusOf(const Result<T>& r) {
  if (r) return {};
  return r.error();
}

// gtest builds a new fixture object for each test, so a test starts with an empty directory and
// may reuse names such as "f" without meeting another test's files.
class OSFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, and dir can
    // be copied from it only afterwards.
    char tmpl[] = "/tmp/osfiles_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  std::string path(const std::string& name) const { return dir + "/" + name; }

  // Opens, writes and closes, returning the first error met; the result of close counts too. The
  // default flags create the file or empty an existing one.
  Status put(const std::string& name, const std::string& text, int flags = 0x241) {
    auto f = files.openFile(path(name), flags, 0666);
    if (!f) return f.error();
    auto n = (*f)->write(text);
    if (!n) return n.error();
    return (*f)->close();
  }

  // Failures come back as text in angle brackets, so a plain EXPECT_EQ on the content also prints
  // why the file could not be read.
  std::string get(const std::string& name) {
    auto f = files.openFile(path(name), kOpenRead, 0);
    if (!f) return "<" + f.error().message + ">";
    return readAll(**f).valueOr("<read failed>");
  }

  OSFiles files;
  std::string dir;
};

TEST_F(OSFilesTest, OpenFlags) {
  ASSERT_TRUE(put("f", "hello"));
  EXPECT_EQ(get("f"), "hello");
  ASSERT_TRUE(put("f", " world", 0x441));  // append
  EXPECT_EQ(get("f"), "hello world");
  // 0x201 is 0x241 without the 0x40 bit, the one that creates: it works here because "f" exists,
  // and the same flags fail on "missing" below.
  ASSERT_TRUE(put("f", "new", 0x201));  // truncate, no create
  EXPECT_EQ(get("f"), "new");

  auto excl = put("f", "x", kOpenWrite | kOpenCreate | kOpenExclusive);
  ASSERT_FALSE(excl);
  EXPECT_TRUE(excl.error().is(ErrKind::Exist));
  EXPECT_TRUE(put("g", "x", kOpenWrite | kOpenCreate | kOpenExclusive));

  auto noCreate = put("missing", "x", 0x201);
  ASSERT_FALSE(noCreate);
  EXPECT_TRUE(noCreate.error().is(ErrKind::NotExist));
}

TEST_F(OSFilesTest, OpenedFilesAreDescriptorsClosedOnExec) {
  auto f = files.openFile(path("f"), 0x241, 0666);
  ASSERT_TRUE(f);
  int fd = (*f)->osHandle();
  ASSERT_GE(fd, 0);
  // Without this flag, a program started by exec would inherit the descriptor.
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE((*f)->close());
  // After the first close the object refuses further use: a second close and a late write are both
  // errors.
  EXPECT_FALSE((*f)->close());
  EXPECT_FALSE((*f)->write("late"));
}

TEST_F(OSFilesTest, ErrorKinds) {
  ASSERT_TRUE(put("file", "x"));
  ASSERT_TRUE(files.mkdir(path("full"), 0777));
  ASSERT_TRUE(put("full/inside", "x"));
  struct Case {
    const char* what;
    Status status;
    ErrKind kind;
  };
  // The operations run while this array is being initialised, from top to bottom. All of them are
  // meant to fail, so no row changes the tree that the next one sees. Two rows use a regular file
  // as a directory, which the system reports as ENOTDIR; the layer is expected to class that as
  // NotExist.
  const Case cases[] = {
      {"stat missing", statusOf(files.stat(path("missing"))), ErrKind::NotExist},
      {"below a file", files.mkdir(path("file/sub"), 0777), ErrKind::NotExist},
      {"mkdir existing", files.mkdir(path("full"), 0777), ErrKind::Exist},
      {"remove missing", files.remove(path("missing")), ErrKind::NotExist},
      {"remove non-empty dir", files.remove(path("full")), ErrKind::NotEmpty},
      {"rename missing", files.rename(path("missing"), path("x")), ErrKind::NotExist},
      {"readdir of a file", statusOf(files.readDir(path("file"))), ErrKind::NotExist},
  };
  for (const auto& c : cases) {
    // ASSERT leaves the test here if the operation succeeded, so error() is not asked of a
    // success.
    ASSERT_FALSE(c.status) << c.what;
    EXPECT_EQ(c.status.error().kind, c.kind) << c.what;
    EXPECT_FALSE(c.status.error().message.empty()) << c.what;
  }
  EXPECT_EQ(files.stat(path("missing")).error().message, "No such file or directory");
}

TEST_F(OSFilesTest, PermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads everything";
  ASSERT_TRUE(put("secret", "x"));
  // Set by chmod after the write, because put needs to open the file for writing first.
  ASSERT_TRUE(files.chmod(path("secret"), 0));
  auto f = files.openFile(path("secret"), kOpenRead, 0);
  ASSERT_FALSE(f);
  EXPECT_TRUE(f.error().is(ErrKind::Permission));
}

TEST_F(OSFilesTest, MayWriteAsksWithoutOpening) {
  ASSERT_TRUE(put("w", "x"));
  EXPECT_EQ(files.mayWrite(path("w")).valueOr(false), true);
  EXPECT_TRUE(files.mayWrite(path("missing")).error().is(ErrKind::NotExist));
  ASSERT_TRUE(files.chmod(path("w"), 0444));
  // Root may write a file whatever its bits say.
  EXPECT_EQ(files.mayWrite(path("w")).valueOr(true), geteuid() == 0);
  // The default reads the bits.
  EXPECT_EQ(files.Files::mayWrite(path("w")).valueOr(true), false);
  // A file deeper than one system call takes a path.
  std::string deep = path("");
  // Goes past Linux's PATH_MAX of 4096 while each name stays below the usual limit of 255 bytes.
  // The start, "/tmp/osfiles_test." with six characters and a slash, has 25 bytes and each round
  // adds 201: after 24 rounds it is 4849, after 25 it is 5050 and the loop ends.
  while (deep.size() < 5000) {
    deep += std::string(200, 'd') + "/";
    ASSERT_TRUE(files.mkdir(deep, 0700));
  }
  deep += "w";
  // Permission bits do not bind the open that creates a file, so a 0444 file can be opened for
  // writing here, while mayWrite must afterwards say no to anyone but root.
  auto f = files.openFile(deep, kOpenWrite | kOpenCreate, 0444);
  ASSERT_TRUE(f);
  ASSERT_TRUE((*f)->close());
  auto may = files.mayWrite(deep);
  ASSERT_TRUE(may) << may.error().message;
  EXPECT_EQ(*may, geteuid() == 0);
}

TEST_F(OSFilesTest, OpenFileModesOwnerLinksAndNoFollow) {
  ASSERT_TRUE(put("f", "x"));
  // The relative target is resolved from the directory that holds the link, not from the working
  // directory.
  ASSERT_TRUE(files.symlink("f", path("link")));
  auto viaLink = files.openFile(path("link"), kOpenWrite | kOpenNoFollow, 0);
  ASSERT_FALSE(viaLink);

  auto f = files.openFile(path("f"), kOpenWrite, 0);
  ASSERT_TRUE(f);
  // The setgid bit goes on before the chown and must survive it. Linux may clear that bit on chown
  // when the group can execute the file; 0640 gives the group no execute bit.
  ASSERT_TRUE((*f)->chmod(0640 | kModeSetgid));
  // An owner of -1 leaves the owner as it is; the group is one the process already has, so no
  // privilege is needed.
  ASSERT_TRUE((*f)->chown(-1, getegid()));
  ASSERT_TRUE((*f)->sync());
  ASSERT_TRUE((*f)->close());
  auto info = files.stat(path("f"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->mode & (kModePerm | kModeSetgid), FileMode(0640 | kModeSetgid));
  EXPECT_EQ(info->uid, static_cast<std::int64_t>(geteuid()));
  EXPECT_EQ(info->links, 1);
  ASSERT_EQ(::link(path("f").c_str(), path("hard").c_str()), 0);
  EXPECT_EQ(files.stat(path("f"))->links, 2);
}

TEST_F(OSFilesTest, ReadDirSortsByBytesAndSkipsDots) {
  for (const char* name : {"b", "a", "B", "_x"}) ASSERT_TRUE(put(name, ""));
  ASSERT_TRUE(files.mkdir(path("dir"), 0755));
  auto entries = files.readDir(dir);
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  // Byte order, not a locale's: 'B' is 0x42, '_' is 0x5f and 'a' is 0x61, so the capital and the
  // underscore come before the small letters.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "_x", "a", "b", "dir"}));
  const auto& d = entries->back();
  EXPECT_TRUE(d.isDir);
  // The entry's type holds the kind alone, without the 0755 permission bits.
  EXPECT_EQ(d.type, FileMode(kModeDir));
  auto info = d.info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "dir");
  EXPECT_TRUE(info->isDir);
  EXPECT_FALSE((*entries)[0].isDir);
}

TEST_F(OSFilesTest, StatAndModeWord) {
  ASSERT_TRUE(put("f", "12345"));
  ASSERT_TRUE(files.chmod(path("f"), 0640));
  ASSERT_TRUE(files.symlink("f", path("link")));
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);

  auto f = files.stat(path("f"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, "f");
  EXPECT_EQ(f->size, 5);
  // Exact equality: a regular file adds no type bit to the mode word, and chmod, unlike creation,
  // is not subject to the umask.
  EXPECT_EQ(f->mode, FileMode(0640));
  EXPECT_TRUE(f->isRegular());
  EXPECT_TRUE(f->modTime.has_value());

  auto viaLink = files.stat(path("link"));
  ASSERT_TRUE(viaLink);
  EXPECT_TRUE(viaLink->isRegular());
  auto link = files.lstat(path("link"));
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->mode & kModeSymlink);
  EXPECT_FALSE(link->isRegular());
  EXPECT_EQ(files.readLink(path("link")).valueOr(""), "f");

  // stat does not open the FIFO, so it does not wait for a writer.
  auto fifo = files.stat(path("fifo"));
  ASSERT_TRUE(fifo);
  EXPECT_EQ(fifo->mode, FileMode(kModeNamedPipe | 0600));

  auto root = files.stat("/");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->isDir);
  EXPECT_TRUE(root->mode & kModeDir);
  EXPECT_EQ(root->name, "/");

  auto dev = files.stat("/dev/null");
  ASSERT_TRUE(dev);
  // A character device carries two type bits. The permission bits are masked off, as they belong
  // to the host's own /dev/null.
  EXPECT_EQ(dev->mode & kModeType, FileMode(kModeDevice | kModeCharDevice));
}

TEST_F(OSFilesTest, ChtimesRenameRemove) {
  ASSERT_TRUE(put("f", "x"));
  // The 250 milliseconds show that the part below a second survives both setting and reading the
  // time.
  Time t = Time(std::chrono::seconds(1700000000)) + std::chrono::milliseconds(250);
  ASSERT_TRUE(files.chtimes(path("f"), t, t));
  EXPECT_EQ(files.stat(path("f"))->modTime, t);

  ASSERT_TRUE(files.rename(path("f"), path("g")));
  EXPECT_EQ(get("g"), "x");
  EXPECT_FALSE(files.stat(path("f")));

  ASSERT_TRUE(files.mkdir(path("d"), 0755));
  // One call removes a file and an empty directory alike.
  EXPECT_TRUE(files.remove(path("g")));
  EXPECT_TRUE(files.remove(path("d")));
  EXPECT_FALSE(files.stat(path("d")));
}

TEST(OSFile, WriteToClosedPipeIsAnError) {
  // With SIGPIPE at its default action, the write below would end the test program instead of
  // returning an error.
  ignoreSigpipe();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  OSFile reader(fds[0]);
  OSFile writer(fds[1]);
  ASSERT_TRUE(reader.close());
  auto n = writer.write("into nothing");
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().message, "Broken pipe");
  EXPECT_TRUE(n.error().is(ErrKind::BrokenPipe));
}

// Ctrl+C ends a read that waits for a person, whichever thread it reaches;
// until the interrupt is dealt with, every such read ends at once.
TEST(OSFile, CtrlCEndsAnInterruptibleRead) {
  // Static, because the signal handler goes on using the flag after this test has returned.
  static std::atomic<bool> interrupted{false};
  catchInterrupts(&interrupted);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  OSFile in(fds[0], true, true);
  OSFile out(fds[1]);
  char c;
  // raise delivers the signal to the thread that calls it, so the reading thread need not have its
  // own system call interrupted and must still wake. The signal may come before or during the
  // read; both must end it.
  std::thread user([] { raise(SIGINT); });
  auto cut = in.read(&c, 1);
  user.join();
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().is(ErrKind::Interrupted));
  EXPECT_TRUE(interrupted.load());
  // A byte is now ready, yet the read fails because the flag is still set. The byte stays in the
  // pipe and is what the read after the clearing returns.
  ASSERT_TRUE(out.write("k"));
  EXPECT_FALSE(in.read(&c, 1));

  interrupted.store(false);
  auto got = in.read(&c, 1);
  ASSERT_TRUE(got);
  EXPECT_EQ(c, 'k');
  // A plain descriptor goes on reading whatever comes.
  OSFile plain(dup(fds[0]));
  ASSERT_TRUE(out.write("p"));
  // "p" is already in the pipe, so the plain read has data and cannot hang; it succeeds although
  // this signal sets the flag again.
  raise(SIGINT);
  ASSERT_TRUE(plain.read(&c, 1));
  EXPECT_EQ(c, 'p');
  interrupted.store(false);
}

// Opening a FIFO waits for its other end, in either direction, and Ctrl+C
// ends that wait; so it does a read of one. A FIFO opened while its writer
// is on the way reads what the writer sends, through a descriptor that
// blocks as usual (what a program given it expects). A regular file is read
// as ever.
TEST_F(OSFilesTest, CtrlCEndsTheWaitForAFifo) {
  static std::atomic<bool> interrupted{false};
  catchInterrupts(&interrupted);
  const std::string fifo = path("ff");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (int flags : {int(kOpenRead), kOpenWrite | kOpenTruncate}) {
    std::thread user([] {
      // The pause gives the open time to be waiting already when the signal comes.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      raise(SIGINT);
    });
    auto opened = files.openFile(fifo, flags, 0);
    user.join();
    ASSERT_FALSE(opened) << flags;
    EXPECT_TRUE(opened.error().is(ErrKind::Interrupted)) << flags;
    // Cleared after the join, when the signal has been raised, so it cannot set the flag again for
    // the next round.
    interrupted.store(false);
  }

  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "one", 3), 3);
    // The writer stays connected while the pipe is empty, so the reader has to wait for "two" and
    // not take the gap for the end of the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(fd, "two", 3), 3);
    ::close(fd);
  });
  auto in = files.openFile(fifo, kOpenRead, 0);
  ASSERT_TRUE(in) << in.error().message;
  // The descriptor must be in blocking mode once opened, whatever was done to keep the open
  // interruptible.
  EXPECT_EQ(::fcntl((*in)->osHandle(), F_GETFL) & O_NONBLOCK, 0);
  // Ends when the writer closes its descriptor, which is what gives the FIFO an end of file.
  auto text = readAll(**in);
  writer.join();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "onetwo");

  ASSERT_TRUE(put("plain", "text"));
  auto plain = files.openFile(path("plain"), kOpenRead, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(::fcntl((*plain)->osHandle(), F_GETFL) & O_NONBLOCK, 0);
  // The flag is set before the read begins and must make no difference to a regular file.
  interrupted.store(true);
  EXPECT_EQ(readAll(**plain).valueOr("<interrupted>"), "text");
  interrupted.store(false);
}

TEST(OSFile, ReadThroughLeavesAFileJustAfterTheDelimiter) {
  char path[] = "/tmp/osfiles_test.XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the nameless file alive; it vanishes when f closes it, so there is
  // nothing to clean up.
  unlink(path);
  OSFile f(fd);
  ASSERT_TRUE(f.write("ab\ncd\nrest"));
  // The write left the offset at 10. f uses this same descriptor, so moving the offset here moves
  // it for f too.
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  char buf[64];
  // The block read takes all 10 bytes and finds the newline at index 2, so 3 bytes count and the
  // offset goes back by 7, to 3. The next read therefore starts at "cd".
  auto n = f.readThrough(buf, sizeof buf, '\n');
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), "ab\n");
  EXPECT_EQ(*readAll(f), "cd\nrest");

  int p[2];
  ASSERT_EQ(pipe(p), 0);
  OSFile pr(p[0]), pw(p[1]);
  ASSERT_TRUE(pw.write("xy\nz"));
  auto one = pr.readThrough(buf, sizeof buf, '\n');
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, 1u);  // a pipe cannot give bytes back: one at a time
}

TEST(OSFile, StdStreamsAreTheProcessDescriptors) {
  // These objects do not own their descriptors, so their destruction leaves the test program's own
  // output open.
  auto s = stdStreams();
  EXPECT_EQ(s.in->osHandle(), 0);
  EXPECT_EQ(s.out->osHandle(), 1);
  EXPECT_EQ(s.err->osHandle(), 2);
}

// The walking and copying operations: identity of files, renames that never
// replace, handles that do not follow links, copying inside the kernel.
TEST_F(OSFilesTest, HandlesIdentityAndCopying) {
  ASSERT_TRUE(put("a", "alpha"));
  ASSERT_EQ(::link(path("a").c_str(), path("hard").c_str()), 0);
  // The link points at the directory that holds it, so a walk that followed links would go round
  // in a loop.
  ASSERT_TRUE(files.symlink(dir, path("up")));
  auto a = files.stat(path("a"));
  auto hard = files.stat(path("hard"));
  ASSERT_TRUE(a && hard);
  EXPECT_TRUE(sameFile(*a, *hard));
  EXPECT_EQ(a->links, 2u);
  EXPECT_TRUE(sameFile(*files.stat(dir), *files.stat(path("up"))));

  ASSERT_TRUE(put("b", "beta"));
  auto refused = files.renameNoReplace(path("b"), path("a"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrKind::Exist));
  EXPECT_EQ(get("a"), "alpha");
  // The refused rename must have left "b" in place, or this one would have nothing to move.
  EXPECT_TRUE(files.renameNoReplace(path("b"), path("c")));

  auto d = files.openDir(dir);
  ASSERT_TRUE(d);
  auto entries = (*d)->entries();
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "hard", "up"}));
  EXPECT_TRUE((*entries)[3].type & kModeSymlink);
  // One at a time, the same entries in the order read.
  std::vector<std::string> each;
  ASSERT_TRUE((*d)->eachEntry([&each](DirEntry& e) {
    // The "@" puts the link type into the compared text, so one comparison covers names and types;
    // sorting is needed as this order is the directory's own.
    each.push_back(e.name + ((e.type & kModeSymlink) ? "@" : ""));
  }));
  std::sort(each.begin(), each.end());
  EXPECT_EQ(each, (std::vector<std::string>{"a", "c", "hard", "up@"}));
  // With false the link itself is described, with true its target. Opening it as a directory is
  // refused, which keeps a walk inside its tree.
  EXPECT_TRUE((*d)->stat("up", false)->isSymlink());
  EXPECT_FALSE((*d)->openDir("up"));
  EXPECT_TRUE((*d)->stat("up", true)->isDir);
  EXPECT_TRUE((*d)->remove("up", false));
  // Removing "up" took away the link and not the directory it points to.
  EXPECT_TRUE(files.stat(dir));

  auto src = files.openFile(path("a"), kOpenRead, 0);
  auto dst = files.openFile(path("copy"), 0x241, 0644);
  ASSERT_TRUE(src && dst);
  auto n = (*dst)->copyFrom(**src, 1 << 20);
  // Unsupported is an accepted answer, as it depends on the kernel and the file system; the
  // content checks are then skipped.
  ASSERT_TRUE(n || n.error().is(ErrKind::Unsupported));
  if (n) {
    EXPECT_EQ(*n, 5u);
    // The first copy moved both offsets on by 5, so the source is at its end and a second copy
    // reports 0 bytes, not an error.
    EXPECT_EQ(*(*dst)->copyFrom(**src, 1 << 20), 0u);
  }
  EXPECT_TRUE((*dst)->close());
  EXPECT_TRUE((*src)->close());
  if (n) {
    EXPECT_EQ(get("copy"), "alpha");
  }
}

}  // namespace
}  // namespace harbex

#endif  // _WIN32
