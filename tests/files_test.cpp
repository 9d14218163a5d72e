// The file commands run by the real program from batch files over real
// directory trees: output, messages and ERRORLEVELs byte for byte, and what
// the trees hold afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/e2e.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempDir;

// The tree each case starts with, in w/ of a scratch directory that is also
// drive D: (so paths print the same on every machine):
//   a.txt (1,234 bytes), b.txt ("bee\r\n"), sub\c.txt ("sea"),
// every entry last changed on 25/12/2024 at 09:05 UTC. The batch file lives
// beside it, in s/, and runs with D:\ as its directory.
class Tree {
 public:
  // b.txt holds 5 bytes and sub\c.txt 3, so the totals expected further down are 1,234 + 5 = 1,239
  // and, with sub, 1,242. The times are not set here: run() does that last, after a case has added
  // its own files.
  Tree() {
    dir_.write("w/a.txt", std::string(1234, 'a'));
    dir_.write("w/b.txt", "bee\r\n");
    dir_.write("w/sub/c.txt", "sea");
  }

  std::string path(const std::string& name) const { return dir_.path() + "/w/" + name; }
  // Const although it changes the disk, because prepare functions receive a const Tree&. The
  // object itself holds nothing but the scratch directory.
  void write(const std::string& name, const std::string& text) const { dir_.write("w/" + name, text); }
  std::string read(const std::string& name) const { return dir_.read("w/" + name); }
  // Uses lstat so that a dangling link counts as present. With stat, a link whose target is
  // missing would look deleted, and a test that expects its removal would pass without it.
  bool exists(const std::string& name) const {
    struct stat st {};
    return ::lstat(path(name).c_str(), &st) == 0;
  }

  // Sets every time in the tree to the fixed one.
  void settle() const {
    // The first entry is the access time and the second the modification time.
    timespec ts[2] = {{1735117500, 0}, {1735117500, 0}};  // 2024-12-25 09:05:00 UTC
    // The iterator does not descend through links to directories, and AT_SYMLINK_NOFOLLOW stamps a
    // link itself, so a dangling link gets the fixed time too. The iterator does not yield the
    // directory it starts from, so w/ is stamped separately afterwards.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path() + "/w")) {
      ::utimensat(AT_FDCWD, e.path().c_str(), ts, AT_SYMLINK_NOFOLLOW);
    }
    ::utimensat(AT_FDCWD, (dir_.path() + "/w").c_str(), ts, 0);
  }

  // Runs the script as a batch file with echo off and returns its output. settle() must come after
  // the case's preparation and before the program starts. Files that the script itself creates
  // carry the current time, so cases that list them use /b or another output without dates.
  e2e::Outcome run(const std::string& script, const std::string& input = "") const {
    std::string text;
    // Cases write plain \n between commands and each one becomes \r\n here. A script that already
    // held \r\n would end up with \r\r\n.
    for (char c : script) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    dir_.write("s/t.bat", "@echo off\r\n" + text);
    settle();
    e2e::Options o;
    o.dir = dir_.path() + "/w";
    o.input = input;
    // TZ=UTC makes the fixed time print as 09:05 whatever zone the machine is in. The drive
    // mapping makes w/ the root of D:, so the scratch directory's random path does not show up in
    // expected output.
    o.env = {"TZ=UTC", "QORSH_DRIVES=D=" + dir_.path() + "/w"};
    // The batch file is outside D:, so it is named through C: with the host path turned round:
    // /tmp/x/s/t.bat becomes C:\tmp\x\s\t.bat. Keeping it in s/ also keeps it out of listings and
    // away from wildcards such as del *.
    std::string bat = "C:" + dir_.path() + "/s/t.bat";
    for (auto& c : bat) c = c == '/' ? '\\' : c;
    return e2e::runQorsh({bat}, o);
  }

 private:
  TempDir dir_;
};

// One script and what it must print. The initializers rely on the field order: out comes before
// err, and input is last with a default, so only cases that answer a prompt have to give it.
struct Case {
  std::string name;
  std::string script;
  std::string out;
  std::string err;
  std::string input = "";
};

