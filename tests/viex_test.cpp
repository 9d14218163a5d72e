// The ex commands of VI in a real terminal: substitution with its messages,
// the global command and its undo, refused patterns and nested globals,
// moving, copying and reading lines, the alternate file, and searches that
// wrap around the buffer. Each test ends with the terminal given back as
// it was found.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/vi_e2e.h"

namespace {

using e2e::kStatusRow;
using e2e::TmuxSession;

class ViExE2E : public e2e::ViFixture {
 protected:
  ViExE2E() : ViFixture(Home::State) {}

  // Runs an ex command and waits for the status line it leaves.
  static void ex(TmuxSession& t, const std::string& command, const std::string& status) {
    t.type(":" + command);
    t.keys({"Enter"});
    EXPECT_TRUE(waitStatus(t, status)) << ":" << command << "\n" << t.screen();
  }
  // Rows are read as tmux has them; a frame may still be arriving.
  static bool rowIs(TmuxSession& t, int row, const std::string& text) {
    return t.waitUntil([&] { return t.row(row) == text; });
  }
  static void quitWith(TmuxSession& t, const std::string& command) {
    t.type(":" + command);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_FALSE(t.modes().alternateScreen);
    EXPECT_TRUE(t.modes().cursorVisible);
    EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
  }
};

TEST_F(ViExE2E, SubstituteSwapsWordsAndCountsWhatItDid) {
  dir_.write("s.txt", "hello world\ngood day\nbig cat\nabc\none two three\nnnn\n");
  auto t = startVi("VI s.txt", "\"s.txt\" 6L, 51B");
  ex(*t, "1,3s/\\(\\w\\+\\) \\(\\w\\+\\)/\\2 \\1/", "3 substitutions on 3 lines");
  EXPECT_TRUE(rowIs(*t, 0, "world hello")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 2, "cat big")) << t->screen();
  // The cursor is on the last line changed.
  EXPECT_EQ(t->cursor(), (std::pair<int, int>{0, 2}));
  // The empty match right after "b" does not count.
  ex(*t, "4s/b*/-/g", "");
  EXPECT_TRUE(rowIs(*t, 3, "-a-c")) << t->screen();
  ex(*t, "5s/\\w\\+/\\u&/g", "3 substitutions on 1 line");
  EXPECT_TRUE(rowIs(*t, 4, "One Two Three")) << t->screen();
  // "\n" is no pattern of its own: the letters n stay.
  ex(*t, "%s/\\n//", "E383: Invalid search string: \\n");
  EXPECT_TRUE(rowIs(*t, 5, "nnn")) << t->screen();
  t->type("u");
  EXPECT_TRUE(t->waitUntil([&] { return t->row(4) == "one two three"; })) << t->screen();
  quitWith(*t, "wq");
  EXPECT_EQ(dir_.read("s.txt"), "world hello\nday good\ncat big\n-a-c\none two three\nnnn\n");
}

TEST_F(ViExE2E, GlobalDeletesAndUndoBringsTheLinesBack) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += std::to_string(i) + "\n";
  dir_.write("seq.txt", text);
  auto t = startVi("VI seq.txt", "\"seq.txt\" 20L, 51B");
  ex(*t, "g/1/d", "");
  // 1, 10 to 19 are gone.
  EXPECT_TRUE(rowIs(*t, 0, "2")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 7, "9")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 8, "20")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 9, "~")) << t->screen();
  t->type("u");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(19) == "20"; })) << t->screen();
  EXPECT_TRUE(rowIs(*t, 0, "1")) << t->screen();
  ex(*t, "g/1/g/2/d", "E147: Cannot do :global recursive");
  ex(*t, "g/zzz/d", "Pattern not found: zzz");
  quitWith(*t, "wq");
  EXPECT_EQ(dir_.read("seq.txt"), text);
}

TEST_F(ViExE2E, MoveCopyReadAndTheAlternateFile) {
  dir_.write("a.txt", "one\ntwo\nthree\n");
  dir_.write("b.txt", "bee\n");
  auto t = startVi("VI a.txt", "\"a.txt\" 3L, 14B");
  ex(*t, "m$", "");
  EXPECT_TRUE(rowIs(*t, 0, "two")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 2, "one")) << t->screen();
  ex(*t, "1t.", "");
  EXPECT_TRUE(rowIs(*t, 3, "two")) << t->screen();
  ex(*t, "1,3m2", "E134: Cannot move a range of lines into itself");
  ex(*t, "0r b.txt", "");
  EXPECT_TRUE(rowIs(*t, 0, "bee")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 4, "two")) << t->screen();
  ex(*t, "w", "\"a.txt\" 5L, 22B written");
  ex(*t, "e b.txt", "\"b.txt\" 1L, 4B");
  ex(*t, "e #", "\"a.txt\" 5L, 22B");
  EXPECT_TRUE(rowIs(*t, 0, "bee")) << t->screen();
  quitWith(*t, "q");
  EXPECT_EQ(dir_.read("a.txt"), "bee\ntwo\nthree\none\ntwo\n");
}

TEST_F(ViExE2E, SearchesWrapAroundWithTheirMessages) {
  dir_.write("w.txt", "alpha x\nbeta\ngamma x\ndelta\n");
  auto t = startVi("VI w.txt", "\"w.txt\" 4L, 27B");
  t->type("G/x");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "search hit BOTTOM, continuing at TOP")) << t->screen();
  EXPECT_EQ(t->cursor(), (std::pair<int, int>{6, 0}));
  t->type("N");
  EXPECT_TRUE(waitStatus(*t, "search hit TOP, continuing at BOTTOM")) << t->screen();
  EXPECT_EQ(t->cursor(), (std::pair<int, int>{6, 2}));
  t->type("n");
  EXPECT_TRUE(waitStatus(*t, "search hit BOTTOM, continuing at TOP")) << t->screen();
  t->type("/zzz");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E486: Pattern not found: zzz")) << t->screen();
  t->type("/a\\(");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E383: Invalid search string: a\\(")) << t->screen();
  // An address searches too.
  ex(*t, "/delta/s/$/!/", "");
  EXPECT_TRUE(rowIs(*t, 3, "delta!")) << t->screen();
  quitWith(*t, "q!");
}

TEST_F(ViExE2E, ThePagerShowsPrintedLines) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  dir_.write("p.txt", text);
  auto t = startVi("VI p.txt", "\"p.txt\" 40L, 311B");
  t->type(":%p");
  t->keys({"Enter"});
  ASSERT_TRUE(waitStatus(*t, "-- More --")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 0, "line 1")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 22, "line 23")) << t->screen();
  t->type(" ");
  ASSERT_TRUE(waitStatus(*t, "Press ENTER or type command to continue")) << t->screen();
  EXPECT_TRUE(rowIs(*t, 22, "line 40")) << t->screen();
  // A key other than Enter starts the next command.
  t->type(":5");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(t->cursor().second) == "line 5"; })) << t->screen();
  quitWith(*t, "q");
}

}  // namespace
