/*
 * Tests the start-up scan and its two string helpers with fixed word lists and command lines. The
 * scan cases sit in tables, each row giving the words and the fields expected back, and run
 * through one loop per table. File existence is faked, so the results do not depend on the
 * machine; cmdQuotes is not exercised here.
 */
#include "Qorsh/startup.h"

#include <gtest/gtest.h>

namespace qorsh {
namespace {

using A = StartupSwitches::Action;

// Runs without isFile, so a word with a single "/" is never taken for a path and the rows hold on
// POSIX and Windows alike.
TEST(StartupTest, ScanSwitches) {
  struct Case {
    std::vector<std::string> words;
    A action;
    std::optional<std::string> command;
    bool delayed;
    size_t firstWord;
  };
  // Several rows guard the order of tests in scanSwitches: "/check" must not become /C with
  // "heck", yet "/checks" is no exact match and does become "hecks a.bat".
  const Case cases[] = {
      {{"/c"}, A::Run, "", false, 1},
      {{"/c", "echo hi"}, A::Run, "echo hi", false, 2},
      {{"/c", "echo", "a b"}, A::Run, "echo \"a b\"", false, 3},
      {{"/cdir", "x"}, A::Run, "dir x", false, 2},
      {{"/V:ON", "/V:OFF", "/c", "x"}, A::Run, "x", true, 4},
      {{"/t:1f", "/d", "/Q"}, A::Run, std::nullopt, false, 3},
      {{"run.bat", "/c", "x"}, A::Run, std::nullopt, false, 0},
      {{"--VERSION"}, A::Run, std::nullopt, false, 0},
      {{"--version"}, A::Version, std::nullopt, false, 1},
      {{"--verbose-version"}, A::VerboseVersion, std::nullopt, false, 1},
      {{"/?"}, A::Usage, std::nullopt, false, 1},
      {{"-h"}, A::Usage, std::nullopt, false, 1},
      {{"/x"}, A::Invalid, std::nullopt, false, 1},
      {{"/check", "a.bat"}, A::Check, std::nullopt, false, 1},
      {{"/Q", "/Check", "--explain"}, A::Check, std::nullopt, false, 2},
      {{"--check"}, A::Check, std::nullopt, false, 1},
      {{"--explain", "set-blank"}, A::Check, std::nullopt, false, 0},
      {{"/checks", "a.bat"}, A::Run, "hecks a.bat", false, 2},
      {{"a.bat", "/check"}, A::Run, std::nullopt, false, 0},
  };
  for (const auto& c : cases) {
    auto s = scanSwitches(c.words);
    // Only the first word labels a failure, so the rows that start with "/c" share a label.
    std::string label = c.words.empty() ? "" : c.words[0];
    EXPECT_EQ(s.action, c.action) << label;
    EXPECT_EQ(s.command, c.command) << label;
    EXPECT_EQ(s.delayed, c.delayed) << label;
    // For the other actions firstWord is not compared, and its column in those rows has no effect.
    if (c.action == A::Run || c.action == A::Check) {
      EXPECT_EQ(s.firstWord, c.firstWord) << label;
    }
  }
  EXPECT_EQ(scanSwitches({"/x"}).invalid, "/x");
  // The raw text wins over the words, and its blank and quotes come back untouched, because
  // removing quotes is left to cmdQuotes.
  EXPECT_EQ(scanSwitches({"/c", "ignored"}, std::string(" \"dir & echo x\"")).command,
            " \"dir & echo x\"");
}

// POSIX only: on Windows a word that begins with "/" is always a switch.
#ifndef _WIN32
TEST(StartupTest, HostPathsAreBatchFiles) {
  // Only these two names exist. "/cx" shows that an existing file beats /C with "x", while
  // "/nosuch.bat" has neither a file nor a second "/" and ends as invalid.
  auto isFile = [](const std::string& path) { return path == "/build.bat" || path == "/cx"; };
  struct Case {
    std::vector<std::string> words;
    A action;
    std::optional<std::string> command;
    size_t firstWord;
  } cases[] = {
      {{"/home/ann/build.bat", "a", "b"}, A::Run, std::nullopt, 0},
      {{"/q", "/build.bat"}, A::Run, std::nullopt, 1},
      {{"/code/x.bat"}, A::Run, std::nullopt, 0},
      {{"/cx"}, A::Run, std::nullopt, 0},
      {{"/c", "/bin/x"}, A::Run, "/bin/x", 2},
      {{"/cdir"}, A::Run, "dir", 1},
      {{"/q"}, A::Run, std::nullopt, 1},
      {{"/nosuch.bat"}, A::Invalid, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    auto s = scanSwitches(c.words, std::nullopt, isFile);
    EXPECT_EQ(s.action, c.action) << c.words[0];
    EXPECT_EQ(s.command, c.command) << c.words[0];
    if (c.action == A::Run) {
      EXPECT_EQ(s.firstWord, c.firstWord) << c.words[0];
    }
  }
}
#endif  // _WIN32

// Covers a dropped empty word, a word already quoted, and a tab, which calls for quotes just as a
// space does.
TEST(StartupTest, JoinArgs) {
  EXPECT_EQ(joinArgs({"a", "", "b c", "\"d e\"", "f\tg"}), "a \"b c\" \"d e\" \"f\tg\"");
}

// The last two cases give nothing for different reasons: a batch file comes before the /c, and the
// program name's quote is never closed.
TEST(StartupTest, AfterSwitch) {
  EXPECT_EQ(afterSwitch("qorsh /c \"dir & echo x\""), " \"dir & echo x\"");
  EXPECT_EQ(afterSwitch("\"C:\\my dir\\qorsh.exe\" /q /K echo"), " echo");
  EXPECT_EQ(afterSwitch("qorsh /q run.bat /c"), std::nullopt);
  EXPECT_EQ(afterSwitch("\"unclosed /c x"), std::nullopt);
}

}  // namespace
}  // namespace qorsh
