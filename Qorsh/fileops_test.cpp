// The file commands over the in-memory file layer: the failures a real disk
// cannot stage safely (a full disk, a failing close or rename, other file
// systems, removing "/"), and the pieces the commands share.
#include "Qorsh/fileops.h"

#include <gtest/gtest.h>

#include "Harbex/fakefiles.h"
#include "Qorsh/shell.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using harbex::ErrKind;
using harbex::FakeFiles;

// Both parts are added before the cast, so the sum is cut only once to the resolution of
// harbex::Time.
harbex::Time at(long long secs, long nanos = 0) {
  return harbex::Time(std::chrono::duration_cast<harbex::Time::duration>(
      std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos)));
}

// A shell in C:\work over a FakeFiles disk; C: is "/", D: is "/mnt/d".
struct FakeShell : testkit::FakeHostShell {
  FakeShell() {
    // D: is a plain directory on the same fake disk; a test that needs a separate file system
    // calls setDevice() on it.
    fs->addDir("/mnt/d");
    sh.drives.set('D', "/mnt/d");
  }
  // Runs a line; returns its standard output followed by its standard error.
  std::string run(std::string_view text) { return line(text) + err->text(); }

  // Shares the disk the shell runs on, so a test can add files or faults between commands and look
  // at the result.
  std::shared_ptr<FakeFiles> fs = files;
};

// Every failure while replacing a file leaves the old file as it was and no
// temporary file behind, and names the cause.
TEST(CopyFileTest, AFailedReplaceKeepsTheOldTarget) {
  const struct {
    const char* what;
    std::function<void(FakeFiles&)> fault;
    ErrKind kind;
  } cases[] = {
      {"disk full on the second write", [](FakeFiles& fs) { fs.failWrite(2); }, ErrKind::NoSpace},
      {"disk full part way", [](FakeFiles& fs) { fs.setSpace(3); }, ErrKind::NoSpace},
      {"close fails", [](FakeFiles& fs) { fs.failCloses(); }, ErrKind::Other},
      {"rename fails",
       [](FakeFiles& fs) {
         // Only the rename fails; returning nullopt lets the other operations through, so the new
         // content is fully written before the error.
         fs.setFault([](FakeFiles::Op op, const std::string&) -> std::optional<harbex::Error> {
           if (op == FakeFiles::Op::Rename) return harbex::makeError("Permission denied", ErrKind::Permission);
           return std::nullopt;
         });
       },
       ErrKind::Permission},
  };
  for (const auto& c : cases) {
    FakeFiles fs;
    // At 3 MiB the copy needs more than one write, so a fault on the second one strikes when part
    // of the data is already out.
    fs.addFile("/src", std::string(3 << 20, 'n'));  // several chunks
    fs.addFile("/dst", "old contents");
    // The fault is set after both files exist, so it hits the copy and not the setup.
    c.fault(fs);
    auto st = copyFile(fs, "/src", "/dst");
    ASSERT_FALSE(st) << c.what;
    EXPECT_TRUE(st.error().is(c.kind)) << c.what;
    EXPECT_EQ(fs.content("/dst"), "old contents") << c.what;
    // The full listing would show a temporary file under whatever name it had.
    EXPECT_EQ(fs.names("/"), (std::vector<std::string>{"dst", "src"})) << c.what;
    // Handles must be closed on the failure paths too.
    EXPECT_EQ(fs.openCount(), 0) << c.what;
  }
}

// A target that cannot simply be renamed over (hard-linked, or in a
// directory that takes no temporary file) keeps its old content on a full
// disk, and takes the new one, under every name, when there is room.
TEST(CopyFileTest, InPlaceTargetsKeepTheOldContentOnAFullDisk) {
  for (bool lockedDir : {false, true}) {
    FakeFiles fs;
    fs.addFile("/src", std::string(3 << 20, 'n'));
    fs.addFile("/d/dst", "old contents");
    fs.addHardLink("/d/dst", "/d/other");
    // Mode 0555 has no write permission, so no temporary file can be made beside the target. It is
    // set last, once the files are in the directory.
    if (lockedDir) fs.addDir("/d", 0555);
    // 1 MiB of room for a 3 MiB source, so the copy cannot fit.
    fs.setSpace(1 << 20);
    auto st = copyFile(fs, "/src", "/d/dst");
    ASSERT_FALSE(st) << lockedDir;
    EXPECT_TRUE(st.error().is(ErrKind::NoSpace)) << lockedDir;
    EXPECT_EQ(fs.content("/d/dst"), "old contents") << lockedDir;
    EXPECT_EQ(fs.content("/d/other"), "old contents") << lockedDir;
    EXPECT_EQ(fs.names("/d"), (std::vector<std::string>{"dst", "other"})) << lockedDir;
    // Now there is ample room, and the same call on the same files must succeed.
    fs.setSpace(16 << 20);
    ASSERT_TRUE(copyFile(fs, "/src", "/d/dst")) << lockedDir;
    // Reading through the other name proves that the file was written in place: a rename over dst
    // would have left the old bytes here.
    EXPECT_EQ(fs.content("/d/other"), std::string(3 << 20, 'n')) << lockedDir;
    EXPECT_EQ(fs.names("/d"), (std::vector<std::string>{"dst", "other"})) << lockedDir;
    EXPECT_EQ(fs.openCount(), 0) << lockedDir;
  }
}

