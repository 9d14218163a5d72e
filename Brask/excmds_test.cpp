#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

// Every line ends in a line feed, so the loaded text has exactly n lines and no unfinished last
// one.
std::string numbered(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += std::to_string(i) + "\n";
  return t;
}

struct Case {
  const char* keys;     // typed with the cursor on line 3 of "1".."6"
  const char* text;     // the lines afterwards, joined by "|"
  std::int64_t line;    // the cursor line afterwards (1-based)
  const char* message;  // the status message afterwards
};

void runCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // A new editor for each case keeps registers, marks and options such as sw from leaking into
    // the next.
    EditorFixture f;
    f.load(numbered(6));
    f.ed.setCursor({2, 0});
    f.type(c.keys);
    EXPECT_EQ(f.barred(), c.text) << c.keys;
    EXPECT_EQ(f.cursor().line + 1, c.line) << c.keys;
    EXPECT_EQ(f.ed.message(), c.message) << c.keys;
  }
}

TEST(ExLines, DeleteYankAndTheirCounts) {
  runCases({
      {":d<CR>", "1|2|4|5|6", 3, ""},
      {":5,3d<CR>", "1|2|6", 3, "3 fewer lines"},
      {":.,$d<CR>", "1|2", 2, "4 fewer lines"},
      {":.,$d<CR>u", "1|2|3|4|5|6", 3, ""},
      {":%d<CR>", "", 1, "6 fewer lines"},
      {":d a 3<CR>\"ap", "1|2|6|3|4|5", 4, ""},
      {":d x y<CR>", "1|2|3|4|5|6", 3, "E488: Trailing characters: y"},
      {":d 9<CR>", "1|2", 2, "4 fewer lines"},
      {":2,3d 2<CR>", "1|2|5|6", 3, ""},
      {":1,4y<CR>", "1|2|3|4|5|6", 3, "4 lines yanked"},
      {":1,4y<CR>Gp", "1|2|3|4|5|6|1|2|3|4", 7, ""},
      {":0d<CR>", "2|3|4|5|6", 1, ""},
  });
}

// Covers moves in both directions and the borders of a range: "1,3m2" points inside it and is
// refused, while "1,3m3" and "2,3m1" name its edges and leave the text as it was.
TEST(ExLines, CopyAndMove) {
  runCases({
      {":t.<CR>", "1|2|3|3|4|5|6", 4, ""},
      {":1,2t$<CR>", "1|2|3|4|5|6|1|2", 8, ""},
      {":co0<CR>", "3|1|2|3|4|5|6", 1, ""},
      {":m0<CR>", "3|1|2|4|5|6", 1, ""},
      {":m$<CR>", "1|2|4|5|6|3", 6, ""},
      {":1,2m4<CR>", "3|4|1|2|5|6", 4, ""},
      {":5,6m1<CR>", "1|5|6|2|3|4", 3, ""},
      {":1,3m2<CR>", "1|2|3|4|5|6", 3, "E134: Cannot move a range of lines into itself"},
      {":1,3m3<CR>", "1|2|3|4|5|6", 3, ""},
      {":2,3m1<CR>", "1|2|3|4|5|6", 3, ""},
      {":m<CR>", "1|2|3|4|5|6", 3, "E14: Invalid address"},
      {":m 2x<CR>", "1|2|3|4|5|6", 3, "E14: Invalid address"},
      {":t 9<CR>", "1|2|3|4|5|6", 3, "E16: Invalid range"},
      {":m0<CR>u", "1|2|3|4|5|6", 3, ""},
  });
}

TEST(ExLines, JoinShiftAndPrint) {
  runCases({
      {":j<CR>", "1|2|3 4|5|6", 3, ""},
      {":2,4j<CR>", "1|2 3 4|5|6", 2, ""},
      {":j 3<CR>", "1|2|3 4 5|6", 3, ""},
      {":$j<CR>", "1|2|3|4|5|6", 6, ""},
      {":>><CR>", "1|2|\t\t3|4|5|6", 3, ""},
      {":2,3> ><CR>:se sw=2<CR>:3<<CR>", "1|\t\t2|\t      3|4|5|6", 3, ""},
      {":p<CR>", "1|2|3|4|5|6", 3, "3"},
      {":2,4p<CR>", "1|2|3|4|5|6", 4, ""},  // the pager shows the lines
      {":#<CR>", "1|2|3|4|5|6", 3, "     3  3"},
      {":l<CR>", "1|2|3|4|5|6", 3, "3$"},
      {":=<CR>", "1|2|3|4|5|6", 3, "6"},
      {":'a=<CR>", "1|2|3|4|5|6", 3, "E20: Mark not set"},
  });
}

TEST(ExLines, PrintedForm) {
  EditorFixture f;
  // A tab, a control character and DEL take the caret form in the list output, and "$" marks the
  // end of the line.
  f.load("a\tb\x01\x7f\n");
  f.type(":l<CR>");
  EXPECT_EQ(f.ed.message(), "a^Ib^A^?$");
  f.type(":nu<CR>");
  // A tab outside the list form goes to the pager, which closes on the
  // end of the keys.
  EXPECT_EQ(f.ed.message(), "");
}

