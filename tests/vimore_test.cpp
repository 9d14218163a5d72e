// VI's visual mode, macros, incremental search and the history of its
// prompts in a real terminal: the editor runs in tmux on files in a
// scratch directory and is driven by keys as a user would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/vi_e2e.h"

namespace {

using e2e::TmuxSession;
using e2e::Cursor;
using e2e::kStatusRow;

// The tests type keys and then wait for a status line, a cursor position or a piece of text before
// they compare anything, since the screen in tmux lags behind the keys.
class ViMoreE2E : public e2e::ViFixture {
 protected:
  ViMoreE2E() : ViFixture(Home::State) {}

  // The screen with its attributes as tmux's capture-pane -e gives them,
  // without the colour resets tmux adds after each reset of attributes.
  static std::string styled(TmuxSession& t) {
    std::string all = t.styledScreen();
    // Each of the two sequences is five bytes long, which is the 5 given to erase; a sequence of
    // another length needs its own count. "\x1b[0m\x1b[39m" becomes "\x1b[0m".
    for (const char* reset : {"\x1b[39m", "\x1b[49m"})
      for (size_t at; (at = all.find(reset)) != std::string::npos;) all.erase(at, 5);
    return all;
  }
  // One row of it.
  static std::string styledRow(TmuxSession& t, int row) {
    // Rows count from 0: for row 2 the loop steps past two newlines. A screen with fewer rows
    // gives an empty string.
    std::string all = styled(t);
    size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) {
      at = all.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    // On a last row without a newline the length comes out huge, and substr cuts it at the end of
    // the text.
    return all.substr(at, all.find('\n', at) - at);
  }
};

TEST_F(ViMoreE2E, AVisualBlockIsDrawnReversedAndAnOperatorTakesIt) {
  dir_.write("v.txt", "abcdef\nghijkl\nmnopqr\n");
  auto t = startVi("VI v.txt", "\"v.txt\" 3L, 21B");
  t->type("l");
  t->keys({"C-v"});
  t->type("jll");
  ASSERT_TRUE(waitStatus(*t, "-- VISUAL BLOCK --")) << t->screen();
  // From column 1 the keys go one row down and two columns right, so the block is columns 1 to 3
  // of rows 0 and 1.
  ASSERT_TRUE(waitCursor(*t, {3, 1}));
  EXPECT_EQ(styledRow(*t, 0), "a\x1b[7mbcd\x1b[0mef");
  EXPECT_EQ(styledRow(*t, 1), "g\x1b[7mhij\x1b[0mkl");
  EXPECT_EQ(styledRow(*t, 2), "mnopqr");
  t->type("d");
  ASSERT_TRUE(t->waitFor("aef\ngkl\nmnopqr")) << t->screen();
  EXPECT_EQ(t->row(kStatusRow), "");
  // A line selection, reselected with gv after Esc, shifted by >.
  t->type("Vj");
  ASSERT_TRUE(waitStatus(*t, "-- VISUAL LINE --")) << t->screen();
  t->keys({"Escape"});
  // Visual mode must be seen to end before gv, or the test would not show that the selection was
  // taken up again.
  ASSERT_TRUE(waitStatus(*t, ""));
  t->type("gv>");
  ASSERT_TRUE(t->waitFor("        aef\n        gkl\nmnopqr")) << t->screen();
  t->type("u");
  // The shifted screen cannot satisfy this early, because there eight spaces stand between the
  // newline and "gkl". The undo takes back the shift and leaves the block deletion.
  ASSERT_TRUE(t->waitFor("aef\ngkl\nmnopqr")) << t->screen();
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("v.txt"), "aef\ngkl\nmnopqr\n");
}

TEST_F(ViMoreE2E, AMacroIsRecordedShownAndPlayed) {
  dir_.write("m.txt", "x = 1\nx = 1\nx = 1\nx = 1\n");
  auto t = startVi("VI m.txt", "\"m.txt\" 4L, 24B");
  t->type("qa");
  ASSERT_TRUE(waitStatus(*t, "recording @a")) << t->screen();
  t->type("$");
  t->keys({"C-a"});
  t->type("j0q");
  ASSERT_TRUE(waitStatus(*t, "")) << t->screen();
  t->type("2@a");
  ASSERT_TRUE(t->waitFor("x = 2\nx = 2\nx = 2\nx = 1")) << t->screen();
  t->type("@@");
  ASSERT_TRUE(t->waitFor("x = 2\nx = 2\nx = 2\nx = 2")) << t->screen();
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("m.txt"), "x = 2\nx = 2\nx = 2\nx = 2\n");
}

TEST_F(ViMoreE2E, IncrementalSearchShowsTheMatchAndEscGoesBack) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + (i == 45 ? " target" : "") + "\n";
  dir_.write("s.txt", text);
  auto t = startVi("VI s.txt", "\"s.txt\" 60L, " + std::to_string(text.size()) + "B");
  t->type(":set is hls");
  t->keys({"Enter"});
  t->type("/targ");
  // The view moves to the match while the pattern is typed.
  ASSERT_TRUE(t->waitFor("line 45 target")) << t->screen();
  ASSERT_TRUE(waitStatus(*t, "/targ"));
  std::string all = styled(*t);
  // The four letters typed so far are reversed; "et" is not.
  EXPECT_NE(all.find("line 45 \x1b[7mtarg\x1b[0met"), std::string::npos) << all;
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor("line 1\n")) << t->screen();
  EXPECT_EQ(t->cursor(), (Cursor{0, 0}));
  t->type("/target");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(t->cursor().second) == "line 45 target"; })) << t->screen();
  EXPECT_EQ(t->cursor().first, 8);
  // hlsearch marks the match; :noh takes the mark away.
  ASSERT_TRUE(t->waitUntil([&] { return t->styledScreen().find("\x1b[1m\x1b[4mtarget") != std::string::npos ||
                                        t->styledScreen().find("\x1b[1;4mtarget") != std::string::npos; }))
      << t->styledScreen();
  t->type(":noh");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitUntil([&] { return t->styledScreen().find("\x1b[") == std::string::npos; }))
      << t->styledScreen();
  quitWith(*t, ":q");
}

