// The program's switches, usage text, version lines and exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using ::testing::MatchesRegex;

// Checks the start of the text and the syntax line rather than the whole text, then that --help
// prints exactly the same as /?.
TEST(StartupE2E, UsageText) {
  auto r = runQorsh({"/?"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // rfind with position 0 can match only at the start, so this is a "begins with" test.
  EXPECT_EQ(r.out.rfind("Starts a new instance of the Qorsh command prompt.\r\n\r\n", 0), 0u);
  EXPECT_NE(r.out.find("\r\nQORSH [/Q] [/D] [/V:ON | /V:OFF] [[/C | /K] string]\r\n"),
            std::string::npos);
  EXPECT_EQ(runQorsh({"--help"}).out, r.out);
}

// Standard output must stay empty: the bad switch stops the program before the /c command after it
// runs.
TEST(StartupE2E, InvalidSwitch) {
  auto r = runQorsh({"/x", "/c", "echo never"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Invalid switch - /x\r\n");
}

TEST(StartupE2E, VersionLines) {
  auto r = runQorsh({"--version"});
  EXPECT_EQ(r.status, 0);
  // MatchesRegex must match the whole output. The part in parentheses may be absent, and the line
  // ends in "\n", not "\r\n".
  EXPECT_THAT(r.out, MatchesRegex("qorsh version: 0\\.1\\.0\\.1818( \\([0-9a-f]{7}\\+?\\))?"
                                  " built: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}\n"));
  auto v = runQorsh({"--verbose-version"});
  EXPECT_EQ(v.status, 0);
  // Our own libraries in the program, each from this working copy.
  EXPECT_THAT(v.out, MatchesRegex("Application:\n  qorsh: +0\\.1\\.0\\.1818.*\n"
                                  "Dependencies:\n  Harbex: +\\(workspace\\).*\n"
                                  "(  (Velmo|Brask): +\\(workspace\\).*\n)*"));
}

TEST(StartupE2E, EmptyCommandLine) {
  auto r = runQorsh({"/c"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(StartupE2E, BadDriveEntryIsReportedOnce) {
  e2e::Options o;
  // Three entries split at ";". The first is good and must give no message; the other two are
  // reported in this order, and the status stays 0.
  o.env = {"QORSH_DRIVES=D=/tmp;bogus;E=relative"};
  auto r = runQorsh({"/c"}, o);
  EXPECT_EQ(r.status, 0);
  // One line for each entry that does not read, then nothing else.
  EXPECT_THAT(r.err, MatchesRegex("qorsh: [^\n]*bogus[^\n]*\r\nqorsh: [^\n]*relative[^\n]*\r\n"));
}

TEST(StartupE2E, UnreadableWorkingDirectory) {
  e2e::TempDir dir;
  // The shell removes the directory it stands in and then becomes the program by exec, so the
  // program starts with no readable working directory. The output goes to the parent, which still
  // exists.
  std::string cmd = "cd '" + dir.path() + "' && mkdir gone && cd gone && rmdir ../gone && exec " +
                    QORSH_BINARY + " /c 'echo %cd%' >../out.txt 2>../err.txt";
  // The files read below exist only if each step of the command worked, so a failure ends the test
  // here.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(dir.read("out.txt"), "C:\\\r\n");
  EXPECT_THAT(dir.read("err.txt"),
              MatchesRegex("qorsh: cannot read the working directory: .*; starting in C:\\\\\r\n"));
}

}  // namespace
