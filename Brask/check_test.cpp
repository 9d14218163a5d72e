// ":check", ":cnext" and ":cprevious" over a checker that gives fixed
// findings.
#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

// A checker that keeps what it was given and finds what it was told to.
struct FakeChecker {
  std::vector<CheckFinding> findings;
  std::vector<std::pair<std::string, std::string>> calls;  // name and text

  Checker hook() {
    return [this](const std::string& name, std::string_view text) {
      calls.emplace_back(name, std::string(text));
      return findings;
    };
  }
};

const std::vector<CheckFinding> kThree = {
    {2, 6, "unknown-label", "GOTO names the label :nowhere"},
    {4, 1, "set-blank", "SET makes a variable named \"x \""},
    {4, 99, "odd", "past the line's end"},
};

constexpr const char* kText = "@echo off\ngoto nowhere\necho a\nset x = 1\n";

TEST(Check, ListsTheFindingsOfTheTextAsItIs) {
  EditorFixture f;
  FakeChecker check{kThree, {}};
  f.ed.setChecker(check.hook());
  f.files.files["run.bat"] = kText;
  ASSERT_TRUE(f.ed.open("run.bat"));
  f.screen.keepFrames = true;
  // An unwritten change is part of what is checked, with the line ends of
  // the file's format.
  f.type("Orem new<Esc>:set ff=dos<CR>:check<CR> ");
  ASSERT_EQ(check.calls.size(), 1u);
  EXPECT_EQ(check.calls[0].first, "run.bat");
  EXPECT_EQ(check.calls[0].second, "rem new\r\n@echo off\r\ngoto nowhere\r\necho a\r\nset x = 1\r\n");
  // The frame the pager showed: three findings (two of them wrapped)
  // above its prompt.
  bool shown = false;
  for (const auto& rows : f.screen.frames) {
    if (rows[9] != "Press ENTER or type command to continue") continue;
    shown = true;
    EXPECT_EQ(rows[4], "2:6: GOTO names the label :nowhere [unkn");
    EXPECT_EQ(rows[5], "own-label]");
    EXPECT_EQ(rows[6], "4:1: SET makes a variable named \"x \" [se");
    EXPECT_EQ(rows[7], "t-blank]");
    EXPECT_EQ(rows[8], "4:99: past the line's end [odd]");
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(f.ed.message(), "");
  EXPECT_TRUE(f.ed.modified());
}

TEST(Check, NextAndPreviousGoFromFindingToFinding) {
  struct Step {
    const char* keys;
    std::int64_t line, col;  // 1-based line, 0-based column afterwards
    const char* message;
  };
  EditorFixture f;
  FakeChecker check{kThree, {}};
  f.ed.setChecker(check.hook());
  f.load(kText);
  for (const Step& s : std::initializer_list<Step>{
           {":cn<CR>", 1, 0, "E42: No Errors"},
           {":cp<CR>", 1, 0, "E42: No Errors"},
           {":check<CR> ", 1, 0, ""},
           {":cp<CR>", 1, 0, "E553: No more items"},
           {":cn<CR>", 2, 5, "(1 of 3) 2:6: GOTO names the label :nowhere [unknown-label]"},
           {":cnext<CR>", 4, 0, "(2 of 3) 4:1: SET makes a variable named \"x \" [set-blank]"},
           // A column past the line's end stops on its last character.
           {":cn<CR>", 4, 8, "(3 of 3) 4:99: past the line's end [odd]"},
           {":cn<CR>", 4, 8, "E553: No more items"},
           {"``", 4, 0, ""},
           {":cprevious<CR>", 4, 0, "(2 of 3) 4:1: SET makes a variable named \"x \" [set-blank]"},
           // The findings keep to their lines as lines come and go: two
           // above them; the first one's line deleted, it is on its old
           // line number ("b").
           {"ggOa<CR>b<Esc>:cp<CR>", 4, 5, "(1 of 3) 4:6: GOTO names the label :nowhere [unknown-label]"},
           {":cn<CR>", 6, 0, "(2 of 3) 6:1: SET makes a variable named \"x \" [set-blank]"},
           {":4d<CR>:cp<CR>", 2, 0, "(1 of 3) 2:6: GOTO names the label :nowhere [unknown-label]"},
           {":cn 2<CR>", 2, 0, "E488: Trailing characters: 2"},
       }) {
    f.type(s.keys);
    EXPECT_EQ(f.cursor().line + 1, s.line) << s.keys;
    EXPECT_EQ(f.cursor().col, s.col) << s.keys;
    EXPECT_EQ(f.ed.message(), s.message) << s.keys;
  }
}

TEST(Check, NothingFoundNoCheckerAndANewFile) {
  {
    EditorFixture f;
    FakeChecker check;
    f.ed.setChecker(check.hook());
    f.load(kText);
    f.type(":check<CR>");
    EXPECT_EQ(f.ed.message(), "No findings");
    EXPECT_FALSE(f.ed.messageIsError());
    EXPECT_EQ(check.calls.at(0).first, "");
    f.type(":cn<CR>");
    EXPECT_EQ(f.ed.message(), "E42: No Errors");
    f.type(":check now<CR>");
    EXPECT_EQ(f.ed.message(), "E488: Trailing characters: now");
    EXPECT_EQ(check.calls.size(), 1u);
  }
  {
    EditorFixture f;
    f.load(kText);
    f.type(":check<CR>");
    EXPECT_EQ(f.ed.message(), "E319: Sorry, the command is not available in this version");
    EXPECT_TRUE(f.ed.messageIsError());
  }
  {
    // The findings were of the other file.
    EditorFixture f;
    FakeChecker check{kThree, {}};
    f.ed.setChecker(check.hook());
    f.files.files["other.txt"] = "x\n";
    f.load(kText);
    f.type(":check<CR> :e other.txt<CR>:cn<CR>");
    EXPECT_EQ(f.ed.fileName(), "other.txt");
    EXPECT_EQ(f.ed.message(), "E42: No Errors");
  }
}

}  // namespace
}  // namespace brask
