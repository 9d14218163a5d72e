/*
 * Checks how command words become programs, built-ins, argument lists and environments, on a POSIX
 * host. One fixture works on a real directory, because the search depends on execute bits, letter
 * case and directory modification times; its tests set PATH and the files first, then call the
 * search and translation functions directly. The other runs whole command lines against in-memory
 * files and fake programs, and looks at the recorded harbex::Cmd. PATH is written in the shell's
 * drive-letter form while results are mostly compared in host form, with C: standing for "/" in
 * both fixtures.
 */
#include "Qorsh/external.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "Qorsh/builtins.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using ::testing::ElementsAre;

// The shell under test and its helpers are base classes, so tests reach sh, drives, files and root
// directly. Relative words are resolved from root until a test changes the current directory.
class ExternalTest : public ::testing::Test, public testkit::TestShell {
 protected:
  ExternalTest() : TestShell({.realDisk = true, .programs = true}) {}

  // The mode is set explicitly, so the umask has no say in it. The execute bit decides only for a
  // name tried without an extension, or with .exe or .com taken off; a match through PATHEXT needs
  // no such bit.
  std::string touch(const std::string& rel, bool exec = false) {
    file(rel, "#!/bin/sh\n");
    std::string p = root + "/" + rel;
    ::chmod(p.c_str(), exec ? 0755 : 0644);
    return p;
  }
  // PATH must be given this way: its pieces are split at ";" and translated back through the drive
  // map.
  std::string shellForm(const std::string& hostPath) { return drives.windowsPath(hostPath); }
};

TEST_F(ExternalTest, FindProgramSearchOrder) {
  std::string bin1 = mkdir("bin1"), bin2 = mkdir("bin2");
  touch("bin1/tool", true);
  touch("bin2/tool", true);
  touch("bin2/other", true);
  touch("bin2/Script.BAT");
  // A directory called tools.exe stands earlier on PATH than the file of that name. Listings hold
  // no directories, so the search must pass it by and go on to bin2.
  mkdir("bin1/tools.exe");
  touch("bin2/tools.exe");
  // Without an execute bit and without an extension this matches neither a PATHEXT candidate nor
  // the last try of the bare name.
  touch("bin1/plain");
  // The quotes around the second piece are trimmed, and the empty piece after the last ";" is
  // dropped.
  sh.setVar("PATH", shellForm(bin1) + ";\"" + shellForm(bin2) + "\";");

  struct Case {
    std::string name;
    // ".\tool" expects nothing because a word with a separator is not looked for on PATH, and root
    // has no tool yet. "SCRIPT.bat" has an extension already, so no PATHEXT entry is added to it.
    std::string want;  // host path, empty: not found
    bool batch;
  } cases[] = {
      {"tool", bin1 + "/tool", false},
      {"other", bin2 + "/other", false},
      {"script", bin2 + "/Script.BAT", true},
      {"SCRIPT.bat", bin2 + "/Script.BAT", true},
      {"tools", bin2 + "/tools.exe", false},
      {"plain", "", false},
      {".\\tool", "", false},
      {shellForm(bin2) + "\\tool", bin2 + "/tool", false},
      {"nosuch", "", false},
  };
  for (const auto& c : cases) {
    auto got = findProgram(sh, c.name);
    EXPECT_EQ(got.hostPath, c.want) << c.name;
    if (!c.want.empty()) {
      EXPECT_EQ(got.path, shellForm(c.want)) << c.name;
      EXPECT_EQ(got.isBatch, c.batch) << c.name;
    }
  }

  // The current directory comes first.
  touch("tool", true);
  // programDirs puts "." before the pieces of PATH, so this file now wins over bin1/tool.
  EXPECT_EQ(findProgram(sh, "tool").hostPath, root + "/tool");
  EXPECT_EQ(findProgram(sh, ".\\tool").hostPath, root + "/tool");
}