TEST(CopyFileTest, AFailedNewTargetIsRemoved) {
  FakeFiles fs;
  fs.addFile("/src", "data");
  // The data can be written and only the close fails. With no old target to keep, the right result
  // is no file at all.
  fs.failCloses();
  ASSERT_FALSE(copyFile(fs, "/src", "/new"));
  EXPECT_EQ(fs.names("/"), (std::vector<std::string>{"src"}));
  EXPECT_EQ(fs.openCount(), 0);
}

TEST(CopyFileTest, KeepsModeAndTimeAndRefusesWhatItMustNotTouch) {
  FakeFiles fs;
  // The odd mode and the nanoseconds make a default mode or a time cut to whole seconds show up.
  fs.addFile("/a", "alpha", 0750, at(1700000000, 123456789));
  ASSERT_TRUE(copyFile(fs, "/a", "/b"));
  auto b = fs.stat("/b");
  EXPECT_EQ(b->mode & 0777, 0750u);
  EXPECT_EQ(b->modTime, at(1700000000, 123456789));

  // Two different paths to one file: comparing names would miss this, so the refusal has to come
  // from the file's identity.
  fs.addHardLink("/a", "/same");
  auto self = copyFile(fs, "/same", "/a");
  ASSERT_FALSE(self);
  EXPECT_TRUE(isSameFileError(self.error()));
  EXPECT_EQ(fs.content("/a"), "alpha");

  fs.addFile("/ro", "keep", 0444);
  auto ro = copyFile(fs, "/a", "/ro");
  ASSERT_FALSE(ro);
  EXPECT_TRUE(ro.error().is(ErrKind::Permission));
  EXPECT_EQ(fs.content("/ro"), "keep");

  // A link target, or a file with other names, is written in place, so the
  // link and the other names see the new bytes.
  fs.addFile("/real", "old");
  // The link's text is relative, so it leads to /real beside it.
  fs.addSymlink("/link", "real");
  fs.addFile("/c", "new");
  ASSERT_TRUE(copyFile(fs, "/c", "/link"));
  // lstat() looks at the link itself, which a rename over it would have turned into a regular
  // file.
  EXPECT_TRUE(fs.lstat("/link")->isSymlink());
  EXPECT_EQ(fs.content("/real"), "new");
  fs.addHardLink("/real", "/other");
  fs.addFile("/d", "newer");
  ASSERT_TRUE(copyFile(fs, "/d", "/real"));
  EXPECT_EQ(fs.content("/other"), "newer");
}

TEST(RemoveTreeTest, StaysOnItsOwnFileSystemAndNeverFollowsLinks) {
  FakeFiles fs;
  fs.addFile("/keep/precious", "1");
  fs.addFile("/t/a/f", "x");
  fs.addSymlink("/t/a/up", "/keep");
  fs.addFile("/t/mnt/g", "y");
  // Puts the directory on another device than /t, as a mount would be.
  fs.setDevice("/t/mnt", 2);
  auto st = removeTree(fs, "/t");
  ASSERT_FALSE(st);
  EXPECT_TRUE(fs.exists("/t/mnt/g"));
  // The walk stops at mnt, but a was taken earlier and stays removed: a failed removal is not
  // undone.
  EXPECT_FALSE(fs.exists("/t/a"));
  EXPECT_EQ(fs.content("/keep/precious"), "1");

  // Here the link is the path given, not an entry met on the way, so removeTree() removes it
  // without starting a walk.
  fs.addSymlink("/lnk", "/keep");
  ASSERT_TRUE(removeTree(fs, "/lnk"));
  EXPECT_FALSE(fs.exists("/lnk"));
  EXPECT_EQ(fs.content("/keep/precious"), "1");
}

