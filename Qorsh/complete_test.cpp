/*
 * Checks which lines Tab completion offers for the text typed so far. One fixture works on files
 * made through the test shell and covers plain file names and quoting; the other uses a fake disk
 * with a known PATH, so that built-ins, programs, variables and switches give fixed answers. Both
 * run tables pairing typed text with the full list of lines expected, in order, so a missing,
 * extra or misplaced candidate fails. The last test reads the command table directly and holds its
 * switches against the usage text.
 */
#include "Qorsh/complete.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Qorsh/builtins.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using Lines = std::vector<std::string>;

class Completion : public ::testing::Test, public testkit::TestShell {
 protected:
  void SetUp() override {
    // The names share beginnings in different case (Alpha.txt, alps) so that matching and sorting
    // without regard to case both show.
    for (auto f : {"Alpha.txt", "alps", "beta", "sub/inner.txt", "sub/inside"}) file(f, "x");
    // The blank in this name forces the completed word into quotes.
    mkdir("My Docs");
  }
};

struct Case {
  std::string before;
  Lines want;
};

TEST_F(Completion, CompletesTheLastWord) {
  // The text before the completed word must come back unchanged, including a "(" or "=" that
  // touches it. The typed slash is kept too, and a quote left open is closed: "sub\insi becomes
  // "sub\inside".
  const Case cases[] = {
      {"type al", {"type Alpha.txt", "type alps"}},
      {"type AL", {"type Alpha.txt", "type alps"}},
      {"b", {"beta", "break"}},
      {"echo x&type be", {"echo x&type beta"}},
      {"copy a=be", {"copy a=beta"}},
      {"(dir b", {"(dir beta"}},
      {"dir my", {"dir \"My Docs\""}},
      {"type sub\\in", {"type sub\\inner.txt", "type sub\\inside"}},
      {"type sub/ins", {"type sub/inside"}},
      {"type \"sub\\in", {"type \"sub\\inner.txt\"", "type \"sub\\inside\""}},
      {"echo \"a b\" \"sub\\insi", {"echo \"a b\" \"sub\\inside\""}},
      {"type " + sh.cwd + "\\sub\\ins", {"type " + sh.cwd + "\\sub\\inside"}},
      {"type zz", {}},
      {"type nosuch\\x", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(completions(sh, c.before), c.want) << c.before;
}

// With nothing typed after the blank every entry matches, so this fixes the order: My Docs sorts
// as "my docs", between beta and sub, and alone is quoted.
TEST_F(Completion, EmptyWordListsTheWholeDirectory) {
  EXPECT_EQ(completions(sh, "dir "),
            (Lines{"dir Alpha.txt", "dir alps", "dir beta", "dir \"My Docs\"", "dir sub"}));
}

// Commands and variables over a fake disk: C:\work is the current directory,
// PATH holds C:\bin, a quoted C:\tools and a directory that is not there.
class CommandCompletion : public ::testing::Test, public testkit::FakeHostShell {
 protected:
  void SetUp() override {
    // make is in both PATH directories and must be offered once; echo shares its name with a
    // built-in; mkpass is only in the quoted directory, so it appears only if the quotes are
    // stripped from PATH.
    for (auto p : {"/bin/make", "/bin/run.sh", "/bin/echo", "/tools/make", "/tools/mkpass"}) {
      files->addFile(p, "", 0755);
    }
    files->addFile("/bin/readme", "");         // not executable
    files->addFile("/bin/Deploy.BAT", "");     // found by its extension
    files->addDir("/bin/mover.d");             // a directory is no program
    files->addFile("/work/mover.cmd", "");     // the current directory is searched first
    files->addFile("/work/notes.txt", "");
    sh.setVar("PATH", "C:\\bin;\"C:\\tools\";C:\\nosuch");
    sh.setVar("MyVar", "1");
  }
  void expectCases(const std::vector<Case>& cases) {
    // The typed text is printed on failure because every table reports from this same line.
    for (const auto& c : cases) EXPECT_EQ(completions(sh, c.before), c.want) << c.before;
  }
};

TEST_F(CommandCompletion, FirstWordOffersBuiltinsProgramsAndFiles) {
  expectCases({
      {"ma", {"make"}},
      {"m", {"make", "md", "mkdir", "mkpass", "more", "move", "mover", "mover.cmd"}},
      {"M", {"make", "MD", "MKDIR", "mkpass", "MORE", "MOVE", "mover", "mover.cmd"}},
      // The built-in runs, not the program of the same name.
      {"ec", {"echo"}},
      {"EC", {"ECHO"}},
      {"de", {"del", "Deploy"}},
      {"deploy.b", {"Deploy.BAT"}},
      {"ru", {"run.sh"}},
      {"rea", {}},
      {"no", {"notes.txt"}},
      // Quoted, a word is a program's name and never a built-in's.
      {"\"ec", {"\"echo\""}},
  });
}

// The last two cases are the counterpart: there the word is an argument, so neither echo nor make
// may appear.
TEST_F(CommandCompletion, CommandPositionFollowsSeparatorsAndAt) {
  expectCases({
      {"@ec", {"@echo"}},
      {"@ ec", {"@ echo"}},
      {"  ec", {"  echo"}},
      {"dir & ec", {"dir & echo"}},
      {"dir&&ec", {"dir&&echo"}},
      {"dir || ec", {"dir || echo"}},
      {"dir | ec", {"dir | echo"}},
      {"(ec", {"(echo"}},
      {"echo ec", {}},
      {"echo x&type ma", {}},
  });
}

// readme and mover.d, refused as commands, are offered here because a path completes any directory
// entry. A bare drive prefix counts as a path too, so C:ec does not offer echo.
TEST_F(CommandCompletion, WordWithAPathCompletesFilesOnly) {
  expectCases({
      {"C:\\bin\\ma", {"C:\\bin\\make"}},
      {"\\bin\\re", {"\\bin\\readme"}},
      {"\\bin\\mo", {"\\bin\\mover.d"}},
      {"C:ec", {}},
  });
}

TEST_F(CommandCompletion, PercentCompletesVariableNames) {
  expectCases({
      {"echo %PA", {"echo %PATH%", "echo %PATHEXT%"}},
      {"echo %pa", {"echo %PATH%", "echo %PATHEXT%"}},
      {"set x=%my", {"set x=%MyVar%"}},
      {"echo %PATH%;%PATHE", {"echo %PATH%;%PATHEXT%"}},
      {"echo 100% %PATHE", {"echo 100% %PATHEXT%"}},
      {"echo %err", {"echo %ERRORLEVEL%"}},
      // A closed reference, a substring and a blank end no name.
      {"echo %PATH%", {}},
      {"echo %PATH:~0", {}},
      {"echo %nosuch", {}},
      {"echo !PATHE", {}},
  });
}

TEST_F(CommandCompletion, ExclamationCompletesVariablesWithDelayedExpansion) {
  // Without this flag the same !PATHE yields nothing, as the test before expects.
  sh.delayed = true;
  expectCases({
      {"echo !PATHE", {"echo !PATHEXT!"}},
      {"echo !PATH!%PATHE", {"echo !PATH!%PATHEXT%"}},
  });
}

// docs, data, dat.txt and DATADIR begin alike, so each list shows which kind of candidate the
// command lets through.
TEST_F(CommandCompletion, WhatTheCommandTakes) {
  files->addDir("/work/docs");
  files->addDir("/work/data");
  files->addFile("/work/dat.txt", "");
  sh.setVar("DATADIR", "x");
  expectCases({
      // A built-in's switches, by the table; in lower case when begun so.
      {"dir /a", {"dir /a"}},
      {"dir /", {"dir /A", "dir /B", "dir /O", "dir /S", "dir /C", "dir /D", "dir /L", "dir /N",
                 "dir /P", "dir /Q", "dir /R", "dir /T", "dir /W", "dir /X", "dir /4"}},
      {"dir x /b", {"dir x /b"}},
      {"echo a & dir /S", {"echo a & dir /S"}},
      {"(echo a\ndir /S", {"(echo a\ndir /S"}},
      {"(echo a\nec", {"(echo a\necho"}},
      {"xcopy a b /ex", {"xcopy a b /exclude"}},
      {"xcopy /-", {"xcopy /-Y"}},
      // Directories only.
      {"cd d", {"cd data", "cd docs"}},
      {"md d", {"md data", "md docs"}},
      {"type d", {"type dat.txt", "type data", "type docs"}},
      // Variables' names.
      {"set da", {"set DATADIR", "set DATE"}},
      {"if defined da", {"if defined DATADIR", "if defined DATE"}},
      {"if not defined da", {"if not defined DATADIR", "if not defined DATE"}},
      // A value is no name.
      {"set x=da", {"set x=dat.txt", "set x=data"}},
      // Programs.
      {"start ma", {"start make"}},
      {"where mo", {"where mover"}},
      {"start no", {}},
  });
  CompletionSet dir = completionSet(sh, "dir /");
  // An assertion that stops the test, since the lines below index into the items.
  ASSERT_EQ(dir.items.size(), 15u);
  EXPECT_TRUE(dir.commonFirst);
  EXPECT_EQ(dir.items[1].label, "/B");
  EXPECT_EQ(dir.items[1].note, "bare names");
  EXPECT_EQ(completionSet(sh, "cd d").items[0].note, "folder");
  EXPECT_FALSE(completionSet(sh, "cd d").commonFirst);
  // A variable's note is its value, here the one given to DATADIR above.
  EXPECT_EQ(completionSet(sh, "set da").items[0].note, "x");
}

TEST(SwitchTable, XcopyAndDirListTheirSwitches) {
  // Every switch the usage line names is in the menu, with what it does.
  for (const char* name : {"XCOPY", "DIR"}) {
    const Command* c = findCommand(name);
    // Stops the test before the null pointer would be used.
    ASSERT_NE(c, nullptr);
    for (const SwitchSpec& s : c->switches) EXPECT_FALSE(s.summary.empty()) << name << " /" << s.name;
    std::string_view usage = c->synopsis;
    for (size_t at = usage.find("[/"); at != std::string_view::npos; at = usage.find("[/", at + 1)) {
      // The name runs from after "[/" to the next delimiter, so a piece such as [/O:N] gives "O".
      // Without a delimiter, substr stops at the end of the text.
      size_t end = usage.find_first_of("[]:| ", at + 2);
      std::string_view sw = usage.substr(at + 2, end - at - 2);
      bool listed = std::any_of(c->switches.begin(), c->switches.end(),
                                [&](const SwitchSpec& s) { return s.name == sw; });
      EXPECT_TRUE(listed) << name << " /" << sw;
    }
  }
}

}  // namespace
}  // namespace qorsh
