// Files are never lost or damaged by the commands that replace them: COPY,
// MOVE and XCOPY over existing files keep what the old file had, a full
// disk or a killed copy leaves the old content, leftovers of killed writers
// are cleared away, links to directories are never walked into by FOR or
// DEL, NUL is the null device everywhere, and file times keep their dates
// far from 1970. Full-disk cases run on a small tmpfs when the tests run as
// root (and say so when they skip).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempDir;

// The directory as the shell names it ("C:" is "/").
std::string shell(const std::string& hostPath) {
  std::string s = "C:" + hostPath;
  for (auto& c : s) c = c == '/' ? '\\' : c;
  return s;
}

e2e::Outcome runIn(const std::string& dir, const std::string& line) {
  e2e::Options o;
  o.dir = dir;
  o.env = {"TZ=UTC"};
  return e2e::runQorsh({"/c", line}, o);
}

std::string names(const std::string& dir) {
  std::vector<std::string> all;
  for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path().filename().string());
  std::sort(all.begin(), all.end());
  std::string out;
  for (const auto& n : all) out += n + " ";
  return out;
}

std::string slurp(const std::string& path) {
  std::string s;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return s;
}

void put(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// A small tmpfs of its own, when the tests may mount one.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir, const char* size = "size=2m") : dir_(dir) {
    ::mkdir(dir.c_str(), 0755);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

#define NEED_DISK(d)                                                                  \
  if (!(d).mounted()) GTEST_SKIP() << "no small tmpfs (needs root and mount): skipped"

// COPY, MOVE and XCOPY over an existing file: the target keeps its mode,
// owner, extended attributes and access control list; it gets the source's
// content and time.
TEST(SafeReplace, TheTargetKeepsWhatItHad) {
  TempDir d;
  SmallDisk other(d.path() + "/other", "size=8m");
  struct Case {
    const char* what;
    std::string line;
    bool crossDevice = false;
  } cases[] = {
      {"copy", "copy src.txt t.txt"},
      {"xcopy", "xcopy /y src.txt t.txt"},
      {"move across file systems", "move other\\src.txt t.txt", true},
  };
  // user:65534 rw, as setfacl writes it.
  const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 6, 0, 0xfe, 0xff, 0, 0,
                               4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff, 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                               0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  for (const auto& c : cases) {
    if (c.crossDevice && !other.mounted()) {
      std::printf("%s: no second file system (needs root and mount): skipped\n", c.what);
      continue;
    }
    std::string t = d.path() + "/t.txt";
    std::string src = d.path() + (c.crossDevice ? "/other/src.txt" : "/src.txt");
    put(t, "old target\n");
    put(src, "new content\n");
    timespec times[2] = {{4102444800, 0}, {4102444800, 0}};  // 2100-01-01
    ::utimensat(AT_FDCWD, src.c_str(), times, 0);
    ::chmod(t.c_str(), 0640);
    bool owned = ::geteuid() == 0 && ::chown(t.c_str(), 65534, 65534) == 0;
    bool xattr = ::setxattr(t.c_str(), "user.note", "kept", 4, 0) == 0;
    bool hasAcl = ::setxattr(t.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) == 0;
    struct stat before {};
    ::stat(t.c_str(), &before);
    auto r = runIn(d.path(), c.line);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(slurp(t), "new content\n") << c.what;
    struct stat after {};
    ::stat(t.c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << c.what;
    if (owned) {
      EXPECT_EQ(after.st_uid, 65534u) << c.what;
      EXPECT_EQ(after.st_gid, 65534u) << c.what;
    }
    EXPECT_EQ(after.st_mtim.tv_sec, 4102444800) << c.what;
    if (xattr) {
      char v[16] = {};
      EXPECT_EQ(::getxattr(t.c_str(), "user.note", v, sizeof v), 4) << c.what;
      EXPECT_STREQ(v, "kept") << c.what;
    }
    if (hasAcl) {
      unsigned char v[64] = {};
      EXPECT_EQ(::getxattr(t.c_str(), "system.posix_acl_access", v, sizeof v),
                static_cast<ssize_t>(sizeof acl))
          << c.what;
      EXPECT_EQ(std::memcmp(v, acl, sizeof acl), 0) << c.what;
    }
    EXPECT_EQ(names(d.path()).find(".t.txt."), std::string::npos) << c.what;
    ::unlink(src.c_str());
    ::unlink(t.c_str());
  }
}

// A disk too small for the new content: every way of writing stops before
// the old content is touched, and no temporary file stays.
TEST(SafeReplace, AFullDiskLeavesTheOldContent) {
  TempDir d;
  SmallDisk disk(d.path() + "/disk");
  NEED_DISK(disk);
  const std::string dir = d.path() + "/disk";
  const std::string old(600 * 1024, 'o');
  put(d.path() + "/big.bin", std::string(1800 * 1024, 'n'));
  struct Case {
    const char* what;
    std::string line;
    std::string err;
    std::string out;
    bool hardLinked = false;
  } cases[] = {
      {"copy", "copy ..\\big.bin t.txt", "", "There is not enough space on the disk.\r\n        0 file(s) copied.\r\n"},
      {"copy onto a hard link", "copy ..\\big.bin t.txt", "",
       "There is not enough space on the disk.\r\n        0 file(s) copied.\r\n", true},
      {"xcopy", "xcopy /y ..\\big.bin t.txt", "File creation error - There is not enough space on the disk.\r\n",
       "..\\big.bin\r\n0 File(s) copied\r\n"},
  };
  for (const auto& c : cases) {
    put(dir + "/t.txt", old);
    if (c.hardLinked) {
      ASSERT_EQ(::link((dir + "/t.txt").c_str(), (dir + "/h.txt").c_str()), 0);
    }
    auto r = runIn(dir, c.line);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_TRUE(slurp(dir + "/t.txt") == old) << c.what;
    if (c.hardLinked) {
      EXPECT_TRUE(slurp(dir + "/h.txt") == old) << c.what;
    }
    EXPECT_EQ(names(dir), c.hardLinked ? "h.txt t.txt " : "t.txt ") << c.what;
    ::unlink((dir + "/h.txt").c_str());
  }
  // With room, a hard-linked target is written in place: both names see it.
  put(dir + "/t.txt", old);
  ASSERT_EQ(::link((dir + "/t.txt").c_str(), (dir + "/h.txt").c_str()), 0);
  put(d.path() + "/small.txt", "small\n");
  auto r = runIn(dir, "copy ..\\small.txt t.txt");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(slurp(dir + "/h.txt"), "small\n");
  EXPECT_EQ(names(dir), "h.txt t.txt ");
}

// A COPY killed in the middle (onto a hard-linked target here) leaves the
// old content and its temporary file; the next COPY into the directory
// removes that, and only what a writer that is gone left.
TEST(SafeReplace, AKilledCopysTemporaryFileGoesNextTime) {
  TempDir d;
  d.write("t.txt", "old\n");
  ASSERT_EQ(::link((d.path() + "/t.txt").c_str(), (d.path() + "/h.txt").c_str()), 0);
  d.write("src.txt", "new\n");
  // A living process's file, another program's, and one not of our form.
  const std::string living = ".t.txt.qorsh-abcdef-" + std::to_string(::getpid());
  d.write(living, "in use");
  d.write(".t.txt.other-abcdef-99999999", "not ours");
  d.write(".t.txt.qorsh-notours", "not ours");
  TempDir scratch;
  std::string listing = e2e::bash(
      scratch, "cd '" + d.path() + "' && mkfifo ff; exec 3<>ff; " + std::string(QORSH_BINARY) +
             " /c 'copy ff t.txt' >/dev/null & pid=$!; printf part >&3; "
             "for i in $(seq 50); do ls -a | grep -q \"^.t.txt.qorsh-......-$pid$\" && break; sleep 0.1; done; "
             "kill -9 $pid; wait $pid 2>/dev/null; exec 3>&-; rm ff; ls -a | grep -c \"^.t.txt.qorsh-......-$pid$\"");
  EXPECT_EQ(listing, "1\n");
  EXPECT_EQ(d.read("t.txt"), "old\n");
  EXPECT_EQ(d.read("h.txt"), "old\n");
  auto r = runIn(d.path(), "copy src.txt t.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.read("t.txt"), "new\n");
  EXPECT_EQ(d.read("h.txt"), "new\n");
  EXPECT_EQ(names(d.path()),
            ".t.txt.other-abcdef-99999999 " + living + " .t.txt.qorsh-notours h.txt src.txt t.txt ");
}

// MOVE of one name onto another name of the same file says so and moves
// nothing.
TEST(SafeReplace, MoveOntoAnotherNameOfTheSameFile) {
  TempDir d;
  d.write("one.txt", "text\n");
  ASSERT_EQ(::link((d.path() + "/one.txt").c_str(), (d.path() + "/hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink("one.txt", (d.path() + "/soft.txt").c_str()), 0);
  for (const char* line : {"move one.txt hard.txt", "move soft.txt one.txt"}) {
    auto r = runIn(d.path(), line);
    EXPECT_EQ(r.out, "        0 file(s) moved.\r\n") << line;
    EXPECT_EQ(r.err, "The file cannot be moved onto itself.\r\n") << line;
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(names(d.path()), "hard.txt one.txt soft.txt ") << line;
    EXPECT_EQ(d.read("one.txt"), "text\n") << line;
  }
}

// A link to a directory is a directory: FOR hands it to the body only
// with /D, FOR /R does not walk into it, DIR shows it as one, and DEL
// removes nothing through it.
TEST(LinksToDirectories, AreNeverWalkedIntoOrEmptied) {
  TempDir d;
  d.write("victim/a.txt", "keep\n");
  d.write("work/f.txt", "file\n");
  ASSERT_EQ(::symlink("../victim", (d.path() + "/work/link").c_str()), 0);
  const std::string work = d.path() + "/work";
  struct Case {
    const char* line;
    std::string out;
    std::string err;
  } cases[] = {
      {"for %f in (*) do @echo %f", "f.txt\r\n", ""},
      {"for /d %f in (*) do @echo %f", "link\r\n", ""},
      {"for /r %f in (*) do @echo %~nxf", "f.txt\r\n", ""},
      {"dir /b /a-d", "f.txt\r\n", ""},
      {"dir /b /ad", "link\r\n", ""},
      {"del link", "", "Access is denied.\r\n"},
      {"del link & if errorlevel 1 echo failed", "failed\r\n", "Access is denied.\r\n"},
      {"for %f in (*) do @del \"%f\"", "", ""},
  };
  for (const auto& c : cases) {
    auto r = runIn(work, c.line);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
  }
  EXPECT_EQ(d.read("victim/a.txt"), "keep\n");
  EXPECT_EQ(names(work), "link ");
}

// XCOPY /S /E and FOR /R walk (and XCOPY copies) trees deeper than a path
// can be long; XCOPY reports a directory it cannot read.
TEST(DeepAndUnreadable, TreesAreWalkedToTheEnd) {
  TempDir d;
  const std::string name(200, 'd');
  std::string deep = d.path() + "/src";
  // About 6000 bytes of path: more than the system takes at once.
  e2e::bash(d, "mkdir src && cd src && for i in $(seq 30); do mkdir " + name + " && cd " + name +
                   "; done && echo bottom > last.txt");
  auto r = runIn(d.path(), "for /r src %f in (*.txt) do @echo %~nxf");
  EXPECT_EQ(r.out, "last.txt\r\n");
  EXPECT_EQ(r.err, "");
  r = runIn(d.path(), "xcopy /s /e /i /q src out");
  EXPECT_EQ(r.out, "1 File(s) copied\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::bash(d, "find out -name last.txt -execdir cat {} \\;"), "bottom\n");
  r = runIn(d.path(), "rd /s /q out");
  EXPECT_FALSE(fs::exists(d.path() + "/out"));

  // Unreadable: as root, through an ordinary user.
  TempDir u;
  ::chmod(u.path().c_str(), 0777);
  u.write("src/a.txt", "a");
  u.write("src/locked/b.txt", "b");
  u.write("src/z/c.txt", "c");
  e2e::bash(u, "chmod -R a+rwX . && chmod 0 src/locked");
  std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (::geteuid() == 0 && ::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv: skipped";
  std::string q = std::string(QORSH_BINARY);
  std::string out = e2e::bash(
      u, as + q + " /c \"xcopy /s /e /i /q src out\" 2>&1; echo level $?; " + as + q +
             " /c \"xcopy /s /e /i /q /c src out2\" 2>&1; echo level $?; chmod 755 src/locked");
  std::string locked = shell(u.path()) + "\\src\\locked";
  EXPECT_EQ(out, "Access denied - " + locked + "\r\n1 File(s) copied\r\nlevel 5\n" + "Access denied - " +
                     locked + "\r\n2 File(s) copied\r\nlevel 5\n");
  EXPECT_EQ(slurp(u.path() + "/out2/z/c.txt"), "c");
}

// Commands that cannot read their input fail with ERRORLEVEL 1.
TEST(UnreadableInput, SetsErrorlevelOne) {
  TempDir d;
  const std::string where = shell(d.path());
  struct Case {
    const char* line;
    std::string err;
  } cases[] = {
      {"sort nope.txt", "The system cannot find the file specified.\r\n"},
      {"more nope.txt", "Cannot access file " + where + "\\nope.txt\r\n"},
      {"type nope.txt", "The system cannot find the file specified.\r\n"},
      {"find \"x\" nope.txt", "File not found - NOPE.TXT\r\n"},
      {"findstr x nope.txt", "FINDSTR: Cannot open nope.txt\r\n"},
  };
  d.write("e.txt", "x\r\n");
  for (const auto& c : cases) {
    auto r = runIn(d.path(), c.line);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
  }
  // Sorted or shown all the same: what could be read.
  for (const char* line : {"sort nope.txt e.txt", "more nope.txt e.txt"}) {
    auto r = runIn(d.path(), line);
    EXPECT_EQ(r.out, "x\r\n") << line;
    EXPECT_EQ(r.status, 1) << line;
  }
}

// NUL, in any case, with a drive, a directory, a colon or an extension, is
// the null device for every command.
TEST(Nul, IsTheNullDeviceForEveryCommand) {
  TempDir d;
  d.write("big.bin", std::string(100000, 'b'));
  d.write("sub/x.txt", "x");
  const char* lines[] = {
      "copy big.bin nul",      "copy big.bin NUL.txt", "copy big.bin sub\\Nul", "copy big.bin nul:",
      "xcopy big.bin nul",     "move big.bin nul",     "sort nul",             "type nul",
      "del nul",
  };
  for (const char* line : lines) (void)runIn(d.path(), line);
  EXPECT_EQ(names(d.path()), "big.bin sub ");
  EXPECT_EQ(names(d.path() + "/sub"), "x.txt ");
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  auto r = runIn(d.path(), "copy big.bin nul & type big.bin > x.tmp & copy x.tmp NUL.log");
  EXPECT_EQ(r.out, "        1 file(s) copied.\r\n        1 file(s) copied.\r\n");
  EXPECT_EQ(r.status, 0);
  r = runIn(d.path(), "sort nul & echo %errorlevel%");
  EXPECT_EQ(r.out, "0\r\n");
}

// Times far from 1970: listed, sorted, copied and compared with their own
// dates. 1601 and 9999 need a file system that holds them (tmpfs).
TEST(FileTimes, KeepTheirDatesFarFrom1970) {
  TempDir d;
  SmallDisk disk(d.path() + "/disk");
  std::string dir = d.path();
  struct Year {
    int year;
    long long secs;  // 15 June, noon UTC
  } years[] = {{1601, -11630174400LL}, {1969, -17236800LL}, {2300, 10428091200LL}, {9999, 253385064000LL}};
  bool allYears = disk.mounted();
  if (allYears) {
    dir += "/disk";
  } else {
    std::printf("no tmpfs for 1601 and 9999 (needs root and mount): only 1969 and 2300\n");
  }
  std::string listing, copies;
  for (const auto& y : years) {
    if (!allYears && (y.year == 1601 || y.year == 9999)) continue;
    std::string f = dir + "/f" + std::to_string(y.year) + ".txt";
    put(f, "x");
    timespec ts[2] = {{y.secs, 0}, {y.secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), ts, 0), 0);
    listing += "15/06/" + std::to_string(y.year) + "  12:00                 1 f" + std::to_string(y.year) + ".txt\r\n";
  }
  put(dir + "/now.txt", "x");
  timespec now[2] = {{1735117500, 0}, {1735117500, 0}};  // 2024-12-25 09:05
  ::utimensat(AT_FDCWD, (dir + "/now.txt").c_str(), now, 0);
  auto r = runIn(dir, "dir /od /a-d *.txt");
  std::string nowLine = "25/12/2024  09:05                 1 now.txt\r\n";
  size_t at = listing.find("15/06/2300");
  std::string sorted = listing.substr(0, at) + nowLine + listing.substr(at);
  EXPECT_NE(r.out.find(sorted), std::string::npos) << r.out;

  r = runIn(dir, "xcopy /d:1-1-2300 /q /i *.txt out");
  EXPECT_EQ(names(dir + "/out"), allYears ? "f2300.txt f9999.txt " : "f2300.txt ");

  r = runIn(dir, "copy f2300.txt c2300.txt >nul & mkdir m & copy f1969.txt m\\ >nul & move m\\f1969.txt c1969.txt >nul");
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/c2300.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 10428091200LL);
  ASSERT_EQ(::stat((dir + "/c1969.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, -17236800LL);
  if (allYears) {
    r = runIn(dir, "copy f9999.txt c9999.txt >nul & copy f1601.txt c1601.txt >nul");
    ASSERT_EQ(::stat((dir + "/c9999.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 253385064000LL);
    ASSERT_EQ(::stat((dir + "/c1601.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, -11630174400LL);
  }
}

// The editors on a full disk: the save fails, says so, and the file on disk
// keeps its old content; the next open clears what a killed save left.
class EditorSaves : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  std::unique_ptr<e2e::TmuxSession> start(const std::string& dir, const std::string& line) {
    std::vector<std::string> env = {"XDG_STATE_HOME=" + state_.path(), "HOME=" + state_.path(),
                                    "ASAN_OPTIONS=handle_segv=0"};
    auto t = std::make_unique<e2e::TmuxSession>(std::vector<std::string>{QORSH_BINARY, "/C", line},
                                                e2e::TmuxOptions{.cols = 100, .rows = 24, .dir = dir, .env = env});
    EXPECT_TRUE(t->ok()) << t->error();
    return t;
  }
  TempDir state_;
};

TEST_F(EditorSaves, AFullDiskLeavesTheOldFile) {
  TempDir d;
  SmallDisk disk(d.path() + "/disk");
  NEED_DISK(disk);
  const std::string dir = d.path() + "/disk";
  const std::string old = std::string(700 * 1024, 'o') + "\n";
  for (bool hardLinked : {false, true}) {
    put(dir + "/f.txt", old);
    if (hardLinked) {
      ASSERT_EQ(::link((dir + "/f.txt").c_str(), (dir + "/h.txt").c_str()), 0);
    }
    // VI: the line is copied until the text outgrows the disk.
    auto t = start(dir, "vi f.txt");
    ASSERT_TRUE(t->waitFor("\"f.txt\"")) << t->screen();
    t->type("yy3p:w\r");
    EXPECT_TRUE(t->waitFor("E514: \"f.txt\" not written: no space left on device; the file on disk is unchanged"))
        << t->screen();
    t->type(":q!\r");
    EXPECT_TRUE(t->waitExit());
    EXPECT_TRUE(slurp(dir + "/f.txt") == old) << "vi, hard link: " << hardLinked;
    EXPECT_EQ(names(dir), hardLinked ? "f.txt h.txt " : "f.txt ");
    ::unlink((dir + "/h.txt").c_str());
  }
  // EDIT: the same through its message box, once the disk has filled up.
  put(dir + "/f.txt", old);
  auto t = start(dir, "edit f.txt");
  ASSERT_TRUE(t->waitFor("F.TXT")) << t->screen();
  put(dir + "/filler", std::string(1000 * 1024, 'f'));
  t->type("x");
  t->keys({"C-s"});
  EXPECT_TRUE(t->waitFor("File not written: no space left on device; the file on disk is unchanged"))
      << t->screen();
  EXPECT_TRUE(slurp(dir + "/f.txt") == old);
  EXPECT_EQ(names(dir), "f.txt filler ");
}

TEST_F(EditorSaves, OpeningAFileClearsWhatAKilledSaveLeft) {
  TempDir d;
  d.write("f.txt", "text\n");
  const std::string living = std::to_string(::getpid());
  d.write(".f.txt.velmo-new-0a0a0a-99999999", "stale");
  d.write(".f.txt.qorsh-new-0b0b0b-99999999", "stale");
  d.write(".f.txt.velmo-new-0c0c0c-" + living, "in use");
  d.write(".f.txt.velmo-new-0123456789ab", "of an older version");
  auto t = start(d.path(), "edit f.txt");
  ASSERT_TRUE(t->waitFor("F.TXT")) << t->screen();
  t->keys({"C-q"});
  EXPECT_TRUE(t->waitExit());
  EXPECT_EQ(names(d.path()), ".f.txt.qorsh-new-0b0b0b-99999999 .f.txt.velmo-new-0123456789ab .f.txt.velmo-new-0c0c0c-" +
                                 living + " f.txt ");
  t = start(d.path(), "vi f.txt");
  ASSERT_TRUE(t->waitFor("\"f.txt\"")) << t->screen();
  t->type(":q\r");
  EXPECT_TRUE(t->waitExit());
  EXPECT_EQ(names(d.path()), ".f.txt.velmo-new-0123456789ab .f.txt.velmo-new-0c0c0c-" + living + " f.txt ");
}

}  // namespace