TEST(RemoveTreeTest, DeepTreesUseNoStack) {
  FakeFiles fs;
  std::string path = "/deep";
  // Builds a path of 40,005 characters, 20,000 levels below /deep. A recursive walk would need a
  // call frame for each level, while removeTree() keeps its levels in a vector.
  for (int i = 0; i < 20000; ++i) path += "/d";
  fs.addFile(path + "/f", "x");
  ASSERT_TRUE(removeTree(fs, "/deep"));
  EXPECT_FALSE(fs.exists("/deep"));
}

// "rd /s /q %UNSET%\" and friends: the root and every drive's root are
// refused, however they are reached.
TEST(RootsTest, RdAndDelRefuseDriveRoots) {
  // The roots are reached by plain and quoted backslashes, by drive letter, through D:'s directory
  // as seen from C:, and through a link to "/". The last two kinds need cleaned paths or file
  // identity, not just a comparison of the typed text.
  for (const char* line : {"rd /s /q \\", "rd /s /q \"\\\"", "rd /s C:\\", "rd /s /q D:\\",
                           "rd /s /q C:\\mnt\\d\\.", "rd /s /q C:\\rootlink", "del /q \\",
                           "del D:\\", "del C:\\rootlink"}) {
    // A new shell and disk for each line, so damage done by one command cannot hide in the next.
    FakeShell f;
    f.fs->addFile("/mnt/d/data", "1");
    f.fs->addFile("/top", "2");
    f.fs->addSymlink("/rootlink", "/");
    // The match is exact, so it also shows that the refusal comes without a confirmation question,
    // even where /q is not given.
    EXPECT_EQ(f.run(line), "Access is denied.\r\n") << line;
    EXPECT_EQ(f.sh.errorlevel, 1) << line;
    EXPECT_TRUE(f.fs->exists("/mnt/d/data")) << line;
    EXPECT_TRUE(f.fs->exists("/top")) << line;
    EXPECT_TRUE(f.fs->exists("/work")) << line;
  }
}

TEST(CopyCommandTest, NamesTheCause) {
  FakeShell f;
  f.fs->addFile("/work/a", "0123456789");
  f.fs->addFile("/work/b", "old");
  // Four bytes of room for a ten-byte source.
  f.fs->setSpace(4);
  EXPECT_EQ(f.run("copy a b"),
            "There is not enough space on the disk.\r\n        0 file(s) copied.\r\n");
  EXPECT_EQ(f.sh.errorlevel, 1);
  EXPECT_EQ(f.fs->content("/work/b"), "old");
  // a2 does not exist yet, so the join must fail; the listing at the end of the test shows that no
  // c was left behind.
  EXPECT_EQ(f.run("copy a+a2 c"), "The system cannot find the file specified.\r\n");
  f.fs->addFile("/work/a2", "x");
  // Room for the eleven bytes of a and a2 together, so the failing close is the only cause left.
  f.fs->setSpace(100);
  f.fs->failCloses();
  // A failed close is neither a full disk nor a denied access, so the command's general message is
  // shown.
  EXPECT_EQ(f.run("copy a+a2 b"), "a\r\na2\r\nThe system cannot find the path specified.\r\n");
  EXPECT_EQ(f.fs->content("/work/b"), "old");
  EXPECT_EQ(f.fs->names("/work"), (std::vector<std::string>{"a", "a2", "b"}));
}

TEST(MoveCommandTest, AcrossFileSystemsCopiesThenRemoves) {
  FakeShell f;
  // With D: on another device a rename cannot do the move, which forces the copy and the removal
  // of the source.
  f.fs->setDevice("/mnt/d", 2);
  f.fs->addFile("/work/f.txt", "file", 0640, at(1600000000, 5));
  f.fs->addFile("/work/tree/x/y.txt", "deep", 0600, at(1500000000));
  f.fs->addSymlink("/work/tree/l", "x/y.txt");
  EXPECT_EQ(f.run("move f.txt D:\\"), "        1 file(s) moved.\r\n");
  EXPECT_FALSE(f.fs->exists("/work/f.txt"));
  auto moved = f.fs->stat("/mnt/d/f.txt");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->mode & 0777, 0640u);
  EXPECT_EQ(moved->modTime, at(1600000000, 5));

  // A whole tree counts as one file moved.
  EXPECT_EQ(f.run("move tree D:\\"), "        1 file(s) moved.\r\n");
  EXPECT_FALSE(f.fs->exists("/work/tree"));
  EXPECT_EQ(f.fs->content("/mnt/d/tree/x/y.txt"), "deep");
  // The link arrives as a link with its text unchanged, not as a copy of y.txt.
  EXPECT_EQ(f.fs->readLink("/mnt/d/tree/l").valueOr(""), "x/y.txt");
  EXPECT_EQ(f.fs->stat("/mnt/d/tree/x/y.txt")->modTime, at(1500000000));

  // A failure part way: the partial copy goes, the source stays.
  f.fs->addFile("/work/t2/a", "aaaa");
  f.fs->addFile("/work/t2/b", "bbbb");
  // The first write goes through, so a partial t2 exists on D: when the move fails.
  f.fs->failWrite(2);
  EXPECT_EQ(f.run("move t2 D:\\"),
            "        0 file(s) moved.\r\nThere is not enough space on the disk.\r\n");
  EXPECT_EQ(f.sh.errorlevel, 1);
  EXPECT_FALSE(f.fs->exists("/mnt/d/t2"));
  EXPECT_EQ(f.fs->content("/work/t2/b"), "bbbb");
}