// The extension must end the last component and leave a name before it: "x.exe\y" has its dot
// before the separator, and ".exe" and "dir\.com" would leave nothing.
TEST(WithoutProgramExtension, OnlyWindowsProgramExtensions) {
  struct Case {
    const char* name;
    std::optional<std::string> want;
  } cases[] = {
      {"java.exe", "java"},     {"PYTHON.Com", "PYTHON"},   {"a.b\\x.eXe", "a.b\\x"},
      {"/opt/x/node.exe", "/opt/x/node"}, {"x.bat", {}}, {"x.exe.txt", {}},
      {".exe", {}},             {"dir\\.com", {}},          {"x.exe\\y", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutProgramExtension(c.name), c.want) << c.name;
}

// Windows programs' names, as scripts give them, find Linux programs.
TEST_F(ExternalTest, WindowsProgramNames) {
  // The name as typed is tried in every directory before the shortened name is tried in any. That
  // is why node.exe in bin2 beats the executable node in bin1.
  std::string bin1 = mkdir("bin1"), bin2 = mkdir("bin2");
  touch("bin1/java", true);
  touch("bin1/node", true);
  touch("bin2/node.exe");
  touch("bin1/plain");
  mkdir("bin1/folder");
  touch("bin1/tool.bat");
  sh.setVar("PATH", shellForm(bin1) + ";" + shellForm(bin2));
  struct Case {
    std::string name;
    // The second search tries the shortened name alone, without PATHEXT: "tool.exe" does not reach
    // tool.bat, "plain.exe" fails for want of an execute bit, and "folder.exe" because it is a
    // directory. ".bat" is not taken off at all.
    std::string want;  // host path, empty: not found
  } cases[] = {
      {"java.exe", bin1 + "/java"},
      {"JAVA.EXE", bin1 + "/java"},
      {"java.com", bin1 + "/java"},
      {"node.exe", bin2 + "/node.exe"},  // the name as typed comes first
      {"plain.exe", ""},
      {"folder.exe", ""},
      {"tool.exe", ""},
      {"java.bat", ""},
      {shellForm(bin1) + "\\java.exe", bin1 + "/java"},
      {bin1 + "\\java.exe", bin1 + "/java"},
      {root + "\\bin1\\java", bin1 + "/java"},
  };
  for (const auto& c : cases) {
    auto got = findProgram(sh, c.name);
    EXPECT_EQ(got.hostPath, c.want) << c.name;
    EXPECT_FALSE(got.isBatch) << c.name;
  }
}

// find.exe is FIND where no program of that name is found.
TEST_F(ExternalTest, BuiltinsByTheirProgramNames) {
  std::string bin = mkdir("bin");
  // A Linux find on PATH does not hide the built-in: only a program found under the full name
  // find.exe would, as xcopy.exe does below.
  touch("bin/find", true);
  touch("bin/xcopy.exe", true);
  sh.setVar("PATH", shellForm(bin));
  // The root ends in a backslash, so appending "\System32" doubles it; the quoted cmd.exe case
  // spells its folder the same way. Folders are compared in host form ignoring case, and
  // C:\Windows counts whatever these variables say.
  sh.setVar("SystemRoot", "C:\\");
  sh.setVar("windir", "C:\\winroot");
  struct Case {
    std::string word;
    const char* want;  // the command's name, null: none
  } cases[] = {
      {"find.exe", "FIND"},
      {"\"SORT.EXE\"", "SORT"},
      {"more.com", "MORE"},
      {"chcp.com", "CHCP"},
      {"cmd.exe", "CMD"},
      {"\"C:\\\\System32\\cmd.exe\"", "CMD"},
      {"C:\\winroot\\system32\\where.exe", "WHERE"},
      {"C:\\Windows\\System32\\tree.com", "TREE"},
      {"C:\\tools\\find.exe", nullptr},
      {"xcopy.exe", nullptr},
      {"echo.exe", nullptr},
      {"find", nullptr},
      {"find.bat", nullptr},
      {"nosuch.exe", nullptr},
  };
  for (const auto& c : cases) {
    const Command* got = builtinOfProgramName(sh, c.word);
    if (!c.want) {
      EXPECT_EQ(got, nullptr) << c.word;
    } else {
      ASSERT_NE(got, nullptr) << c.word;
      EXPECT_EQ(got->name, c.want) << c.word;
    }
  }
}

TEST_F(ExternalTest, ProgramAddedToAListedDirectoryIsFoundAtOnce) {
  std::string bin = mkdir("bin");
  sh.setVar("PATH", shellForm(bin));
  auto past = std::chrono::system_clock::now() - std::chrono::hours(1);
  // A listing is reused only when taken more than two seconds after the directory's modification
  // time. Moving that time an hour back makes the first search's listing reusable, so the next
  // search must notice the new time that adding a file gives the directory.
  ASSERT_TRUE(files->chtimes(bin, past, past));
  EXPECT_FALSE(findProgram(sh, "Newprog").found());
  touch("bin/newprog.EXE");
  EXPECT_EQ(findProgram(sh, "NEWPROG").hostPath, bin + "/newprog.EXE");
}

// What the search keeps from one command to the next follows PATH, the
// current directory, the drives and a drive's own current directory.
TEST_F(ExternalTest, SearchFollowsPathDirectoryAndDrivesAsTheyChange) {
  std::string bin1 = mkdir("bin1"), bin2 = mkdir("bin2"), sub = mkdir("sub");
  mkdir("sub/rel");
  std::string t1 = touch("bin1/tool", true), t2 = touch("bin2/tool", true);
  std::string t3 = touch("sub/rel/tool", true), t4 = touch("sub/tool", true);
  sh.setVar("PATH", shellForm(bin1));
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t1);
  sh.setVar("PATH", shellForm(bin2));
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t2);
  EXPECT_THAT(childEnviron(sh), ::testing::Contains("PATH=" + bin2));
  sh.setVar("PATH", "rel");
  // "rel" is resolved from the current directory, here root, which has no such folder. Once the
  // current directory is sub, "." finds sub/tool first, and with that file gone the same PATH
  // reaches sub/rel/tool.
  EXPECT_FALSE(findProgram(sh, "tool").found());
  sh.setCwd(shellForm(sub));
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t4);
  ASSERT_EQ(::unlink(t4.c_str()), 0);
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t3);

  sh.drives.set('D', bin1);
  sh.setVar("PATH", "D:\\");
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t1);
  // PATH's text stays the same here; only the comparison of the drive map makes the remembered
  // directories, and the child's PATH, be worked out again.
  sh.drives.set('D', bin2);
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t2);
  EXPECT_THAT(childEnviron(sh), ::testing::Contains("PATH=" + bin2));
  sh.drives.set('D', root);
  sh.setVar("PATH", "D:bin1");
  sh.setVar("=D:", "D:\\");
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t1);
  sh.setVar("=D:", "D:\\sub");
  EXPECT_FALSE(findProgram(sh, "tool").found());
  sh.setVar("PATH", "D:rel");
  EXPECT_EQ(findProgram(sh, "tool").hostPath, t3);
  sh.removeVar("PATH");
  // Only "." is left to search, and sub/tool was deleted above.
  EXPECT_FALSE(findProgram(sh, "tool").found());
}

