/*
 * Runs command lines through a test shell and compares the captured output, error text, ERRORLEVEL
 * and exit state. Output gathers across runLine calls until reset, so a test either resets between
 * lines or expects the joined text. Files made earlier outlive a reset, which some tests depend
 * on.
 */
#include <gtest/gtest.h>

#include <string>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

class BatchBuiltinsTest : public ::testing::Test, public testkit::TestShell {};

// ECHO drops one separator at most, so two blanks before "two" leave one. Nothing but blanks shows
// the state, yet a lone tab prints an empty line, because the state form needs a blank first.
TEST_F(BatchBuiltinsTest, EchoForms) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"echo", "ECHO is on.\r\n"},
      {"echo   ", "ECHO is on.\r\n"},
      {"echo.", "\r\n"},
      {"echo(", "\r\n"},
      {"echo:", "\r\n"},
      {"echo\t", "\r\n"},
      {"echo  two", " two\r\n"},
      {"echo a  b  ", "a  b  \r\n"},
      {"echo /?", "/?\r\n"},
      {"echo.text", "text\r\n"},
      {"echo \"q\"", "\"q\"\r\n"},
      {"echo on", ""},
  };
  for (const auto& c : cases) {
    reset();
    sh.runLine(c.line);
    EXPECT_EQ(out->text(), c.want) << c.line;
  }
}

TEST_F(BatchBuiltinsTest, EchoSwitchLeavesErrorlevel) {
  sh.errorlevel = 7;
  sh.runLine("echo OFF");
  EXPECT_FALSE(sh.echo);
  sh.runLine("echo");
  sh.runLine(" echo  On ");
  EXPECT_TRUE(sh.echo);
  EXPECT_EQ(out->text(), "ECHO is off.\r\n");
  EXPECT_EQ(sh.errorlevel, 7);
}

TEST_F(BatchBuiltinsTest, TypeWritesFilesAndNamesEachOfSeveral) {
  file("a.txt", "one\r\n");
  file("b c.txt", "two\nno end");
  sh.runLine("type a.txt");
  EXPECT_EQ(out->text(), "one\r\n");
  EXPECT_EQ(err->text(), "");

  reset();
  sh.runLine("type a.txt \"b c.txt\"");
  EXPECT_EQ(out->text(), "one\r\ntwo\nno end");
  // Names go to stream 2, and only when several are given, so redirected output holds nothing but
  // file contents.
  EXPECT_EQ(err->text(), "\r\na.txt\r\n\r\n\r\n\r\nb c.txt\r\n\r\n\r\n");
}

TEST_F(BatchBuiltinsTest, TypeFailuresGoOnWithNextName) {
  mkdir("dir");
  file("ok.txt", "ok");
  sh.runLine("type dir");
  EXPECT_EQ(err->text(), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(sh.errorlevel, 1);

  reset();
  sh.runLine("type missing.txt ok.txt");
  EXPECT_EQ(out->text(), "ok");
  EXPECT_EQ(err->text(),
            "\r\nmissing.txt\r\n\r\n\r\nThe system cannot find the file specified.\r\n"
            "\r\nok.txt\r\n\r\n\r\n");
  // The later success does not clear the 1 set by the missing file.
  EXPECT_EQ(sh.errorlevel, 1);
}

TEST_F(BatchBuiltinsTest, TypeCopiesLargeFilesWhole) {
  std::string big;
  // Larger than TYPE's 64 KB buffer, so several reads are needed; the zero byte added below shows
  // that pieces are written by length, not as C strings.
  for (int i = 0; big.size() < 300000; ++i) big += "line " + std::to_string(i) + "\r\n";
  big += '\0';
  big += "tail";
  file("big.txt", big);
  sh.runLine("type big.txt");
  EXPECT_EQ(out->text(), big);
}

// TYPE reads the whole file before it writes, so output appended to the
// same file is not read back (this used to run until the disk was full).
TEST_F(BatchBuiltinsTest, TypeOntoItsOwnFile) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"type a.txt >> a.txt", "one\r\none\r\n"},
      {"type a.txt a.txt >> a.txt", "one\r\none\r\none\r\none\r\n"},
      {"(type a.txt & type a.txt) >> a.txt", "one\r\none\r\none\r\none\r\n"},
  };
  // Each TYPE copies only the size found when it opens the file. In the last row the first copies
  // 5 bytes, making 10, and the second copies those 10, making 20: four lines.
  for (const auto& c : cases) {
    reset();
    file("a.txt", "one\r\n");
    sh.runLine(c.line);
    EXPECT_EQ(read("a.txt"), c.want) << c.line;
    EXPECT_EQ(sh.errorlevel, 0) << c.line;
  }
}

TEST_F(BatchBuiltinsTest, CmdRunsTextInSubShell) {
  sh.setVar("x", "outer");
  // The outer shell expands %x% before CMD starts, hence "outer"; the SET changes only the
  // sub-shell.
  sh.runLine("cmd /c \"set x=inner & echo %x%\"");
  EXPECT_EQ(out->text(), "outer\r\n");
  EXPECT_EQ(sh.getVar("x"), "outer");

  reset();
  // EXIT ends the sub-shell alone, and its code comes back as the caller's ERRORLEVEL.
  sh.runLine("cmd /C exit 4");
  EXPECT_EQ(sh.errorlevel, 4);
  EXPECT_FALSE(sh.exitState.exited);

  reset();
  // Without /C or /K there is no command, so CMD returns at once.
  sh.runLine("cmd");
  sh.runLine("cmd /x /q");
  EXPECT_EQ(out->text(), "");
  EXPECT_FALSE(sh.exitState.exited);
}

TEST_F(BatchBuiltinsTest, CmdSwitches) {
  sh.setVar("v", "val");
  sh.runLine("cmd /v:on /c echo !v!");
  sh.runLine("cmd /q /k echo \"a\" \"b\"");
  EXPECT_EQ(out->text(), "val\r\n\"a\" \"b\"\r\n");
}

TEST_F(BatchBuiltinsTest, CmdInBatchExpandsAgain) {
  // The batch line turns %%x%% into %x%, which the sub-shell then expands itself.
  file("c.bat", "@set x=value\n@cmd /c \"echo %%x%%\"\n");
  sh.runLine("c.bat");
  EXPECT_EQ(out->text(), "value\r\n");
}

TEST_F(BatchBuiltinsTest, Ver) {
  sh.errorlevel = 3;
  sh.runLine("ver");
  EXPECT_EQ(out->text(), "\r\nQorsh [Version " + Version + "]\r\n");
  EXPECT_EQ(sh.errorlevel, 0);
}

TEST_F(BatchBuiltinsTest, BatchCommandsAtThePrompt) {
  sh.setVar("x", "1");
  sh.runLine("setlocal enabledelayedexpansion");
  EXPECT_TRUE(sh.delayed);
  sh.runLine("set x=2");
  // ENDLOCAL does nothing outside a batch file, so x keeps its new value.
  sh.runLine("endlocal");
  EXPECT_EQ(sh.getVar("x"), "2");
  sh.runLine("goto x");
  sh.runLine("shift");
  sh.runLine("rem anything > nul");
  EXPECT_EQ(out->text(), "");
  EXPECT_EQ(err->text(), "");
  // With no batch file to leave, /B is ignored and the shell itself exits.
  sh.runLine("exit /b 2");
  EXPECT_TRUE(sh.exitState.exited);
  EXPECT_EQ(sh.exitState.code, 2);
}

}  // namespace
}  // namespace qorsh
