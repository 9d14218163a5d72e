/*
 * Checks the file layer on real Windows: how attributes and reparse tags become mode bits, how the
 * root of host paths lists the drives, and how a file fares from creation to removal. The first
 * check is a pure table and touches no disk, while the second only reads. The last works inside a
 * scratch directory whose destructor clears it, and its steps build on one another, so their order
 * matters.
 */
#ifdef _WIN32

// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>

#include "Harbex/osfiles.h"
#include "Harbex/win.h"
#include "Harbex/winpath.h"

namespace {

using harbex::ErrKind;
using harbex::OSFiles;

// A scratch directory under the system's temporary folder, as a host path.
class WinTempDir {
 public:
  // The process id keeps test programs running at the same time apart. The result of mkdir is
  // dropped, so a directory left by an earlier run with the same id is simply used again.
  WinTempDir() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::string dir = harbex::windowsShellPath(harbex::narrow(base));
    path_ = dir + "/qorsh-test-" + std::to_string(GetCurrentProcessId());
    (void)OSFiles().mkdir(path_, 0777);
  }
  // Windows refuses to delete a read-only file, so each entry is made writable first. The
  // directory goes last because it must be empty. Only one level is cleared: a subdirectory that
  // still has contents would stay, and the scratch directory with it.
  ~WinTempDir() {
    OSFiles files;
    if (auto entries = files.readDir(path_)) {
      for (const auto& e : *entries) {
        (void)files.chmod(path_ + "/" + e.name, 0666);
        (void)files.remove(path_ + "/" + e.name);
      }
    }
    (void)files.remove(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Links are the reparse points with the link tags, and directories with the
// tag 0 (Wine's Unix links); a cloud drive's folder is a directory to enter.
TEST(OSFilesWin, ReparsePointsThatAreLinks) {
  constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD kCloud = 0x9000601A;  // IO_REPARSE_TAG_CLOUD_6, OneDrive's
  struct Case {
    DWORD attrs, tag;
    bool link, dir;
  } cases[] = {
      {kDir, IO_REPARSE_TAG_SYMLINK, true, true},  {kDir, IO_REPARSE_TAG_MOUNT_POINT, true, true},
      {kDir, 0, true, true},                       {kDir, kCloud, false, true},
      {kFile, IO_REPARSE_TAG_SYMLINK, true, false}, {kFile, 0, false, false},
      {kFile, kCloud, false, false},               {FILE_ATTRIBUTE_DIRECTORY, 0, false, true},
  };
  for (const auto& c : cases) {
    harbex::FileMode m = harbex::modeOfAttributes(c.attrs, c.tag, FILE_TYPE_DISK);
    EXPECT_EQ((m & harbex::kModeSymlink) != 0, c.link) << std::hex << c.attrs << " " << c.tag;
    EXPECT_EQ((m & harbex::kModeDir) != 0, c.dir) << std::hex << c.attrs << " " << c.tag;
  }
}

TEST(OSFilesWin, HostRootIsTheDriveList) {
  OSFiles files;
  for (const char* root : {"/", "//", "/c/.."}) {
    auto fi = files.stat(root);
    ASSERT_TRUE(fi.ok()) << root;
    // The top bit marks a directory, and 0x16D is octal 0555: read and search for everyone, write
    // for no one.
    EXPECT_EQ(fi->mode, 0x8000016Du) << root;
    EXPECT_TRUE(fi->isDir);
  }
  auto drives = files.readDir("/");
  ASSERT_TRUE(drives.ok());
  ASSERT_FALSE(drives->empty());
  std::string names;
  for (const auto& e : *drives) {
    EXPECT_EQ(e.name.size(), 1u);
    EXPECT_TRUE(e.isDir);
    EXPECT_EQ(e.type, 0x80000000u);
    names += e.name;
  }
  // Assumes that the machine has a C: drive, listed in lower case.
  EXPECT_NE(names.find('c'), std::string::npos);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(OSFilesWin, FilesThroughHostPaths) {
  WinTempDir dir;
  OSFiles files;
  const std::string a = dir.path() + "/a.txt", b = dir.path() + "/b.txt";
  auto f = files.openFile(a, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenTruncate, 0666);
  ASSERT_TRUE(f.ok()) << f.error().message;
  ASSERT_TRUE((*f)->write("one\r\ntwo\r\n").ok());
  ASSERT_TRUE((*f)->close().ok());
  // Opened without the truncate flag, so the ten bytes already written must survive.
  auto app = files.openFile(a, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenAppend, 0666);
  ASSERT_TRUE(app.ok());
  ASSERT_TRUE((*app)->write("three").ok());
  ASSERT_TRUE((*app)->close().ok());

  auto fi = files.stat(a);
  ASSERT_TRUE(fi.ok());
  // Three pieces of five bytes: "one", "two", each with CR LF, and "three". A text-mode
  // translation of line ends would change the sum.
  EXPECT_EQ(fi->size, 15);
  EXPECT_TRUE(fi->isRegular());
  EXPECT_EQ(fi->name, "a.txt");
  EXPECT_NE(fi->inode, 0u);

  // A line read leaves the rest for the next reader.
  auto r = files.openFile(a, harbex::kOpenRead, 0);
  ASSERT_TRUE(r.ok());
  char buf[64];
  auto n = (*r)->readThrough(buf, sizeof buf, '\n');
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, *n), "one\r\n");
  n = (*r)->read(buf, sizeof buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, *n), "two\r\nthree");
  ASSERT_TRUE((*r)->close().ok());

  ASSERT_TRUE(files.rename(a, b).ok());
  EXPECT_TRUE(files.stat(a).error().is(ErrKind::NotExist));
  // The rename freed this name, so an exclusive create succeeds once. The new file then stands in
  // the way of both refusals below.
  auto again = files.openFile(a, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenExclusive, 0666);
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE((*again)->close().ok());
  EXPECT_TRUE(files.renameNoReplace(a, b).error().is(ErrKind::Exist));
  EXPECT_TRUE(files.openFile(a, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenExclusive, 0666)
                  .error()
                  .is(ErrKind::Exist));

  // The read-only attribute is the owner's write bit.
  ASSERT_TRUE(files.chmod(b, 0444).ok());
  EXPECT_TRUE(files.stat(b)->isReadOnly());
  ASSERT_TRUE(files.chmod(b, 0666).ok());
  EXPECT_FALSE(files.stat(b)->isReadOnly());

  auto entries = files.readDir(dir.path());
  ASSERT_TRUE(entries.ok());
  // Exactly two entries also shows that the refused rename removed neither file.
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "a.txt");
  EXPECT_EQ((*entries)[1].name, "b.txt");

  ASSERT_TRUE(files.mkdir(dir.path() + "/sub", 0777).ok());
  EXPECT_TRUE(files.stat(dir.path() + "/sub")->isDir);
  EXPECT_TRUE(files.remove(dir.path() + "/sub").ok());
  EXPECT_TRUE(files.remove(dir.path() + "/nosuch").error().is(ErrKind::NotExist));
}

}  // namespace

#endif  // _WIN32