TEST_F(ExternalTest, FindIgnoringCase) {
  touch("Readme.TXT");
  mkdir("Docs");
  EXPECT_EQ(findIgnoringCase(sh, root + "/readme.txt"), root + "/Readme.TXT");
  EXPECT_EQ(findIgnoringCase(sh, root + "/Readme.TXT"), root + "/Readme.TXT");
  EXPECT_EQ(findIgnoringCase(sh, root + "/docs"), std::nullopt);
  EXPECT_EQ(findIgnoringCase(sh, root + "/Docs"), std::nullopt);
  // A directory that cannot be listed gives no result rather than an error.
  EXPECT_EQ(findIgnoringCase(sh, root + "/none/x"), std::nullopt);
}

TEST_F(ExternalTest, ProgramArgs) {
  // Made in reverse order, so that "*.txt" giving a.txt first shows the sorting.
  touch("b.txt");
  touch("a.txt");
  mkdir("sub");
  // This file makes "sub\x.c" an existing name, while "sub\none.c" gets slashes only because its
  // parent exists. "a\b" has no such parent and stays as typed.
  touch("sub/x.c");
  std::string cRoot = shellForm(root);
  struct Case {
    // The raw text after the command word. Quoting matters: a quoted relative word keeps its
    // backslashes even when the file exists, while drive-letter paths are translated either way.
    // One element that is no path leaves a whole ";" list untouched.
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {" CC=gcc a,b;c", {"CC=gcc", "a,b;c"}},
      {"if=a of=b", {"if=a", "of=b"}},
      {"/p:Name=x", {"/p:Name=x"}},
      {"\"x y\" z \"\"", {"x y", "z", ""}},
      {"*.txt", {"a.txt", "b.txt"}},
      {"\"*.txt\"", {"*.txt"}},
      {"*.none", {"*.none"}},
      {"/?", {"/?"}},
      {"sub/*", {"sub/x.c"}},
      // Host form for what the program will open: matches and existing names.
      {"sub\\*.c", {"sub/x.c"}},
      {"sub\\x.c sub\\", {"sub/x.c", "sub/"}},
      {"sub\\none.c a\\b sub\\no\\x.c \\sub\\x",
       {"sub/none.c", "a\\b", "sub\\no\\x.c", "\\sub\\x"}},
      {"\"sub\\x.c\" \"sub\\none.c\"", {"sub\\x.c", "sub\\none.c"}},
      {"\"" + root + "\\sub\\x.c\" \"" + root + "\\sub\\none.c\"",
       {root + "/sub/x.c", root + "\\sub\\none.c"}},
      {cRoot + "\\*.txt", {root + "/a.txt", root + "/b.txt"}},
      {"C:\\tmp\\x.txt", {"/tmp/x.txt"}},
      {"c:/tmp", {"/tmp"}},
      {"\"C:\\tmp\\my file\"", {"/tmp/my file"}},
      {"Q:\\unmapped", {"Q:\\unmapped"}},
      // Quotes as the Windows runtime reads them.
      {"\\\"x\\\" -C \"& {& \\\"C:\\x.ps1\\\"}\"", {"\"x\"", "-C", "& {& \"C:\\x.ps1\"}"}},
      // A path after "=" or "file:".
      {"-Dmaven.home=C:\\opt\\maven --log=file:C:\\tmp\\l.xml file:c:/x",
       {"-Dmaven.home=/opt/maven", "--log=file:/tmp/l.xml", "file:/x"}},
      {"-Dx=Q:\\unmapped a= =C:\\x", {"-Dx=Q:\\unmapped", "a=", "=/x"}},
      // A ";" list of paths only becomes a ":" list.
      {"-cp \"C:\\a.jar;C:\\b\\*\"", {"-cp", "/a.jar:/b/*"}},
      {".;sub\\*;sub\\x.c;" + root + ";", {".:sub/*:sub/x.c:" + root}},
      {root + "\\a.txt;" + root + "/new.jar \"/nodir/p;/nodir/d\"",
       {root + "/a.txt:" + root + "/new.jar", "/nodir/p;/nodir/d"}},
      {"-Djava.library.path=C:\\a;C:\\b PATH=C:\\bin;Q:\\x",
       {"-Djava.library.path=/a:/b", "PATH=C:\\bin;Q:\\x"}},
      {"\"C:\\a.jar;notapath\" C:\\a;none\\x.jar a;b ;",
       {"C:\\a.jar;notapath", "C:\\a;none\\x.jar", "a;b", ";"}},
  };
  for (const auto& c : cases) EXPECT_EQ(programArgs(sh, c.text), c.want) << c.text;
}

