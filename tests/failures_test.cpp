// Failures that must show: writes that do not land, a reader that went away,
// a child that cannot be waited for or started, and Ctrl+C with nobody at a
// terminal to ask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

const std::string kBinary = QORSH_BINARY;

e2e::Outcome runBatch(const TempDir& dir, const std::string& text, e2e::Options o = {}) {
  dir.write("t.bat", text);
  o.dir = dir.path();
  return runQorsh({"t.bat"}, o);
}

// Runs a bash command line in dir; what it writes on standard output.
std::string bash(const TempDir& dir, const std::string& line) {
  dir.write("run.sh", line);
  std::string cmd = "cd '" + dir.path() + "' && bash run.sh >out.txt 2>err.txt";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << line;
  EXPECT_EQ(dir.read("err.txt"), "") << line;
  return dir.read("out.txt");
}

TEST(FailuresE2E, WritesThatFailAreReported) {
  TempDir dir;
  auto r = runBatch(dir,
                    "@echo off\necho hi> /dev/full\necho %errorlevel%\n"
                    "type t.bat > /dev/full\necho %errorlevel%\n"
                    "(echo a& echo b) >> /dev/full\necho %errorlevel%\n"
                    "dir /b > /dev/full\necho %errorlevel%\n"
                    "tree > /dev/full\necho %errorlevel%\n");
  const std::string kFull = "No space left on device\r\n";
  EXPECT_EQ(r.out, "1\r\n1\r\n1\r\n1\r\n1\r\n");
  EXPECT_EQ(r.err, kFull + kFull + kFull + kFull + kFull + kFull);
  EXPECT_EQ(r.status, 0);
}

// When the reader of qorsh's output is gone, the work stops and qorsh exits
// with 1, without a word: the loops below would otherwise run for minutes.
TEST(FailuresE2E, ClosedOutputPipeStopsTheWork) {
  TempDir dir;
  dir.write("loop.bat", "@echo off\n:again\necho tick\ngoto again\n");
  std::string q = "'" + kBinary + "'";
  EXPECT_EQ(bash(dir, q + " /c \"for /l %i in (1,1,30000000) do @echo %i\" | head -2\n"
                          "echo \"status ${PIPESTATUS[0]}\"\n" +
                          q + " /c \"call loop.bat & echo never >&2\" | head -1\n"
                          "echo \"status ${PIPESTATUS[0]}\"\n"),
            "1\r\n2\r\nstatus 1\ntick\r\nstatus 1\n");
}

// With SIGCHLD ignored the system reaps children itself, and waiting for
// one fails: that is no success.
TEST(FailuresE2E, FailedWaitIsAFailure) {
  TempDir dir;
  dir.write("w.bat", "@echo off\nsh -c \"exit 0\"\necho %errorlevel%\n");
  EXPECT_EQ(bash(dir, "trap '' CHLD\n'" + kBinary + "' w.bat\n"), "1\r\n");
}

TEST(FailuresE2E, VariableTooLargeForAChild) {
  TempDir dir;
  auto r = runBatch(dir, "@echo off\nset big=" + std::string(200000, 'x') +
                             "\nsh -c \"exit 0\"\necho %errorlevel%\n");
  EXPECT_EQ(r.out, "1\r\n");
  EXPECT_EQ(r.err,
            "Cannot start sh: its arguments and variables are too large (Argument list too "
            "long).\r\n");
}

// The question of Ctrl+C goes to a terminal, never into the output; with no
// terminal to ask on, Ctrl+C ends the batch job.
TEST(FailuresE2E, InterruptWithoutATerminalEndsTheBatch) {
  TempDir dir;
  e2e::Options o;
  o.interruptAfter = "tick";
  o.timeoutSeconds = 20;
  auto r = runBatch(dir, "@echo off\n:again\necho tick\ngoto again\n", o);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err, "");
  std::string ticks;
  while (ticks.size() < r.out.size()) ticks += "tick\r\n";
  EXPECT_EQ(r.out, ticks);
  EXPECT_EQ(r.status, 0);
}

// A read of standard input that Ctrl+C interrupts ends SET /P: nothing is
// stored and the ERRORLEVEL is 1.
TEST(FailuresE2E, InterruptEndsSetPromptOnAPipe) {
  e2e::Options o;
  o.interruptAfter = "Name: ";
  o.keepInputOpen = true;
  o.timeoutSeconds = 20;
  auto r = runQorsh({"/c", "set v=old& set /p v=Name: & set v"}, o);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "Name: v=old\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
