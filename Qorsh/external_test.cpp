#include "Qorsh/external.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using ::testing::ElementsAre;

class ExternalTest : public ::testing::Test, public testkit::TestShell {
 protected:
  ExternalTest() : TestShell({.programs = true}) {}

  std::string touch(const std::string& rel, bool exec = false) {
    file(rel, "#!/bin/sh\n");
    std::string p = root + "/" + rel;
    ::chmod(p.c_str(), exec ? 0755 : 0644);
    return p;
  }
  std::string shellForm(const std::string& hostPath) { return drives.windowsPath(hostPath); }
};

TEST_F(ExternalTest, FindProgramSearchOrder) {
  std::string bin1 = mkdir("bin1"), bin2 = mkdir("bin2");
  touch("bin1/tool", true);
  touch("bin2/tool", true);
  touch("bin2/other", true);
  touch("bin2/Script.BAT");
  mkdir("bin1/tools.exe");
  touch("bin2/tools.exe");
  touch("bin1/plain");
  sh.setVar("PATH", shellForm(bin1) + ";\"" + shellForm(bin2) + "\";");

  struct Case {
    std::string name;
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
  EXPECT_EQ(findProgram(sh, "tool").hostPath, root + "/tool");
  EXPECT_EQ(findProgram(sh, ".\\tool").hostPath, root + "/tool");
}

TEST_F(ExternalTest, ProgramAddedToAListedDirectoryIsFoundAtOnce) {
  std::string bin = mkdir("bin");
  sh.setVar("PATH", shellForm(bin));
  auto past = std::chrono::system_clock::now() - std::chrono::hours(1);
  ASSERT_TRUE(files->chtimes(bin, past, past));
  EXPECT_FALSE(findProgram(sh, "Newprog").found());
  touch("bin/newprog.EXE");
  EXPECT_EQ(findProgram(sh, "NEWPROG").hostPath, bin + "/newprog.EXE");
}

TEST_F(ExternalTest, FindIgnoringCase) {
  touch("Readme.TXT");
  mkdir("Docs");
  EXPECT_EQ(findIgnoringCase(sh, root + "/readme.txt"), root + "/Readme.TXT");
  EXPECT_EQ(findIgnoringCase(sh, root + "/Readme.TXT"), root + "/Readme.TXT");
  EXPECT_EQ(findIgnoringCase(sh, root + "/docs"), std::nullopt);
  EXPECT_EQ(findIgnoringCase(sh, root + "/Docs"), std::nullopt);
  EXPECT_EQ(findIgnoringCase(sh, root + "/none/x"), std::nullopt);
}

TEST_F(ExternalTest, ProgramArgs) {
  touch("b.txt");
  touch("a.txt");
  mkdir("sub");
  touch("sub/x.c");
  std::string cRoot = shellForm(root);
  struct Case {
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
      {"sub\\none.c a\\b", {"sub\\none.c", "a\\b"}},
      {"\"sub\\x.c\"", {"sub\\x.c"}},
      {cRoot + "\\*.txt", {root + "/a.txt", root + "/b.txt"}},
      {"C:\\tmp\\x.txt", {"/tmp/x.txt"}},
      {"c:/tmp", {"/tmp"}},
      {"\"C:\\tmp\\my file\"", {"/tmp/my file"}},
      {"Q:\\unmapped", {"Q:\\unmapped"}},
  };
  for (const auto& c : cases) EXPECT_EQ(programArgs(sh, c.text), c.want) << c.text;
}

TEST_F(ExternalTest, ChildEnvironmentCarriesPathInHostForm) {
  sh.vars.clear();
  sh.setVar("Path", "C:\\usr\\bin;Q:\\nomap;C:\\bin");
  sh.setVar("zed", "1");
  sh.setVar("ABC", "x=y");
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
  EXPECT_EQ(line("bin\\tool ?.txt \"x y\" C:\\tmp <in.txt 2>&1"), "read in!");
  EXPECT_EQ(sh.errorlevel, 300 & 0xff);
  EXPECT_EQ(sh.exitState.lastResult, 300 & 0xff);
  std::vector<harbex::Cmd> started = programs->started();
  ASSERT_EQ(started.size(), 1u);
  const harbex::Cmd& cmd = started[0];
  EXPECT_EQ(cmd.path, "/work/bin/tool");
  EXPECT_THAT(cmd.args, ElementsAre("bin\\tool", "a.txt", "b.txt", "x y", "/tmp"));
  // What a Windows program is given instead: the text as written, without
  // the redirections and the blanks they leave.
  EXPECT_EQ(cmd.commandLine, "bin\\tool ?.txt \"x y\" C:\\tmp");
  EXPECT_EQ(cmd.dir, "/work");
  ASSERT_TRUE(cmd.env);
  EXPECT_THAT(*cmd.env, ::testing::Contains("PATH=/usr/bin"));
  EXPECT_THAT(*cmd.env, ::testing::Contains("=C:=C:\\work"));
}

TEST_F(FakeProgramTest, FailuresToStartOrToWait) {
  program("/work/bin/tool", [](const harbex::Cmd&) { return 0; });
  programs->failStart("/work/bin/tool", harbex::makeError("Exec format error"));
  EXPECT_EQ(line("bin\\tool"), "");
  EXPECT_EQ(err->text(), "Exec format error\r\n");
  EXPECT_EQ(sh.errorlevel, 1);

  // A wait that fails says nothing of how the program did: not success.
  program("/work/bin/other", [](const harbex::Cmd&) { return 0; });
  programs->failWait("/work/bin/other", harbex::makeError("No child processes"));
  line("bin\\other");
  EXPECT_EQ(err->text(), "");
  EXPECT_EQ(sh.errorlevel, 1);
}

}  // namespace
}  // namespace qorsh