TEST_F(ExternalTest, ChildEnvironmentCarriesPathInHostForm) {
  // Emptied first, since ElementsAre below names the complete environment.
  sh.vars.clear();
  sh.setVar("Path", "C:\\usr\\bin;Q:\\nomap;C:\\bin");
  sh.setVar("zed", "1");
  sh.setVar("ABC", "x=y");
  // The variable set as "Path" leaves as "PATH", and its piece on the unmapped drive Q: is
  // dropped. Entries are in byte order, which puts capitals before "zed".
  EXPECT_THAT(childEnviron(sh), ElementsAre("ABC=x=y", "PATH=/usr/bin:/bin", "zed=1"));
}

// Programs that are functions of the test, on an in-memory disk: what the
// shell gives a program, and what it makes of the outcome.
class FakeProgramTest : public ::testing::Test, public testkit::FakeHostShell {};

TEST_F(FakeProgramTest, TheCommandItGets) {
  files->addFile("/work/a.txt", "");
  files->addFile("/work/b.txt", "");
  files->addFile("/work/in.txt", "in");
  program("/work/bin/tool", [](const harbex::Cmd& cmd) {
    auto in = harbex::readAll(*cmd.stdinStream);
    (void)cmd.stdoutStream->write("read " + (in ? *in : "?"));
    (void)cmd.stderrStream->write("!");
    return 300;
  });
  sh.setVar("PATH", "C:\\usr\\bin");
  // "?.txt" takes a.txt and b.txt but not in.txt, whose stem has two characters. With 2>&1 the "!"
  // lands behind the standard output in the same text.
  EXPECT_EQ(line("bin\\tool ?.txt \"x y\" C:\\tmp <in.txt 2>&1"), "read in!");
  // 300 does not fit an exit status of eight bits: 300 - 256 leaves 44.
  EXPECT_EQ(sh.errorlevel, 300 & 0xff);
  EXPECT_EQ(sh.exitState.lastResult, 300 & 0xff);
  std::vector<harbex::Cmd> started = programs->started();
  ASSERT_EQ(started.size(), 1u);
  const harbex::Cmd& cmd = started[0];
  EXPECT_EQ(cmd.path, "/work/bin/tool");
  // The first argument keeps its backslash because it is relative; only a name beginning with "/"
  // gets slashes there.
  EXPECT_THAT(cmd.args, ElementsAre("bin\\tool", "a.txt", "b.txt", "x y", "/tmp"));
  // What a Windows program is given instead: the text as written, without
  // the redirections and the blanks they leave.
  EXPECT_EQ(cmd.commandLine, "bin\\tool ?.txt \"x y\" C:\\tmp");
  EXPECT_EQ(cmd.dir, "/work");
  ASSERT_TRUE(cmd.env);
  EXPECT_THAT(*cmd.env, ::testing::Contains("PATH=/usr/bin"));
  // Variables other than PATH are passed on unchanged, so the drive's current directory stays in
  // shell form.
  EXPECT_THAT(*cmd.env, ::testing::Contains("=C:=C:\\work"));
}

