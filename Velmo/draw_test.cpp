// The editing screen, the mouse and the main loop, on a fake screen.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::ctrl;
using testing::EditorRig;
using testing::FakeScreen;
using testing::key;

// The text of columns [from, to) of a row.
std::string cols(const FakeScreen& s, int row, int from, int to) {
  // Counts screen columns, not characters. Cells holding 0 are skipped, so a wide character
  // appears once although it fills two columns.
  std::string out;
  for (int c = from; c < to; ++c) {
    if (s.cell(c, row).rune) appendUtf8(out, s.cell(c, row).rune);
  }
  return out;
}

TEST(DrawTest, TheEditingScreen) {
  EditorRig rig("hello\n\tx\x01\r\n", {}, 30, 8);
  rig.ed->file.name = "C:\\docs\\notes.txt";
  EXPECT_EQ(rig.drawn(),
            // Help would cover Options: the titles run on past the edge.
            "  File  Edit  Search  Options \n"
            "┌──────── NOTES.TXT ─────────┐\n"
            "│hello                       ↑\n"
            "│        x☺♪                 ■\n"
            "│                            ░\n"
            "│                            ↓\n"
            "└←■░░░░░░░░░░░░░░░░░░░░░░░░░→┘\n"
            " Velmo  <F1=Help> │ 00001:001 \n");
  const FakeScreen& s = *rig.screen;
  EXPECT_EQ(s.cell(2, 2).fg, 7);
  EXPECT_EQ(s.cell(2, 2).bg, 1);
  EXPECT_EQ(s.cell(0, 0).bg, 7) << "menu bar";
  EXPECT_EQ(s.cell(0, 7).bg, 3) << "status line";
  EXPECT_EQ(s.cursorShape, CursorUnderline);
  EXPECT_EQ(std::make_pair(s.cursorX, s.cursorY), std::make_pair(1, 2));
}

TEST(DrawTest, LayoutTitleAndStatus) {
  EditorRig small("", {}, 10, 3);
  // A 10 by 3 screen is laid out as 20 by 6, so the window comes out as 18 by 2.
  EXPECT_EQ(small.ed->winW, 18);
  EXPECT_EQ(small.ed->winH, 2);

  Options ro;
  ro.readOnly = true;
  EditorRig rig("", ro, 100, 20);
  rig.ed->file.name = "/home/ann/draft.md";
  rig.drawn();
  // The title with its blanks is 22 cells, so on 100 columns it starts at (100 - 22) / 2 = 39.
  EXPECT_EQ(cols(*rig.screen, 1, 39, 61), " DRAFT.MD (READ-ONLY) ");

  std::string text(11, '\n');
  text += "abcdefghij";
  EditorRig pos(text, {}, 100, 20);
  // Positions count from 0 and the status line from 1: column 6 of row 11 reads 00012:007.
  pos.at(6, 11);
  pos.ed->over = true;
  pos.drawn();
  EXPECT_EQ(cols(*pos.screen, 19, 90, 99), "00012:007");
  EXPECT_EQ(cols(*pos.screen, 19, 88, 89), "│");
  EXPECT_EQ(cols(*pos.screen, 19, 1, 45), "Velmo  <F1=Help> Press ESC to activate menus");
  EXPECT_EQ(pos.screen->cursorShape, CursorBlock);

  // A message takes the place of the hint, whichever hint the terminal would get; clearing it
  // brings the hint back, now the ALT one.
  pos.screen->shownCaps.altTap = true;
  pos.ed->ui.message = "Saved";
  pos.drawn();
  EXPECT_EQ(cols(*pos.screen, 19, 1, 7), "Saved ");
  pos.ed->ui.message.clear();
  pos.drawn();
  EXPECT_EQ(cols(*pos.screen, 19, 1, 45), "Velmo  <F1=Help> Press ALT to activate menus");
}