TEST_F(ViMoreE2E, ThePromptsKeepTheirLinesAcrossSessions) {
  dir_.write("h.txt", "alpha\nbeta\ngamma\n");
  {
    auto t = startVi("VI h.txt", "\"h.txt\" 3L, 17B");
    t->type("/gam");
    t->keys({"Enter"});
    ASSERT_TRUE(waitCursor(*t, {0, 2})) << t->screen();
    t->type(":s/a/A/g");
    t->keys({"Enter"});
    ASSERT_TRUE(t->waitFor("gAmmA")) << t->screen();
    // The substitution is given up, so the next session finds the file at its 17 bytes; the
    // command still goes into the history.
    quitWith(*t, ":q!");
  }
  auto t = startVi("VI h.txt", "\"h.txt\" 3L, 17B");
  // ":" and Up: the newest line first ("q!"), then by the prefix typed.
  t->type(":");
  t->keys({"Up"});
  ASSERT_TRUE(waitStatus(*t, ":q!")) << t->screen();
  t->keys({"C-u"});
  // With "s" typed, Up passes over the newer "q!", and Down returns to the bare prefix.
  t->type("s");
  t->keys({"Up"});
  ASSERT_TRUE(waitStatus(*t, ":s/a/A/g")) << t->screen();
  t->keys({"Down"});
  ASSERT_TRUE(waitStatus(*t, ":s")) << t->screen();
  t->keys({"Escape"});
  t->type("/");
  t->keys({"Up"});
  ASSERT_TRUE(waitStatus(*t, "/gam")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(waitCursor(*t, {0, 2})) << t->screen();
  quitWith(*t, ":q");
  // One "gam" from each session: a repeated search is written again.
  EXPECT_EQ(state_.read("qorsh/vi_searches"), "gam\ngam\n");
  // With QORSH_HISTORY=off no history file is read or written.
  t = startVi("VI h.txt", "\"h.txt\" 3L, 17B", {"QORSH_HISTORY=off"});
  t->type(":");
  t->keys({"Up"});
  t->type("x");
  // A recalled line would stand before the "x", so ":x" alone shows that Up found nothing.
  ASSERT_TRUE(waitStatus(*t, ":x")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitExit()) << t->screen();
  // The "q" is from the second session. Neither the ":s" left with Esc nor the "x" of the last
  // session is there.
  EXPECT_EQ(state_.read("qorsh/vi_commands"), "s/a/A/g\nq!\nq\n");
}

TEST_F(ViMoreE2E, SeveralFilesAreEditedInTurnEachWithItsUndo) {
  dir_.write("a.txt", "alpha\n");
  dir_.write("b.txt", "beta\n");
  auto t = startVi("VI a.txt b.txt", "2 files to edit");
  // Deleting the "a" leaves "lpha" and its newline, the 5 bytes of the message. Once written, the
  // buffer can be left with ":n".
  t->type("x:w");
  t->keys({"Enter"});
  ASSERT_TRUE(waitStatus(*t, "\"a.txt\" 1L, 5B written")) << t->screen();
  t->type(":n");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("beta")) << t->screen();
  t->type("x");
  t->keys({"C-^"});
  ASSERT_TRUE(waitStatus(*t, "E37: No write since last change (add ! to override)")) << t->screen();
  t->type(":w");
  t->keys({"Enter"});
  t->keys({"C-^"});
  ASSERT_TRUE(t->waitFor("lpha")) << t->screen();
  // The undo of the buffer left and taken again.
  t->type("u");
  ASSERT_TRUE(t->waitFor("alpha")) << t->screen();
  // The undo made a.txt differ from its file again, so this has to write it: on disk it goes from
  // "lpha" back to "alpha".
  t->type(":wqa");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(dir_.read("a.txt"), "alpha\n");
  EXPECT_EQ(dir_.read("b.txt"), "eta\n");
}

TEST_F(ViMoreE2E, ADoubleClickSelectsAWordAndATripleClickTheLine) {
  dir_.write("c.txt", "first second third\nnext\n");
  auto t = startVi("VI c.txt", "\"c.txt\" 2L, 24B");
  // Column 8 is inside "second", which covers columns 6 to 11; the cursor ends on the last of
  // them.
  t->clicks(8, 0, 2);
  ASSERT_TRUE(waitStatus(*t, "-- VISUAL --")) << t->screen();
  ASSERT_TRUE(waitCursor(*t, {11, 0}));
  EXPECT_EQ(styledRow(*t, 0), "first \x1b[7msecond\x1b[0m third");
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitUntil([&] { return styledRow(*t, 0) == "first second third"; })) << t->screen();
  t->clicks(8, 0, 3);
  ASSERT_TRUE(waitStatus(*t, "-- VISUAL LINE --")) << t->screen();
  // No reset is expected, because styledRow cuts the text at the newline and the reversal is not
  // ended before it.
  EXPECT_EQ(styledRow(*t, 0), "\x1b[7mfirst second third");
  // The selection is visual mode's: an operator takes it.
  t->type("d");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "next"; })) << t->screen();
  quitWith(*t, ":q!");
}

}  // namespace