// Builds a new Tree for each call, so a case can delete or rename freely without affecting the
// next. The prepare function runs before run(), so what it adds gets the fixed time. EXPECT rather
// than ASSERT lets the remaining checks and cases go on after a mismatch, and the name in the
// message tells which row failed.
void check(const Case& c, const std::function<void(const Tree&)>& prepare = {}) {
  Tree t;
  if (prepare) prepare(t);
  auto r = t.run(c.script, c.input);
  EXPECT_FALSE(r.timedOut) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name;
  EXPECT_EQ(r.err, c.err) << c.name;
}

const char* const kVolume =
    " Volume in drive D has no label.\r\n Volume Serial Number is 0000-0000\r\n";

TEST(DirE2E, Listings) {
  // kVolume is converted to std::string first because two character pointers cannot be joined with
  // +.
  const std::string head = std::string(kVolume) + "\r\n Directory of D:\\\r\n\r\n";
  const std::string dot = "25/12/2024  09:05    <DIR>          .\r\n"
                          "25/12/2024  09:05    <DIR>          ..\r\n";
  // Sizes are right-aligned, with a thousands separator, so that file names start in the same
  // column as directory names after <DIR>.
  const std::string a = "25/12/2024  09:05             1,234 a.txt\r\n";
  const std::string b = "25/12/2024  09:05                 5 b.txt\r\n";
  const std::string sub = "25/12/2024  09:05    <DIR>          sub\r\n";
  // The 3 directories are ".", ".." and sub: the dot entries count.
  const std::string full = head + dot + a + b + sub +
                           "               2 File(s)          1,239 bytes\r\n"
                           "               3 Dir(s)               0 bytes free\r\n";
  // The dot entries do not match *.TXT, so they are neither listed nor counted.
  const std::string txt = head + a + b +
                          "               2 File(s)          1,239 bytes\r\n"
                          "               0 Dir(s)               0 bytes free\r\n";
  const std::string dirsOnly = head + dot + sub +
                               "               0 File(s)              0 bytes\r\n"
                               "               3 Dir(s)               0 bytes free\r\n";
  // With /S each directory ends with its File(s) line alone, and the Dir(s) line appears once,
  // after the totals. The 5 directories are the 3 of the root plus the "." and ".." of sub.
  const std::string recursive =
      head + dot + a + b + sub + "               2 File(s)          1,239 bytes\r\n" +
      "\r\n Directory of D:\\sub\r\n\r\n" + dot +
      "25/12/2024  09:05                 3 c.txt\r\n"
      "               1 File(s)              3 bytes\r\n"
      "\r\n     Total Files Listed:\r\n"
      "               3 File(s)          1,242 bytes\r\n"
      "               5 Dir(s)               0 bytes free\r\n";
  // Goes to standard error, and no volume header is printed before it on standard output.
  const std::string none = "File Not Found\r\n";
  // Some rows look alike but differ on purpose. An empty directory listed with /a-d prints nothing
  // and leaves level 0, while the same with /s reports File Not Found and level 1. /o-g puts sub
  // first and also reverses the names, giving b.txt before a.txt. /os puts the 5-byte b.txt before
  // the 1,234-byte a.txt.
  const Case cases[] = {
      {"plain", "dir\necho %errorlevel%", full + "0\r\n", ""},
      {"pattern ignores case", "dir *.TXT", txt, ""},
      {"bare", "dir /b", "a.txt\r\nb.txt\r\nsub\r\n", ""},
      {"bare recursive", "dir /s/b",
       "D:\\a.txt\r\nD:\\b.txt\r\nD:\\sub\r\nD:\\sub\\c.txt\r\n", ""},
      {"no directories", "dir /a-d /b", "a.txt\r\nb.txt\r\n", ""},
      {"only directories", "dir /a:d", dirsOnly, ""},
      {"the last /A and /O win", "dir /ad /a-d /b /o-n /on", "a.txt\r\nb.txt\r\n", ""},
      {"descending", "dir /b /o-n", "sub\r\nb.txt\r\na.txt\r\n", ""},
      {"directories first, descending", "dir /b /o-g", "sub\r\nb.txt\r\na.txt\r\n", ""},
      {"by size", "dir /b /os /a-d", "b.txt\r\na.txt\r\n", ""},
      {"recursive", "dir /s", recursive, ""},
      {"missing", "dir nosuch\necho %errorlevel%", "1\r\n", none},
      {"unconvertible", "dir Q:\\x", "", none},
      {"empty directory without directories", "md e\ndir /a-d e\necho [%errorlevel%]",
       "[0]\r\n", ""},
      {"empty directory, recursive", "md e\ndir /s /a-d e\necho [%errorlevel%]", "[1]\r\n",
       none},
      {"two operands", "dir /b sub a.txt", "c.txt\r\na.txt\r\n", ""},
  };
  for (const auto& c : cases) check(c);
}