// Two wide characters and 14 letters fill the 18 columns exactly. Scrolled by one column, the
// window cuts the first character on the left and the last on the right, and both remaining halves
// must be blank. The literal is split after \x80 because the letters a to f would otherwise be
// read as part of the hex escape.
TEST(DrawTest, WideCharactersAtTheWindowEdges) {
  // 20 columns: an 18-column window.
  EditorRig rig("\xE4\xB8\x80\xE4\xB8\x80" "abcdefghijklmn\xE4\xB8\x80z", {}, 20, 6);
  rig.drawn();
  EXPECT_EQ(cols(*rig.screen, 2, 1, 19), "一一abcdefghijklmn");
  EXPECT_EQ(rig.screen->cell(2, 2).rune, 0u) << "second half";
  rig.ed->left = 1;
  rig.ed->cx = 4;
  rig.drawn();
  EXPECT_EQ(cols(*rig.screen, 2, 1, 19), " 一abcdefghijklmn ") << "both halves cut";
}

// A combining sequence shows in its base's cell and takes no column of its
// own: the cursor steps over it, typing after it goes after the marks, and
// deleting takes the whole sequence.
TEST(DrawTest, CombiningMarksJoinTheirBase) {
  EditorRig rig("e\xCC\x81" "a\xE4\xB8\x80\xCC\x81" "b\n\xCC\x81" "c");
  rig.drawn();
  const FakeScreen& s = *rig.screen;
  EXPECT_EQ(s.cell(1, 2).rune, U'e');
  EXPECT_EQ(s.cell(1, 2).marks[0], U'\u0301');
  EXPECT_EQ(s.cell(2, 2).rune, U'a');
  EXPECT_EQ(s.cell(2, 2).marks[0], 0u);
  EXPECT_EQ(s.cell(3, 2).rune, U'\u4e00');
  EXPECT_EQ(s.cell(3, 2).marks[0], U'\u0301') << "a wide base";
  EXPECT_EQ(s.cell(5, 2).rune, U'b');
  EXPECT_EQ(s.cell(1, 3).rune, U'c') << "a mark with no base before it is not drawn";
  EXPECT_EQ(rig.ed->lineWidth(0), 5);
  rig.at(1, 0).type(U"x");
  EXPECT_EQ(rig.text(), "e\xCC\x81" "xa\xE4\xB8\x80\xCC\x81" "b\n\xCC\x81" "c");
  // Backspace and Delete take a character with its marks.
  rig.press({key(KeyBackspace), key(KeyBackspace)});
  EXPECT_EQ(rig.text(), "a\xE4\xB8\x80\xCC\x81" "b\n\xCC\x81" "c");
  rig.at(1, 0).press({key(KeyDelete)});
  EXPECT_EQ(rig.text(), "ab\n\xCC\x81" "c");
}

TEST(DrawTest, WideCharactersShowUnderAShadow) {
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "中";
  std::string text;
  for (int i = 0; i < 7; ++i) text += (i == 4 ? "x" : "") + wide + "\n";
  EditorRig rig(text, {}, 40, 12);  // text line i on screen row i + 2
  Dialog d;
  d.w = 10;
  d.h = 4;
  rig.ed->draw();
  rig.ed->drawDialog(d);  // at (15, 4): its shadow on columns 25 and 26 of rows 5 to 8
  const FakeScreen& s = *rig.screen;
  Cell shade = styled(rig.ed->ui.theme, SlotShadow, U'中');
  EXPECT_EQ(s.cell(25, 5), shade) << "a wide character under the shadow";
  EXPECT_EQ(s.cell(26, 5).rune, 0u);
  // Row 6 starts with an x: the character on columns 24 and 25 is half
  // under the box, the next one is dimmed whole.
  EXPECT_EQ(s.cell(25, 6).rune, U' ');
  EXPECT_EQ(s.cell(26, 6), shade);
  EXPECT_EQ(s.cell(27, 6).rune, 0u);
  EXPECT_EQ(s.cell(27, 6).bg, shade.bg) << "its second half dimmed too";
  EXPECT_EQ(cols(s, 8, 17, 27), "中中中中中") << "the shadow's bottom row";
}