// On a terminal a name cannot send control sequences; redirected, it keeps
// its bytes.
TEST(OutputTest, ControlCharactersInNames) {
  // Collects text like its base but claims to be a terminal, so the filtered output can be read
  // back.
  struct TerminalWriter : harbex::StringWriter {
    bool isTerminal() const override { return true; }
  };
  for (bool terminal : {true, false}) {
    FakeShell f;
    auto screen = std::make_shared<TerminalWriter>();
    // Must be in place before the command runs, because OutputBuffer asks about the terminal when
    // it is built.
    if (terminal) f.sh.fds[1]->w = screen;
    f.fs->addFile("/work/\x1b[31mred\a", "");
    f.fs->addFile("/work/x.txt", "");
    // ESC and BEL each become one "?", and the harmless "[31m" between them stays. The redirected
    // form has the raw bytes.
    std::string want = terminal ? "?[31mred?\r\nx.txt\r\n" : "\x1b[31mred\a\r\nx.txt\r\n";
    f.run("dir /b");
    EXPECT_EQ((terminal ? screen->text() : f.out->text()), want);
    screen->clear();
    f.run("copy * D:\\");
    // copy lists the names again before its count, so they are filtered there by the same rule.
    EXPECT_EQ((terminal ? screen->text() : f.out->text()), want + "        2 file(s) copied.\r\n");
  }
}

TEST(SourcesTest, WhatExpansionKeeps) {
  FakeShell f;
  f.fs->addFile("/work/a.txt", "");
  f.fs->addFile("/work/.hidden.txt", "");
  f.fs->addSpecial("/work/fifo.txt", harbex::kModeNamedPipe);
  f.fs->addSymlink("/work/link.txt", "a.txt");
  f.fs->addSymlink("/work/dangling.txt", "nowhere");
  // Matches *.txt by name but must be dropped, as expansion yields no directories.
  f.fs->addDir("/work/dir.txt");
  auto all = sources(f.sh, "*.txt");
  ASSERT_TRUE(all);
  // The order is by byte: "." (0x2e) comes before "a" (0x61).
  EXPECT_EQ(*all, (std::vector<std::string>{"/work/.hidden.txt", "/work/a.txt", "/work/link.txt"}));
  // Both rules are reversed, so the hidden file goes and the dangling link comes in.
  auto del = sources(f.sh, "*.txt", {.hidden = false, .danglingLinks = true});
  EXPECT_EQ(*del, (std::vector<std::string>{"/work/a.txt", "/work/dangling.txt", "/work/link.txt"}));
  // Named without a wildcard, the FIFO never reaches the filter for expanded entries and is
  // returned.
  EXPECT_EQ(*sources(f.sh, "fifo.txt"), (std::vector<std::string>{"/work/fifo.txt"}));
  EXPECT_FALSE(sources(f.sh, "missing"));
}

TEST(FileOpsTest, RenameToAndCommas) {
  const struct {
    const char* name;
    const char* pattern;
    const char* want;
  } renames[] = {{"report.txt", "*.bak", "report.bak"}, {"report.txt", "???.*", "rep.txt"},
                 {"xyz.txt", "a?c", "ayc"},           {"archive", "*.*", "archive."},
                 {"a.txt", "b.txt", "b.txt"},         {"ab", "????", "ab"},
                 {"long.name.txt", "*.x*", "long.name.xxt"}};
  for (const auto& r : renames) EXPECT_EQ(renameTo(r.name, r.pattern), r.want) << r.pattern;
  const std::pair<std::int64_t, const char*> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
      {INT64_MAX, "9,223,372,036,854,775,807"}};
  // 999 and 1000 stand on either side of the first comma, and INT64_MAX is the largest input, with
  // 19 digits and six commas.
  for (const auto& [n, want] : numbers) EXPECT_EQ(commas(n), want);
}

}  // namespace
}  // namespace qorsh