TEST(ExLines, ReadPutsTheFileAfterTheAddress) {
  struct ReadCase {
    const char* command;
    const char* text;
    std::int64_t line;
    const char* message;
  };
  for (const ReadCase& c : std::initializer_list<ReadCase>{
           {":r in<CR>", "1|x|y|2|3", 2, ""},
           {":0r in<CR>", "x|y|1|2|3", 1, ""},
           {":$r in<CR>", "1|2|3|x|y", 4, ""},
           {":r empty<CR>", "1|2|3", 1, ""},
           {":r none<CR>", "1|2|3", 1, "E484: Can't open file none"},
           {":r<CR>", "1|2|3", 1, "E32: No file name"},
       }) {
    EditorFixture f;
    f.files.files["in"] = "x\ny\n";
    f.files.files["empty"] = "";
    f.load("1\n2\n3\n");
    f.type(c.command);
    EXPECT_EQ(f.barred(), c.text) << c.command;
    EXPECT_EQ(f.cursor().line + 1, c.line) << c.command;
    EXPECT_EQ(f.ed.message(), c.message) << c.command;
  }
}

TEST(ExLines, MovedLinesKeepTheirMarks) {
  EditorFixture f;
  f.load(numbered(6));
  f.type("2Gma5Gmb:1,2m$<CR>'a");
  EXPECT_EQ(f.cursor().line, 5);
  f.type("'b");
  EXPECT_EQ(f.cursor().line, 2);
}

TEST(ExLines, PagerShowsPagesAndStopsOnQ) {
  EditorFixture f;  // 10 rows: pages of 9 lines
  f.load(numbered(30));
  f.screen.keepFrames = true;
  f.type(":%p<CR> q");
  // One frame for each key asked for: ":", "%", "p", Enter, then the
  // pager's.
  ASSERT_GE(f.screen.frames.size(), 7u);
  const auto& first = f.screen.frames[4];
  EXPECT_EQ(first[0], "1");
  EXPECT_EQ(first[8], "9");
  EXPECT_EQ(first[9], "-- More --");
  const auto& second = f.screen.frames[5];
  EXPECT_EQ(second[0], "10");
  EXPECT_EQ(second[9], "-- More --");
  // q stopped it: the next frame is the editor's own, with the cursor on
  // the last line printed.
  EXPECT_EQ(f.screen.frames[6][0], "22");
  EXPECT_EQ(f.screen.frames[6][8], "30");
  EXPECT_EQ(f.screen.frames[6][9], "");
  EXPECT_EQ(f.ed.message(), "");

  EditorFixture g;
  g.load(numbered(6));
  g.screen.keepFrames = true;
  g.type(":2,3p<CR>:5<CR>");
  // Two lines above the bottom row, over the text.
  ASSERT_GE(g.screen.frames.size(), 7u);
  EXPECT_EQ(g.screen.frames[6][6], "~");
  EXPECT_EQ(g.screen.frames[6][7], "2");
  EXPECT_EQ(g.screen.frames[6][8], "3");
  EXPECT_EQ(g.screen.frames[6][9], "Press ENTER or type command to continue");
  // The key after the last page starts the next command.
  EXPECT_EQ(g.cursor().line, 4);
}

TEST(ExLines, PrintedLinesWrapAndAResizeLaysThePageOut) {
  EditorFixture f;  // 40 x 10
  f.load(std::string(100, 'a') + "\nb\n");
  f.screen.keepFrames = true;
  f.type(":p<CR> ");
  // A line wider than the screen goes to the pager, on three rows.
  ASSERT_GE(f.screen.frames.size(), 4u);
  const auto& shown = f.screen.frames[3];
  EXPECT_EQ(shown[6], std::string(40, 'a'));
  EXPECT_EQ(shown[7], std::string(40, 'a'));
  EXPECT_EQ(shown[8], std::string(20, 'a'));
  EXPECT_EQ(shown[9], "Press ENTER or type command to continue");

  EditorFixture g;
  g.load(std::string(30, 'x') + "\n" + numbered(20));
  g.screen.keepFrames = true;
  g.screen.type(":%nu<CR>");
  g.screen.resizeWhenRead(20, 6);
  g.type("q");
  // Pages of 9 rows at 40 columns, then of 5 rows at 20 from the same
  // line: the first line's number and text take two rows there.
  ASSERT_GE(g.screen.frames.size(), 7u);
  EXPECT_EQ(g.screen.frames[5][0], "     1  " + std::string(30, 'x'));
  EXPECT_EQ(g.screen.frames[5][9], "-- More --");
  const auto& narrow = g.screen.frames[6];
  ASSERT_EQ(narrow.size(), 6u);
  EXPECT_EQ(narrow[0], "     1  xxxxxxxxxxxx");
  EXPECT_EQ(narrow[1], std::string(18, 'x'));
  EXPECT_EQ(narrow[2], "     2  1");
  EXPECT_EQ(narrow[5], "-- More --");
}

// Printed lines are joined with one blank. The second line's number brings five blanks of padding,
// which makes six between the two in the expected message.
TEST(ExLines, CommandsGivenFromOutsideJoinTheirOutput) {
  EditorFixture f;
  f.load(numbered(3));
  ASSERT_TRUE(f.ed.exCommand("%p"));
  EXPECT_EQ(f.ed.message(), "1 2 3");
  ASSERT_TRUE(f.ed.exCommand("g/[13]/#"));
  EXPECT_EQ(f.ed.message(), "     1  1      3  3");
  auto s = f.ed.exCommand("g/1/g/1/d");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "E147: Cannot do :global recursive");
}

}  // namespace
}  // namespace brask