TEST(DrawTest, ColoursOnEachKindOfTerminal) {
  Theme mono;
  mono.colors = 0;
  EXPECT_EQ(styled(mono, SlotSelected, 'x').attr, AttrReverse);
  EXPECT_EQ(styled(mono, SlotMenuHot, 'x').attr, AttrReverse | AttrBold | AttrUnderline);
  for (int slot = 0; slot < kSlots; ++slot) {
    Cell c = styled(mono, slot, 'x');
    EXPECT_EQ(std::make_tuple(c.fg, c.bg), std::make_tuple(ColorDefault, ColorDefault))
        << "slot " << slot << " in the terminal's own colours";
  }
  Theme eight;
  eight.colors = 8;
  Cell hot = styled(eight, SlotDialogHot, 'x');
  EXPECT_EQ(std::make_tuple(hot.fg, hot.bg, hot.attr), std::make_tuple(7, 7, AttrBold));
  Cell shade = styled(eight, SlotShadow, 'x');
  EXPECT_EQ(std::make_tuple(shade.fg, shade.bg), std::make_tuple(7, 0)) << "gray on black";
  Theme full;
  full.colors = 256;
  Cell h = styled(full, SlotDialogHot, 'x');
  EXPECT_EQ(std::make_tuple(h.fg, h.bg, h.attr), std::make_tuple(15, 7, 0));

  // The options choose the colour count.
  Options noHi;
  noHi.noHi = true;
  EditorRig rig("", noHi);
  EXPECT_EQ(rig.ed->ui.theme.colors, 8);
  Options bw;
  bw.mono = true;
  EditorRig m("ab", bw);
  m.ed->move(1, 0, true);
  m.drawn();
  EXPECT_EQ(m.screen->cell(1, 2).attr, AttrReverse) << "selected";
  EXPECT_EQ(m.screen->cell(2, 2).attr, 0);
}

TEST(DrawTest, ScrollBarThumbs) {
  EditorRig one("x", {}, 40, 12);
  one.drawn();
  // A single line takes the special case in vThumbRow: the thumb rests at row 3, the top of the
  // track.
  EXPECT_EQ(one.screen->cell(39, 3).rune, U'■');
  std::string text;
  for (int i = 0; i < 100; ++i) text += "\n";
  EditorRig many(text, {}, 40, 12);
  // The hundred newlines make row 100 the last one, so the thumb must be at the bottom of its
  // track.
  many.at(0, 100);
  many.ed->show();
  many.drawn();
  EXPECT_EQ(many.screen->cell(39, 3 + 5).rune, U'■') << "rows - 7 = 5 steps";
  many.at(300, 0);
  many.ed->show();
  many.drawn();
  // The cursor column is held to 255, which gives an offset of 35 from column 2: the last cell of
  // the track, 37.
  EXPECT_EQ(many.screen->cell(37, 10).rune, U'■') << "cursor past 255 columns of a short line";
}

// One rig runs through the whole test, so the steps depend on the cursor, selection and scroll
// position left by those before them.
TEST(MouseTest, ClickDragWheelAndScrollBars) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\n";
  EditorRig rig(text, {}, 40, 12);
  rig.press({FakeScreen::mouse(MousePress, 3, 4)});
  // Screen (3, 4) is column 2 of row 2, after taking off the frame column and the two rows above
  // the text.
  EXPECT_EQ(rig.cursor(), std::make_pair(int64_t{2}, int64_t{2}));
  rig.press({FakeScreen::mouse(MouseDrag, 5, 5), FakeScreen::mouse(MouseRelease, 5, 5)});
  // The drag ends on row 3, which is not part of the selection: the row range excludes its end.
  EXPECT_EQ(rig.ed->selection(), "line 2\n") << "a selection across lines takes whole lines";
  rig.press({FakeScreen::mouse(MousePress, 2, 2, ModShift)});
  // The anchor stays on row 2, so extending up to row 0 takes rows 0 and 1.
  EXPECT_EQ(rig.ed->selection(), "line 0\nline 1\n") << "shift+click extends";
  rig.press({FakeScreen::mouse(MouseWheelDown, 5, 5)});
  // One wheel step scrolls three lines and also drops the selection.
  EXPECT_EQ(rig.ed->top, 3);
  EXPECT_FALSE(rig.ed->hasSel());
  rig.press({FakeScreen::mouse(MousePress, 39, 2)});  // the up arrow
  EXPECT_EQ(rig.ed->top, 2);
  rig.press({FakeScreen::mouse(MousePress, 39, 8)});  // below the thumb
  // A click in the track below the thumb moves by a window height: 12 screen rows leave 8 for
  // text, so top goes from 2 to 10.
  EXPECT_EQ(rig.ed->top, 10);
  // Dragging the vertical thumb to the bottom goes to the last line.
  int thumb = rig.ed->vThumbRow();
  // Row 9 holds the down arrow, just past the end of the track, and dragging there still reaches
  // the last line, 60.
  rig.press({FakeScreen::mouse(MousePress, 39, thumb), FakeScreen::mouse(MouseDrag, 39, 9)});
  EXPECT_EQ(rig.ed->cy, 60);
  // A click on the menu bar drops a pending prefix and does nothing else.
  rig.press({ctrl('k'), FakeScreen::mouse(MousePress, 3, 0), runeEvent('1')});
  EXPECT_FALSE(rig.ed->marks[1].set);
  // With the prefix dropped, '1' is ordinary text. The cursor is still in column 1 from the
  // earlier click at x = 2, so the empty last line gets a blank before it.
  EXPECT_EQ(rig.ed->line(60).str(), U" 1");
}