// A Linux program found for a Windows name gets its own name first.
TEST_F(FakeProgramTest, TheNameAProgramFoundForAWindowsNameGets) {
  program("/work/bin/java", [](const harbex::Cmd&) { return 0; });
  sh.setVar("PATH", "C:\\work\\bin");
  // Four spellings of one program: a name found through PATH, a host path with backslashes and
  // .exe, the same quoted without the extension, and a relative path.
  line("java.EXE -version & /work\\bin\\java.exe x & \"/work\\bin\\java\" y & bin\\java z");
  EXPECT_EQ(err->text(), "");
  std::vector<harbex::Cmd> started = programs->started();
  ASSERT_EQ(started.size(), 4u);
  for (const auto& cmd : started) EXPECT_EQ(cmd.path, "/work/bin/java");
  EXPECT_THAT(started[0].args, ElementsAre("java", "-version"));
  EXPECT_THAT(started[1].args, ElementsAre("/work/bin/java", "x"));
  EXPECT_THAT(started[2].args, ElementsAre("/work/bin/java", "y"));
  EXPECT_THAT(started[3].args, ElementsAre("bin\\java", "z"));
}

TEST_F(FakeProgramTest, FailuresToStartOrToWait) {
  program("/work/bin/tool", [](const harbex::Cmd&) { return 0; });
  programs->failStart("/work/bin/tool", harbex::makeError("Exec format error"));
  EXPECT_EQ(line("bin\\tool"), "");
  // The program was found, so the host's own message is shown and the level is 1, not the 9009 of
  // an unknown command.
  EXPECT_EQ(err->text(), "Exec format error\r\n");
  EXPECT_EQ(sh.errorlevel, 1);

  // A wait that fails says nothing of how the program did: not success.
  program("/work/bin/other", [](const harbex::Cmd&) { return 0; });
  // The program itself would return 0, so a level of 1 can come only from the failed wait, which
  // prints nothing.
  programs->failWait("/work/bin/other", harbex::makeError("No child processes"));
  line("bin\\other");
  EXPECT_EQ(err->text(), "");
  EXPECT_EQ(sh.errorlevel, 1);
}

}  // namespace
}  // namespace qorsh
