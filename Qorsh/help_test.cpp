/*
 * Runs biHelp on a new shell for each case and compares the captured text and errorlevel with what
 * is wanted. The tests follow both ways through biHelp: an empty key that lists the commands, and
 * a key looked up in the command table. Others read the command table directly and hold it against
 * builtinTable, or check isInternalName and isHelpRequest on their own.
 */
#include "Qorsh/help.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Qorsh/builtins.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// A shell in C:\ with no files layer; out holds both output and errors.
struct Fixture : testkit::TestShell {
  Fixture() : TestShell({.cwd = "C:\\", .files = false, .errorsToOutput = true}) {}
};

TEST(HelpTest, OneCommand) {
  // A null want checks the errorlevel alone, so the text for IF is left open.
  const struct {
    const char* args;
    const char* want;
  } cases[] = {
      {" call", "Runs a batch file, or a label, and comes back.\n\n"
                "CALL [drive:][path]filename [batch-parameters] | CALL :label [args]\r\n"},
      {"  For  ", "Runs a command for each file, number or line.\n\n"
                  "FOR [/D | /R [path] | /L | /F [\"options\"]] %variable IN (set) DO command\r\n"},
      {" ver", "Shows Qorsh's version.\n\nVER\r\n"},
      {" if", nullptr},
  };
  for (const auto& c : cases) {
    Fixture f;
    biHelp(f.sh, c.args);
    if (c.want) {
      EXPECT_EQ(f.out->text(), c.want) << c.args;
    }
    EXPECT_EQ(f.sh.errorlevel, 0) << c.args;
  }
}

TEST(HelpTest, Unsupported) {
  for (const char* args : {" foo", " FOO", " dir x"}) {
    Fixture f;
    biHelp(f.sh, args);
    // The key is the whole trimmed argument, so "dir x" is looked up as DIR X and fails; the
    // message shows the key in lower case, which turns FOO into foo.
    std::string key = std::string(args) == " dir x" ? "dir x" : "foo";
    EXPECT_EQ(f.out->text(), "This command is not supported by the help utility.  Try \"" + key +
                                 " /?\".\r\n");
    EXPECT_EQ(f.sh.errorlevel, 1);
  }
}

// The list holds exactly the commands that exist (a handler, or a form the
// parser knows), in byte order, each with its summary.
TEST(HelpTest, ListsExactlyTheCommandsThatExist) {
  Fixture f;
  // Blanks alone trim to an empty key, which takes the listing path.
  biHelp(f.sh, "   ");
  const std::string& text = f.out->text();
  const std::string head = "For more information on a specific command, type HELP command-name\r\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // BREAK has 5 letters, so 10 spaces pad it to 15 columns.
  const std::string first = "BREAK          Accepted for old batch files; does nothing.\r\n";
  EXPECT_EQ(text.substr(head.size(), first.size()), first);
  std::vector<std::string> names;
  for (size_t pos = head.size(); pos < text.size();) {
    size_t end = text.find("\r\n", pos);
    names.push_back(text.substr(pos, text.find(' ', pos) - pos));
    pos = end + 2;
  }
  // FOR and IF exist without an entry in builtinTable, so they are added by hand; the sort makes
  // the comparison check the order as well.
  std::vector<std::string> want = {"FOR", "IF"};
  for (const auto& [name, fn] : builtinTable()) want.push_back(name);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
}

TEST(HelpTest, EveryCommandThatExistsHasItsTexts) {
  for (const Command& c : commandTable()) {
    if (!c.exists()) continue;
    EXPECT_FALSE(c.synopsis.empty()) << c.name;
    EXPECT_FALSE(c.summary.empty()) << c.name;
  }
}

// ASSOC counts as an internal name, as InternalNames below shows, yet has no command that exists,
// so HELP turns it down.
TEST(HelpTest, NamesWithoutACommandAreNotDescribed) {
  Fixture f;
  biHelp(f.sh, " assoc");
  EXPECT_EQ(f.out->text(),
            "This command is not supported by the help utility.  Try \"assoc /?\".\r\n");
  EXPECT_EQ(f.sh.errorlevel, 1);
}

TEST(HelpTest, InternalNames) {
  const std::vector<std::string> want = {
      "ASSOC", "BREAK",  "CALL",  "CD",     "CHDIR",  "CLS",      "COLOR",    "COPY",
      "DATE",  "DEL",    "DIR",   "DPATH",  "ECHO",   "ENDLOCAL", "ERASE",    "EXIT",
      "FOR",   "FTYPE",  "GOTO",  "IF",     "KEYS",   "MD",       "MKDIR",    "MKLINK",
      "MOVE",  "PATH",   "PAUSE", "POPD",   "PROMPT", "PUSHD",    "RD",       "REM",
      "REN",   "RENAME", "RMDIR", "SET",    "SETLOCAL", "SHIFT",  "START",    "TIME",
      "TITLE", "TYPE",   "VER",   "VERIFY", "VOL"};
  std::vector<std::string> got;
  for (const Command& c : commandTable()) {
    if (isInternalName(c.name)) got.push_back(std::string(c.name));
  }
  EXPECT_EQ(got, want);
  // The match is exact, so cd in lower case is no internal name.
  for (const char* name : {"XCOPY", "TREE", "HELP", "", "cd"}) EXPECT_FALSE(isInternalName(name));
}

TEST(HelpTest, HelpRequest) {
  EXPECT_TRUE(isHelpRequest(" /?"));
  EXPECT_TRUE(isHelpRequest("   /?  "));
  EXPECT_FALSE(isHelpRequest(" /? /s"));
  EXPECT_FALSE(isHelpRequest(""));
}

}  // namespace
}  // namespace qorsh