// Typing on a read-only file must leave no trace but the message: text, dirty flag and undo
// history are as before. Moving, selecting and copying still work, and the next keys clear the
// message.
TEST(LoopTest, ReadOnlyTakesBackChangesButCopies) {
  Options ro;
  ro.readOnly = true;
  EditorRig rig("abc", ro);
  rig.press({runeEvent('x')});
  EXPECT_EQ(rig.text(), "abc");
  EXPECT_EQ(rig.ed->ui.message, "File is read-only");
  EXPECT_FALSE(rig.ed->dirty);
  EXPECT_FALSE(rig.ed->canUndo());
  rig.press({key(KeyRight, ModShift), ctrl('c')});
  EXPECT_EQ(rig.ed->clip.joined(), "a");
  EXPECT_EQ(rig.ed->ui.message, "");
  rig.press({ctrl('x')});
  EXPECT_EQ(rig.text(), "abc");
  EXPECT_EQ(rig.ed->clip.joined(), "a") << "the clip is put back too";
}

TEST(LoopTest, RunDrawsHandlesAndEndsAtEndOfInput) {
  EditorRig rig("abc");
  FakeScreen& s = *rig.screen;
  s.events = {runeEvent('x'), FakeScreen::resizeTo(50, 15), runeEvent('y')};
  ASSERT_TRUE(rig.ed->run());
  EXPECT_EQ(rig.text(), "xyabc");
  EXPECT_FALSE(rig.ed->quit) << "the input ended; nobody quit";
  EXPECT_EQ(rig.ed->winW, 48) << "laid out again after the resize";
  // One flush before each of the three events and one before the read that finds the input at its
  // end. The resize therefore costs a redraw as well.
  EXPECT_EQ(s.flushes, 4);

  s.events = {alt('x')};
  // The text was changed above, so Alt+X asks about saving first. The question reads its answer
  // from the same queue, which is why 'n' is queued before run() starts.
  s.events.push_back(runeEvent('n'));  // "Loaded file is not saved. Save it now?" No
  ASSERT_TRUE(rig.ed->run());
  EXPECT_TRUE(rig.ed->quit);

  // A window that shrinks past the cursor scrolls to keep it in view.
  EditorRig wide(std::string(20, '\n') + std::string(70, 'a'), {}, 80, 24);
  wide.at(70, 20).ed->show();
  wide.screen->events = {FakeScreen::resizeTo(50, 12)};
  ASSERT_TRUE(wide.ed->run());
  // On 50 by 12 the window is 48 by 8. The cursor lands in its last column, 48, and its last row,
  // 9: the view scrolled just far enough.
  EXPECT_EQ(wide.screen->cursorX, 48);
  EXPECT_EQ(wide.screen->cursorY, 9);

  EditorRig lost("abc");
  // A failed flush has to end run() with the screen's own error, not as a normal end of input.
  lost.screen->failFlush = true;
  auto st = lost.ed->run();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "terminal lost");
}

}  // namespace
}  // namespace velmo
