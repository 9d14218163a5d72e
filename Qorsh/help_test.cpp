#include "Qorsh/help.h"

#include <gtest/gtest.h>

#include "Qorsh/builtins.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// A shell in C:\ with no files layer; out holds both output and errors.
struct Fixture : testkit::TestShell {
  Fixture() : TestShell({.cwd = "C:\\", .files = false, .errorsToOutput = true}) {}
};

TEST(HelpTest, OneCommand) {
  const struct {
    const char* args;
    const char* want;
  } cases[] = {
      {" dir", "Lists a folder's files and folders.\n\nDIR [drive:][path][filename] "
               "[/A[[:]D|-D]] [/B] [/O[[:]N|S|D|G|-N|-S|-D]] [/S]\r\n"},
      {"  For  ", "Runs a command for each file, number or line.\n\n"
                  "FOR [/D | /R [path] | /L | /F [\"options\"]] %variable IN (set) DO command\r\n"},
      {" edit", "Edits a file in Velmo.\n\nEDIT [/B] [/NOHI] [filename]\r\n"},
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
    std::string key = std::string(args) == " dir x" ? "dir x" : "foo";
    EXPECT_EQ(f.out->text(), "This command is not supported by the help utility.  Try \"" + key +
                                 " /?\".\r\n");
    EXPECT_EQ(f.sh.errorlevel, 1);
  }
}

TEST(HelpTest, List) {
  Fixture f;
  biHelp(f.sh, "   ");
  const std::string& text = f.out->text();
  const std::string head = "For more information on a specific command, type HELP command-name\r\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  const std::string first = "BREAK          Accepted for old batch files; does nothing.\r\n";
  EXPECT_EQ(text.substr(head.size(), first.size()), first);
  std::vector<std::string> names;
  for (size_t pos = head.size(); pos < text.size();) {
    size_t end = text.find("\r\n", pos);
    names.push_back(text.substr(pos, text.find(' ', pos) - pos));
    pos = end + 2;
  }
  const std::vector<std::string> want = {
      "BREAK", "CALL",  "CD",    "CHDIR",    "CLS",      "CMD",    "COLOR", "COPY",
      "DATE",  "DEL",   "DIR",   "ECHO",     "EDIT",     "ENDLOCAL", "ERASE", "EXIT",
      "FIND",  "FINDSTR", "FOR", "GOTO",     "HELP",     "IF",     "MD",    "MKDIR",
      "MORE",  "MOVE",  "PATH",  "PAUSE",    "POPD",     "PROMPT", "PUSHD", "RD",
      "REM",   "REN",   "RENAME", "RMDIR",   "SET",      "SETLOCAL", "SHIFT", "SORT",
      "START", "TIME",  "TITLE", "TREE",     "TYPE",     "VER",    "VERIFY", "VI",
      "VIEW",  "VOL",   "WHERE", "XCOPY"};
  EXPECT_EQ(names, want);
}

TEST(HelpTest, TablesCoverEveryBuiltin) {
  EXPECT_EQ(synopsisTable().size(), 52u);
  EXPECT_EQ(summaryTable().size(), 52u);
  for (const auto& [name, fn] : builtinTable()) EXPECT_TRUE(synopsisTable().count(name)) << name;
}

TEST(HelpTest, HelpRequest) {
  EXPECT_TRUE(isHelpRequest(" /?"));
  EXPECT_TRUE(isHelpRequest("   /?  "));
  EXPECT_FALSE(isHelpRequest(" /? /s"));
  EXPECT_FALSE(isHelpRequest(""));
}

}  // namespace
}  // namespace qorsh