// Links show their target's information, are never entered by /S, and a
// dangling one is still listed.
TEST(DirE2E, LinksAndNames) {
  Case c{"links", "dir /s /b", "D:\\a.txt\r\nD:\\b.txt\r\nD:\\dangling\r\nD:\\sub\r\nD:\\up\r\n"
                               "D:\\sub\\c.txt\r\n", ""};
  // Link targets are relative, and are resolved from the directory that holds the link. An ASSERT
  // inside this lambda leaves only the lambda: check() still runs the script, but the test is
  // marked as failed.
  check(c, [](const Tree& t) {
    ASSERT_EQ(::symlink("nowhere", t.path("dangling").c_str()), 0);
    ASSERT_EQ(::symlink(".", t.path("up").c_str()), 0);
  });
  Case attrs{"link to a directory is a directory", "dir /ad /b", "sub\r\nup\r\n", ""};
  check(attrs, [](const Tree& t) { ASSERT_EQ(::symlink(".", t.path("up").c_str()), 0); });
  // Redirected output keeps the bytes of a name.
  Case raw{"control characters", "dir /b /a-d", "a.txt\r\nb.txt\r\nbell\a.txt\r\n", ""};
  // In these literals \a is the single bell character (byte 7), not a backslash and a letter, so
  // the name is "bell", that byte and ".txt".
  check(raw, [](const Tree& t) { t.write("bell\a.txt", ""); });
}

TEST(CopyE2E, Messages) {
  const Case cases[] = {
      {"one file", "copy a.txt b2.txt\necho %errorlevel%", "        1 file(s) copied.\r\n0\r\n", ""},
      {"wildcards name each file", "copy *.txt sub",
       "a.txt\r\nb.txt\r\n        2 file(s) copied.\r\n", ""},
      {"files elsewhere show their whole path", "cd sub\ncopy ..\\*.txt",
       "D:\\a.txt\r\nD:\\b.txt\r\n        2 file(s) copied.\r\n", ""},
      {"a directory copies its files", "copy sub d2\\ >nul\nmd d2\ncopy sub d2",
       "        1 file(s) copied.\r\n",
       "The system cannot find the path specified.\r\n"},
      {"missing", "copy nosuch.txt x\necho %errorlevel%",
       "The system cannot find the file specified.\r\n1\r\n", ""},
      {"no operand", "copy\necho %errorlevel%", "1\r\n", "The syntax of the command is incorrect.\r\n"},
      {"onto itself", "copy a.txt .\necho %errorlevel%\ncopy *.txt D:\\",
       "The file cannot be copied onto itself.\r\n        0 file(s) copied.\r\n1\r\n"
       "a.txt\r\nThe file cannot be copied onto itself.\r\n"
       "b.txt\r\nThe file cannot be copied onto itself.\r\n        0 file(s) copied.\r\n",
       ""},
      {"concatenation", "copy a.txt+b.txt c.txt",
       "a.txt\r\nb.txt\r\n        1 file(s) copied.\r\n", ""},
      {"concatenation of a missing file", "copy a.txt+nosuch c.txt\necho %errorlevel%",
       "The system cannot find the file specified.\r\n1\r\n", ""},
      {"concatenation into the directory", "copy a.txt+b.txt\necho %errorlevel%",
       "a.txt\r\nThe system cannot find the path specified.\r\n1\r\n", ""},
      {"concatenation onto a later source", "copy b.txt+a.txt a.txt\necho %errorlevel%",
       "The file cannot be copied onto itself.\r\n1\r\n", ""},
      {"a read-only target", "copy a.txt ro.txt\necho %errorlevel%",
       "Access is denied.\r\n        0 file(s) copied.\r\n1\r\n", ""},
  };
  for (const auto& c : cases) {
    check(c, [&c](const Tree& t) {
      // ro.txt is made for its own row only, since it matches *.txt and would change the output of
      // the wildcard rows.
      if (c.name != "a read-only target") return;
      t.write("ro.txt", "keep");
      ::chmod(t.path("ro.txt").c_str(), 0444);
    });
  }
}

TEST(CopyE2E, WhatTheFilesHold) {
  Tree t;
  t.write("target.txt", "old");
  ASSERT_EQ(::symlink("target.txt", t.path("link.txt").c_str()), 0);
  // b.txt and hard.txt are now two names of one file, so copying one to the other must be
  // recognised by the file's identity, not by comparing paths.
  ASSERT_EQ(::link(t.path("b.txt").c_str(), t.path("hard.txt").c_str()), 0);
  ::chmod(t.path("a.txt").c_str(), 0640);
  // The order matters. c.txt is built while b.txt still holds its first 5 bytes, and only then
  // does the third command append to b.txt. The fourth command is the only one whose output is not
  // sent to nul, so r.out holds its message alone.
  auto r = t.run(
      "copy a.txt x.txt >nul\ncopy a.txt+b.txt c.txt >nul\ncopy b.txt+sub\\c.txt b.txt >nul\n"
      "copy hard.txt b.txt\ncopy sub\\c.txt link.txt >nul");
  EXPECT_EQ(r.out, "The file cannot be copied onto itself.\r\n        0 file(s) copied.\r\n");
  EXPECT_EQ(t.read("x.txt"), t.read("a.txt"));
  struct stat st {};
  ASSERT_EQ(::stat(t.path("x.txt").c_str(), &st), 0);
  // run() stamped a.txt with this time before the copy was made, so x.txt can have it only if copy
  // carries the source's time over.
  EXPECT_EQ(st.st_mtim.tv_sec, 1735117500);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. The shell
  // inherits the same mask: with 022 the expected mode stays 0640, with 077 it becomes 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0640u & ~mask);
  // Joining files adds a closing \x1a byte, so c.txt has 1,234 + 5 + 1 = 1,240 bytes. The plain
  // copy x.txt, compared with a.txt above, gets none.
  EXPECT_EQ(t.read("c.txt"), std::string(1234, 'a') + "bee\r\n\x1a");
  // Appending to the first source keeps its bytes; the hard link sees them.
  EXPECT_EQ(t.read("hard.txt"), "bee\r\nsea\x1a");
  // A link target is written through the link.
  EXPECT_EQ(t.read("target.txt"), "sea");
  struct stat lst {};
  // lstat looks at the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(::lstat(t.path("link.txt").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

TEST(MoveE2E, Messages) {
  // The dir after a refused move shows that nothing was moved, not even the first of several
  // files. In the read-only row ro.txt already exists, so the copy before the move is refused too.
  // Its message goes to standard output and so to nul, which leaves one "Access is denied." to
  // expect.
  const Case cases[] = {
      {"rename a directory", "md d1\nmove d1 d2\ndir /b /ad",
       "        1 file(s) moved.\r\nd2\r\nsub\r\n", ""},
      {"into a directory", "move b.txt sub\ndir /b sub", "        1 file(s) moved.\r\nb.txt\r\nc.txt\r\n",
       ""},
      {"replace a file", "move a.txt b.txt\necho %errorlevel%\ndir /b",
       "        1 file(s) moved.\r\n0\r\nb.txt\r\nsub\r\n", ""},
      {"several onto one file", "move *.txt b.txt\necho %errorlevel%\ndir /b", "1\r\na.txt\r\nb.txt\r\nsub\r\n",
       "Cannot move multiple files to a single file.\r\n"},
      {"several onto a new name", "move *.txt new\ndir /b", "a.txt\r\nb.txt\r\nsub\r\n",
       "Cannot move multiple files to a single file.\r\n"},
      {"a missing directory typed with a backslash", "move a.txt nodir\\\ndir /b",
       "a.txt\r\nb.txt\r\nsub\r\n", "The system cannot find the path specified.\r\n"},
      {"missing", "move nosuch x\necho %errorlevel%", "1\r\n",
       "The system cannot find the file specified.\r\n"},
      {"too few", "move a.txt", "", "The syntax of the command is incorrect.\r\n"},
      {"read-only target", "copy a.txt ro.txt >nul\nmove b.txt ro.txt\necho %errorlevel%",
       "        0 file(s) moved.\r\n1\r\n", "Access is denied.\r\n"},
  };
  for (const auto& c : cases) {
    check(c, [&c](const Tree& t) {
      // Linux lets a rename replace a read-only file, because it asks for write permission on the
      // directory and not on the file. The refusal therefore has to come from the command's own
      // look at the target.
      if (c.name == "read-only target") {
        t.write("ro.txt", "keep");
        ::chmod(t.path("ro.txt").c_str(), 0444);
      }
    });
  }
}

TEST(DelE2E, Messages) {
  // Naming a directory deletes the files in it but keeps the directory. A wildcard that matches
  // only hidden files counts as finding nothing and says so, while a hidden file given by its
  // exact name is deleted without /A. A refused file does not stop the rest: with *.txt, a.txt and
  // b.txt go and ro.txt stays.
  const Case cases[] = {
      {"missing keeps the level", "dir nosuch 2>nul\ndel nosuch.txt\necho %errorlevel%", "1\r\n",
       "Could Not Find D:\\nosuch.txt\r\n"},
      {"no operand", "del\necho %errorlevel%", "1\r\n", "The syntax of the command is incorrect.\r\n"},
      {"a directory's files", "del sub\ndir /b /s", "D:\\a.txt\r\nD:\\b.txt\r\nD:\\sub\r\n", ""},
      {"hidden files stay unless /A", "del *\ndir /b /a\ndel /a *\ndir /b /a",
       ".hidden\r\nsub\r\nsub\r\n", "Could Not Find D:\\*\r\n"},
      {"a hidden file by name", "del .hidden\ndir /b /a-d", "", ""},
      {"read-only", "del *.txt\ndir /b", "ro.txt\r\nsub\r\n", "Access is denied.\r\n"},
      {"the drive's root", "del D:\\\necho %errorlevel%\ndir /b", "1\r\na.txt\r\nb.txt\r\nsub\r\n",
       "Access is denied.\r\n"},
      {"erase", "erase a.txt b.txt\ndir /b", "sub\r\n", ""},
  };
  for (const auto& c : cases) {
    check(c, [&c](const Tree& t) {
      const std::string& name = c.name;
      // Matches two rows by part of their name, so renaming a row can drop its setup without an
      // error here. a.txt and b.txt are removed to leave .hidden as the only file, which makes
      // "del *" find nothing; the leading dot is what makes it hidden.
      if (name.find("hidden") != std::string::npos) {
        ::unlink(t.path("a.txt").c_str());
        ::unlink(t.path("b.txt").c_str());
        t.write(".hidden", "h");
      }
      // As with move, Linux itself would allow the deletion, since the directory is writable. The
      // expected refusal depends on the command checking the file's mode.
      if (name == "read-only") {
        t.write("ro.txt", "keep");
        ::chmod(t.path("ro.txt").c_str(), 0444);
      }
    });
  }
}

// A dangling link goes itself; nothing is removed through a link to a
// directory.
TEST(DelE2E, Links) {
  Tree t;
  ASSERT_EQ(::symlink("nowhere", t.path("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("sub", t.path("dirlink").c_str()), 0);
  // The second del is refused and sets level 1. The listing then shows dirlink still there but not
  // entered, and sub\c.txt untouched.
  auto r = t.run("del dangling\ndel dirlink\necho %errorlevel%\ndir /b /s");
  EXPECT_EQ(r.err, "Access is denied.\r\n");
  EXPECT_EQ(r.out, "1\r\nD:\\a.txt\r\nD:\\b.txt\r\nD:\\dirlink\r\nD:\\sub\r\nD:\\sub\\c.txt\r\n");
  EXPECT_FALSE(t.exists("dangling"));
  EXPECT_EQ(t.read("sub/c.txt"), "sea");
}

TEST(RenE2E, Messages) {
  // The new name must be a bare name, so a path in it is a syntax error even when the directory
  // exists. Renaming a file to its own name fails with the same message as a name that is taken.
  const Case cases[] = {
      {"wildcards", "ren *.txt *.bak\ndir /b", "a.bak\r\nb.bak\r\nsub\r\n", ""},
      {"not across directories", "ren a.txt sub\\x.txt\necho %errorlevel%", "1\r\n",
       "The syntax of the command is incorrect.\r\n"},
      {"onto itself", "ren a.txt a.txt\necho %errorlevel%", "1\r\n",
       "A duplicate file name exists, or the file\r\ncannot be found.\r\n"},
      {"onto another file", "ren a.txt b.txt\ndir /b", "a.txt\r\nb.txt\r\nsub\r\n",
       "A duplicate file name exists, or the file\r\ncannot be found.\r\n"},
      {"missing", "rename nosuch x\necho %errorlevel%", "1\r\n",
       "The system cannot find the file specified.\r\n"},
      {"a directory", "ren sub folder\ndir /b", "a.txt\r\nb.txt\r\nfolder\r\n", ""},
  };
  for (const auto& c : cases) check(c);
}

TEST(DirsE2E, Messages) {
  const Case cases[] = {
      {"cd shows", "cd\ncd d:\ncd sub\ncd\ncd..\ncd\ncd \\\ncd", "D:\\\r\nD:\\\r\nD:\\sub\r\nD:\\\r\nD:\\\r\n",
       ""},
      {"cd to another drive needs /D", "cd C:\\tmp\ncd\ncd /d C:\\tmp\ncd", "D:\\\r\nC:\\tmp\r\n", ""},
      {"cd errors", "cd nosuch\necho %errorlevel%\ncd a.txt\necho %errorlevel%", "1\r\n1\r\n",
       "The system cannot find the path specified.\r\nThe directory name is invalid.\r\n"},
      {"md", "md x\\y\\z\nmd x\\y\\z\necho %errorlevel%\nmkdir\ndir /b /s x",
       "1\r\nD:\\x\\y\r\nD:\\x\\y\\z\r\n",
       "A subdirectory or file x\\y\\z already exists.\r\nThe syntax of the command is incorrect.\r\n"},
      {"rd", "dir nosuch 2>nul\nrd sub\necho %errorlevel%\nrd /s sub\nrd nosuch\nrd a.txt\ndir /b",
       "1\r\na.txt\r\nb.txt\r\n",
       "The directory is not empty.\r\nThe system cannot find the file specified.\r\n"
       "The directory name is invalid.\r\n"},
      {"rd of the root", "rd /s /q \\\necho %errorlevel%\nrd /s /q \"%UNSET%\\\"\ndir /b",
       "1\r\na.txt\r\nb.txt\r\nsub\r\n", "Access is denied.\r\nAccess is denied.\r\n"},
      {"pushd and popd", "pushd sub\npushd \\\npushd\npopd\ncd\npopd\ncd\npopd\ncd",
       "D:\\sub\r\nD:\\\r\nD:\\sub\r\nD:\\\r\nD:\\\r\n", ""},
      {"pushd missing", "pushd nosuch\necho %errorlevel%", "1\r\n",
       "The system cannot find the path specified.\r\n"},
      {"tree", "md sub\\deeper\ntree /f /a",
       "Folder PATH listing\r\nVolume serial number is 0000-0000\r\nD:.\r\n"
       "|   a.txt\r\n|   b.txt\r\n\\---sub\r\n    |   c.txt\r\n    \\---deeper\r\n", ""},
      {"tree with boxes", "md sub2\ntree",
       "Folder PATH listing\r\nVolume serial number is 0000-0000\r\nD:.\r\n"
       "\u251c\u2500\u2500\u2500sub\r\n\u2514\u2500\u2500\u2500sub2\r\n", ""},
      {"tree of a missing directory", "tree nosuch\necho %errorlevel%", "1\r\n",
       "Invalid path - nosuch\r\n"},
  };
  for (const auto& c : cases) check(c);
}

TEST(DirsE2E, RdRemovesALinkNotItsTarget) {
  Tree t;
  ASSERT_EQ(::symlink("sub", t.path("link").c_str()), 0);
  t.write("tree/inner/x", "x");
  // From tree/inner the target ../../sub climbs to w/ and names the real sub. Removing tree has to
  // unlink up without entering it, or c.txt would be lost.
  ASSERT_EQ(::symlink("../../sub", t.path("tree/inner/up").c_str()), 0);
  auto r = t.run("rd /s /q link\nrd /s /q tree\ndir /b /s");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "D:\\a.txt\r\nD:\\b.txt\r\nD:\\sub\r\nD:\\sub\\c.txt\r\n");
}

TEST(XcopyE2E, Messages) {
  // The levels tell the failures apart: 1 when a wildcard matches nothing, 2 when input ends at a
  // question, 4 for a bad command line or a plain name that is missing, 5 when the target cannot
  // be written. The last field holds the keys typed at prompts, one per question: with "ny" the
  // first file is skipped and the second copied, while one "a" answers for the remaining files
  // too. /u skips b.txt because out holds only a.txt. /l counts the file without "copied" and does
  // not create out.
  const Case cases[] = {
      {"a tree", "xcopy sub out /s /e /i\necho %errorlevel%\ndir /b /s out",
       "sub\\c.txt\r\n1 File(s) copied\r\n0\r\nD:\\out\\c.txt\r\n", ""},
      {"file or directory", "xcopy a.txt newname\ndir /b /a-d", 
       "Does newname specify a file name\r\nor directory name on the target\r\n"
       "(F = file, D = directory)? f\r\nD:a.txt\r\n1 File(s) copied\r\n"
       "a.txt\r\nb.txt\r\nnewname\r\n", "", "f"},
      {"given up", "xcopy a.txt newname\necho %errorlevel%",
       "Does newname specify a file name\r\nor directory name on the target\r\n"
       "(F = file, D = directory)? \r\n"
       "Does newname specify a file name\r\nor directory name on the target\r\n"
       "(F = file, D = directory)? 2\r\n", ""},
      {"switch errors",
       "xcopy a b /ss\necho %errorlevel%\nxcopy a b /d:2-30-2024\nxcopy a b /d:\nxcopy a b /z /x",
       "4\r\n0 File(s) copied\r\n",
       "Invalid switch - /S\r\nInvalid parameter - /d:2-30-2024\r\nInvalid switch - /d:\r\n"
       "The /Z and /O (or /X) options conflict: cannot copy security\r\nin restartable mode.\r\n"},
      {"parameters", "xcopy\necho %errorlevel%\nxcopy a b c\necho %errorlevel%",
       "0 File(s) copied\r\n4\r\n4\r\n",
       "Invalid number of parameters\r\nInvalid number of parameters\r\n"},
      {"not found", "xcopy nosuch.txt out\necho %errorlevel%\nxcopy *.zzz out\\\necho %errorlevel%",
       "0 File(s) copied\r\n4\r\n0 File(s) copied\r\n1\r\n",
       "File not found - nosuch.txt\r\nFile not found - *.zzz\r\n"},
      {"overwrite all", "xcopy *.txt out\\ >nul\nxcopy *.txt out",
       "Overwrite D:\\out\\a.txt (Yes/No/All)? a\r\nD:a.txt\r\nD:b.txt\r\n2 File(s) copied\r\n", "",
       "a"},
      {"overwrite no", "xcopy *.txt out\\ >nul\nxcopy *.txt out /-y",
       "Overwrite D:\\out\\a.txt (Yes/No/All)? n\r\n"
       "Overwrite D:\\out\\b.txt (Yes/No/All)? y\r\nD:b.txt\r\n1 File(s) copied\r\n", "", "ny"},
      {"COPYCMD", "xcopy *.txt out\\ >nul\nset COPYCMD=/y\nxcopy *.txt out /q",
       "2 File(s) copied\r\n", ""},
      {"list only", "xcopy sub out /l /s\ndir /b", "sub\\c.txt\r\n1 File(s)\r\n"
       "a.txt\r\nb.txt\r\nsub\r\n", ""},
      {"full names", "xcopy sub\\c.txt out\\ /f",
       "D:\\sub\\c.txt -> D:\\out\\c.txt\r\n1 File(s) copied\r\n", ""},
      {"cyclic", "xcopy . sub\\x /s /i\necho %errorlevel%", "0 File(s) copied\r\n4\r\n",
       "Cannot perform a cyclic copy\r\n"},
      {"onto itself", "xcopy a.txt D:\\ /y\necho %errorlevel%",
       "D:a.txt\r\n0 File(s) copied\r\n4\r\n", "File cannot be copied onto itself\r\n"},
      {"tree only", "md sub\\empty\nxcopy sub out /t /e /i\ndir /b /s out", "D:\\out\\empty\r\n",
       ""},
      {"exclusions", "echo B.TXT>ex.lst\nxcopy *.txt out\\ /exclude:ex.lst",
       "D:a.txt\r\n1 File(s) copied\r\n", ""},
      {"unreadable exclusions", "xcopy *.txt out\\ /exclude:nosuch",
       "0 File(s) copied\r\n", "Can't read file: nosuch\r\n\r\n"},
      {"ask per file", "xcopy *.txt out\\ /p",
       "D:a.txt (Y/N)? n\r\nD:b.txt (Y/N)? y\r\n1 File(s) copied\r\n", "", "ny"},
      {"update only", "xcopy a.txt out\\ >nul\nxcopy *.txt out /u /y",
       "D:\\a.txt\r\n1 File(s) copied\r\n", ""},
      {"read-only target", "xcopy a.txt out /y\necho %errorlevel%",
       "D:a.txt\r\n0 File(s) copied\r\n5\r\n", "File creation error - Access denied\r\n"},
  };
  for (const auto& c : cases) {
    check(c, [&c](const Tree& t) {
      // Writing out/a.txt also creates out, so xcopy does not ask whether the target is a file or
      // a directory. /y in the script avoids the overwrite question, leaving the mode as the only
      // obstacle.
      if (c.name == "read-only target") {
        t.write("out/a.txt", "keep");
        ::chmod(t.path("out/a.txt").c_str(), 0444);
      }
    });
  }
}

// /C goes on past a failure, names it, and ends with a failure code.
TEST(XcopyE2E, ContinueNamesFailures) {
  Tree t;
  t.write("out/a.txt", "keep");
  ::chmod(t.path("out/a.txt").c_str(), 0444);
  // a.txt comes first and fails, so b.txt being copied shows that the run went on. With /c the
  // message gains the file's full name in brackets, and the level is still 5 although one file was
  // copied.
  auto r = t.run("xcopy *.txt out /c /y\necho %errorlevel%");
  EXPECT_EQ(r.out, "D:a.txt\r\nD:b.txt\r\n1 File(s) copied\r\n5\r\n");
  EXPECT_EQ(r.err, "File creation error - Access denied (D:\\a.txt)\r\n");
  EXPECT_EQ(t.read("out/a.txt"), "keep");
  EXPECT_EQ(t.read("out/b.txt"), "bee\r\n");
}

// Links are followed, but a link back up the tree is not entered again.
TEST(XcopyE2E, FollowsLinksWithoutLooping) {
  Tree t;
  // sub/self leads back to sub, so following it blindly would nest out\self\self and so on. Two
  // files copied and no self in the listing show that it was skipped.
  ASSERT_EQ(::symlink(".", t.path("sub/self").c_str()), 0);
  ASSERT_EQ(::symlink("../b.txt", t.path("sub/b.lnk").c_str()), 0);
  auto r = t.run("xcopy sub out /s /i /q\ndir /b /s out");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 File(s) copied\r\nD:\\out\\b.lnk\r\nD:\\out\\c.txt\r\n");
  struct stat st {};
  // Checked with lstat because a copied link would also read as b.txt's contents through stat. The
  // result must be a regular file of its own.
  ASSERT_EQ(::lstat(t.path("out/b.lnk").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(HelpE2E, FileCommandsAreDescribed) {
  Tree t;
  auto r = t.run("help dir\ndir /?\nhelp xcopy");
  // The expected text has bare \n inside and \r\n at its end alone.
  const std::string dir =
      "Lists a folder's files and folders.\n\nDIR [drive:][path][filename] [/A[[:]D|-D]] [/B] "
      "[/O[[:]N|S|D|G|-N|-S|-D]] [/S]\r\n";
  // Both ways of asking must print the same text, so the output has to begin with it twice. The
  // help for xcopy that follows is not compared. If the output is too short, substr returns what
  // there is and the comparison fails.
  EXPECT_EQ(r.out.substr(0, 2 * dir.size()), dir + dir);
}

}  // namespace
