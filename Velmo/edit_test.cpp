// Motions, selections and editing operations.
#include <gtest/gtest.h>

#include <functional>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::EditorRig;
using testing::ctrl;
using testing::key;

// One row: a text, the cursor's start, an action, and the text and cursor it must leave. cx and cy
// are a column and a line, both from 0, and a column is a screen cell, not a byte or a character.
struct Case {
  const char* what;
  const char* text;
  int64_t cx, cy;
  std::function<void(Editor&)> act;
  const char* want;
  int64_t wantX, wantY;
};

// Each row gets its own rig, so overwrite mode, the clip or a selection set by one row can't reach
// the next. The checks are EXPECTs that print what, so a failing row names itself and the later
// rows still run.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EditorRig rig(c.text);
    rig.at(c.cx, c.cy);
    c.act(*rig.ed);
    EXPECT_EQ(rig.text(), c.want) << c.what;
    EXPECT_EQ(rig.cursor(), std::make_pair(c.wantX, c.wantY)) << c.what;
  }
}

// The expected columns follow from cell widths. In "a\tb" the tab fills columns 1 to 7 and b
// stands at 8, so a vertical move that wants column 5 lands on 1, the tab's start. The wide
// character after x covers columns 1 and 2, so coming up at column 2 gives 1. A combining mark
// takes no column: in the accented "cafes ok" the second word starts at 6.
TEST(EditTest, Motions) {
  // Turns a const method that only computes a position into an action that goes there without
  // selecting. The inner lambda copies f, because it is called after moveTo has returned.
  auto moveTo = [](std::pair<int64_t, int64_t> (Editor::*f)() const) {
    return [f](Editor& e) {
      auto [c, r] = (e.*f)();
      e.move(c, r, false);
    };
  };
  runCases({
      {"right over a tab", "a\tb", 1, 0, [](Editor& e) { e.move(e.rightCol(), e.cy, false); },
       "a\tb", 8, 0},
      {"left out of a tab's end", "a\tb", 8, 0, [](Editor& e) { e.move(e.leftCol(), e.cy, false); },
       "a\tb", 1, 0},
      {"down with want 5 lands on the tab", "abcdefg\na\tb", 5, 0,
       [](Editor& e) { e.vertical(1, false); }, "abcdefg\na\tb", 1, 1},
      {"wide character is never split", "x\xE4\xB8\x80y\nabcd", 2, 1,
       [](Editor& e) { e.vertical(-1, false); }, "x\xE4\xB8\x80y\nabcd", 1, 0},
      {"right past the end is virtual space", "ab", 2, 0,
       [](Editor& e) { e.move(e.rightCol(), e.cy, false); }, "ab", 3, 0},
      {"word left within a line", "foo bar.baz", 11, 0, moveTo(&Editor::wordLeft), "foo bar.baz",
       8, 0},
      {"word left from a line start reaches the last word above", "one two\nthree", 0, 1,
       moveTo(&Editor::wordLeft), "one two\nthree", 4, 0},
      {"word left at the top", "  x", 1, 0, moveTo(&Editor::wordLeft), "  x", 0, 0},
      {"word right skips blank lines and punctuation", "foo\n\n  ..bar", 0, 0,
       moveTo(&Editor::wordRight), "foo\n\n  ..bar", 4, 2},
      {"word right at the end of the text", "foo bar", 4, 0, moveTo(&Editor::wordRight),
       "foo bar", 7, 0},
      {"underscore and digits make words", "a_1 b", 0, 0, moveTo(&Editor::wordRight), "a_1 b", 4,
       0},
      {"a combining mark belongs to its letter's word", "cafe\xCC\x81s ok", 0, 0,
       moveTo(&Editor::wordRight), "cafe\xCC\x81s ok", 6, 0},
      {"right steps over a letter with its mark", "e\xCC\x81x", 0, 0,
       [](Editor& e) { e.move(e.rightCol(), e.cy, false); }, "e\xCC\x81x", 1, 0},
      {"first non-blank", "  \tx", 0, 0,
       [](Editor& e) { e.move(e.firstNonBlank(e.cy), e.cy, false); }, "  \tx", 8, 0},
  });
}

// The enter rows show that the new line's indent is the smaller of the line's leading spaces and
// the split column. Splitting "    abc" at 6 indents by 4. Splitting it at 2 adds 2 spaces to the
// 2 left over, so abc keeps its column. In " \tabc" only the one space before the tab counts, and
// "bc" is indented by 1.
TEST(EditTest, Editing) {
  runCases({
      {"typing in virtual space pads", "", 10, 0, [](Editor& e) { e.typeRune('x'); },
       "          x", 11, 0},
      {"overwrite replaces", "abc", 1, 0,
       [](Editor& e) {
         e.over = true;
         e.typeRune('X');
       },
       "aXc", 2, 0},
      {"overwrite at the end appends", "ab", 2, 0,
       [](Editor& e) {
         // At the line's end there is no character to replace, so overwrite mode has to add one.
         e.over = true;
         e.typeRune('c');
       },
       "abc", 3, 0},
      {"backspace beyond the end only moves", "abc", 5, 0, [](Editor& e) { e.backspace(); },
       "abc", 4, 0},
      {"backspace removes the character before", "abc", 2, 0, [](Editor& e) { e.backspace(); },
       "ac", 1, 0},
      {"backspace after a tab goes to its start", "a\tb", 8, 0, [](Editor& e) { e.backspace(); },
       "ab", 1, 0},
      {"backspace at a line start joins", "ab\ncd", 0, 1, [](Editor& e) { e.backspace(); },
       "abcd", 2, 0},
      {"backspace at the very start does nothing", "ab", 0, 0, [](Editor& e) { e.backspace(); },
       "ab", 0, 0},
      {"enter keeps the indent", "    abc", 6, 0, [](Editor& e) { e.enter(); }, "    ab\n    c",
       4, 1},
      {"enter indents no more than the split", "    abc", 2, 0, [](Editor& e) { e.enter(); },
       "  \n    abc", 2, 1},
      {"a tab ends the indent", " \tabc", 9, 0, [](Editor& e) { e.enter(); }, " \ta\n bc", 1,
       1},
      {"split here keeps the cursor", "abcd", 2, 0, [](Editor& e) { e.splitHere(); }, "ab\ncd",
       2, 0},
      {"delete under the cursor", "abc", 1, 0, [](Editor& e) { e.del(); }, "ac", 1, 0},
      {"delete beyond the end pads and joins", "ab\ncd", 5, 0, [](Editor& e) { e.del(); },
       "ab   cd", 5, 0},
      {"delete on the last line's end does nothing", "ab", 2, 0, [](Editor& e) { e.del(); }, "ab",
       2, 0},
      {"cut line", "a\nb\nc", 1, 1, [](Editor& e) { e.cutLine(); }, "a\nc", 0, 1},
      {"cut the last line", "a\nb", 1, 1, [](Editor& e) { e.cutLine(); }, "a", 0, 0},
      {"cut the only line empties it", "abc", 1, 0, [](Editor& e) { e.cutLine(); }, "", 0, 0},
      {"cut to end", "abcd", 1, 0, [](Editor& e) { e.cutToEnd(); }, "a", 1, 0},
      {"delete word rest on a word", "foo  bar", 0, 0, [](Editor& e) { e.deleteWordRest(); },
       "bar", 0, 0},
      {"delete word rest on a space", "foo  bar", 3, 0, [](Editor& e) { e.deleteWordRest(); },
       "foobar", 3, 0},
      {"tab inserts spaces to the stop", "abc", 3, 0, [](Editor& e) { e.tab(); }, "abc     ", 8,
       0},
      {"tab in overwrite mode only moves", "abc", 3, 0,
       [](Editor& e) {
         // The same key that pads with spaces in insert mode must leave the text as it is here and
         // only go from column 3 to the stop at 8.
         e.over = true;
         e.tab();
       },
       "abc", 8, 0},
      {"shift+tab removes leading spaces", "  x", 2, 0, [](Editor& e) { e.indent(-1); }, "x", 0,
       0},
      {"indent leaves empty lines alone", "a\n\nb", 0, 0,
       [](Editor& e) {
         e.move(0, 2, true);
         e.indent(1);
       },
       "        a\n\nb", 0, 2},
      {"ctrl+enter goes to the next line start", "ab\ncd", 2, 0,
       [](Editor& e) { e.nextLineStart(); }, "ab\ncd", 0, 1},
  });
}

// A selection within one line holds characters, while the ones here that cross lines hold whole
// lines. clipLine records which kind was cut, and paste depends on it: lines go in above the
// cursor line, characters at the cursor.
TEST(EditTest, SelectionsCutCopyAndPaste) {
  // In the bracketed paste row, CR LF and a lone CR both become one line end, the escape and the
  // C1 control U+0085 are dropped, and the tab stays. The last line is then "3", a tab to column
  // 8, "[x" and the old b, which leaves the cursor at 10.
  runCases({
      {"shift+down twice then cut takes the lines passed", "l0\nl1\nl2\nl3\nl4", 0, 2,
       [](Editor& e) {
         e.vertical(1, true);
         e.vertical(1, true);
         e.cut();
         EXPECT_TRUE(e.clipLine);
         EXPECT_EQ(e.clip.joined(), "l2\nl3\n");
       },
       "l0\nl1\nl4", 0, 2},
      {"select all then cut empties the text", "a\nb\nc", 0, 0,
       [](Editor& e) {
         // The text has no line end after c, but the clip gets one, since it holds three whole
         // lines.
         e.selectAll();
         e.cut();
         EXPECT_EQ(e.clip.joined(), "a\nb\nc\n");
       },
       "", 0, 0},
      {"a character selection", "hello world", 2, 0,
       [](Editor& e) {
         // The end column is not part of the selection: 2 to 7 takes the five characters in
         // columns 2 to 6. The cut leaves "heorld", 6 wide, so the paste at its end finishes at
         // 11.
         e.move(7, 0, true);
         EXPECT_EQ(e.selection(), "llo w");
         e.cut();
         e.move(e.lineWidth(0), 0, false);
         e.paste();
       },
       "heorldllo w", 11, 0},
      {"pasted lines go before the cursor line", "a\nb", 1, 1,
       [](Editor& e) {
         e.cutLine();
         e.move(0, 0, false);
         e.paste();
       },
       "b\na", 0, 1},
      {"pasted text with line ends", "x\ny", 1, 0,
       [](Editor& e) {
         // The clip is filled by hand, so its flag must be set too. As characters, "1" joins the x
         // before the cursor and the cursor ends after "3".
         e.clip = LineList::fromUtf8("1\n2\n3");
         e.clipLine = false;
         e.paste();
       },
       "x1\n2\n3\ny", 1, 2},
      {"typing replaces the selection", "abcd", 1, 0,
       [](Editor& e) {
         e.move(3, 0, true);
         e.typeRune('X');
       },
       "aXd", 2, 0},
      {"an anchor on the cursor is no selection", "abcd", 1, 0,
       [](Editor& e) {
         // The first move sets the anchor at 1 and the second comes back to it. Backspace must
         // then act as if nothing were selected and remove the a before the cursor.
         e.move(2, 0, true);
         e.move(1, 0, true);
         EXPECT_FALSE(e.hasSel());
         e.backspace();
       },
       "bcd", 0, 0},
      {"select all lapses when an end moves", "ab\ncd", 0, 0,
       [](Editor& e) {
         e.selectAll();
         EXPECT_TRUE(e.allSel());
         e.move(1, 1, true);
         EXPECT_FALSE(e.allSel());
         e.del();
       },
       "cd", 0, 0},
      {"a bracketed paste is cleaned and inserted as characters", "ab", 1, 0,
       [](Editor& e) { e.insertPaste("1\r\n2\r3\t\x1b[x\xc2\x85"); }, "a1\n2\n3\t[xb", 10, 2},
  });
}

TEST(EditTest, ScrollingAndPaging) {
  std::string text;
  // Every line ends in "\n", so the text has 101 lines, and the last, number 100, is empty.
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  EditorRig rig(text);  // a 40 x 12 screen: 8 text rows
  Editor& e = *rig.ed;
  // An ASSERT, because the numbers below are worked out for 8 rows and would mean nothing with
  // another height.
  ASSERT_EQ(e.winH, 8);
  e.page(1, false);
  EXPECT_EQ(e.top, 8);
  EXPECT_EQ(e.cy, 8);
  e.scroll(3);
  EXPECT_EQ(e.top, 11);
  EXPECT_EQ(e.cy, 11) << "the cursor line is pulled into the window";
  rig.at(0, 15);
  e.scroll(-1);
  EXPECT_EQ(e.cy, 15) << "a cursor still in the window stays on its line";
  e.move(e.lineWidth(100), 100, false);
  EXPECT_EQ(e.top, 100 - 8 + 1);
  e.scrollSide(1);
  EXPECT_EQ(e.left, 38);
  EXPECT_EQ(e.cx, 38);
}

TEST(EditTest, BookmarksAreNotMovedByEdits) {
  EditorRig rig("a\nb\nc");
  Editor& e = *rig.ed;
  rig.at(1, 2);
  e.setMark(2);
  rig.at(0, 0);
  e.cutLine();
  e.cutLine();
  e.gotoMark(2);
  EXPECT_EQ(rig.cursor(), std::make_pair(int64_t{1}, int64_t{0}));
}

// The mark and the typed letter give setText something to clear. It splits at "\n" only:
// "one\r\ntwo\n" gives "one\r", "two" and an empty third line, with the carriage return kept as a
// character.
TEST(EditTest, SetTextResetsTheEditor) {
  EditorRig rig("abc");
  rig.at(2, 0);
  rig.ed->setMark(0);
  rig.type(U"x");
  rig.ed->setText("one\r\ntwo\n");
  EXPECT_EQ(rig.ed->buf.size(), 3u);
  EXPECT_EQ(rig.ed->line(0).str(), U"one\r");
  EXPECT_FALSE(rig.ed->dirty);
  EXPECT_FALSE(rig.ed->marks[0].set);
  EXPECT_FALSE(rig.ed->canUndo());
}

// An upward selection's anchor on lines that a change removed, then
// commands that read the anchor's line (Display keeps the cursor and the
// anchor on their characters when the tab stops change).
TEST(EditTest, AChangeLeavesCursorAndAnchorOnLinesThatExist) {
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "line\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<Event> keys;
  };
  const Case cases[] = {
      {"Enter, Shift+PgUp, a letter", "", {key(KeyEnter), key(KeyPgUp, ModShift), runeEvent('d')}},
      {"Ctrl+Shift+Home over 3000 lines, a letter", many,
       {key(KeyHome, ModCtrl | ModShift), runeEvent('d')}},
      {"Shift+Up, Cut", "a\nb\nc", {key(KeyDown), key(KeyDown), key(KeyUp, ModShift), ctrl('x')}},
      {"Shift+Up over lines, Undo of the lines typed", "",
       {key(KeyEnter), key(KeyEnter), key(KeyUp, ModShift), key(KeyUp, ModShift), ctrl('z')}},
      {"Shift+Up, Paste over it", "a\nb\nc\nd",
       {key(KeyEnd, ModCtrl), key(KeyHome, ModCtrl | ModShift), ctrl('c'), ctrl('v')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig(c.text);
    // Starts near the end, so that Ctrl+Shift+Home selects almost the whole text and the letter
    // typed over it leaves the old anchor line, 2999, far beyond the last one.
    if (c.text == many) rig.at(0, 2999);
    for (const Event& ev : c.keys) rig.press({ev});
    Editor& e = *rig.ed;
    // The cursor, the anchor and the window's top are three separate line numbers, and each has to
    // be brought back into the text.
    EXPECT_LE(e.cy, e.lastLine());
    EXPECT_LE(e.ay, e.lastLine());
    EXPECT_LE(e.top, e.lastLine());
    // Options > Display, OK.
    rig.queue({key(KeyEnter)});
    e.displayDialog();
    rig.drawn();
  }
}

TEST(ClipboardTest, CleanClipboard) {
  struct Case {
    std::string in, want;
  };
  // Line ends become "\n", and controls other than tab, the C1 range and U+FFFD are dropped. The
  // last two rows test the limit of 1048576 bytes: a two-byte letter that starts at the last
  // allowed byte is left out whole, not cut in half.
  const Case cases[] = {
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"tab\there\x01\x7f", "tab\there"},
      {"c1\xc2\x80\xc2\x9f and \xef\xbf\xbd gone", "c1 and  gone"},
      {std::string(1 << 20, 'x') + "y", std::string(1 << 20, 'x')},
      {std::string((1 << 20) - 1, 'x') + "\xc3\xa9", std::string((1 << 20) - 1, 'x')},
  };
  // Only the start of the input is printed, since two rows are about a megabyte long.
  for (const Case& c : cases) EXPECT_EQ(cleanClipboard(c.in), c.want) << c.in.substr(0, 20);
}

// A system clipboard that keeps what it is given.
class FakeClipboard : public Clipboard {
 public:
  std::string text;
  // While set, get and set both fail and text keeps its value.
  bool fail = false;
  harbex::Result<std::string> get() override {
    if (fail) return harbex::makeError("no clipboard");
    return text;
  }
  harbex::Status set(std::string_view t) override {
    if (fail) return harbex::makeError("no clipboard");
    text = t;
    return {};
  }
};

TEST(ClipboardTest, SystemClipboardExchange) {
  auto board = std::make_shared<FakeClipboard>();
  Options opts;
  // The test and the editor share this object, so the test can read what was copied and play
  // another program by changing text.
  opts.clipboard = board;
  EditorRig rig("one\ntwo", opts);
  rig.press({key(KeyDown, ModShift), ctrl('c')});
  EXPECT_EQ(board->text, "one\n");
  // Text copied in another program is pasted as characters.
  board->text = "x\r\ny";
  // The board no longer holds what the editor put there, so the text goes in at the cursor,
  // between the t and the "wo", with its CR LF turned into one line end.
  rig.at(1, 1).press({ctrl('v')});
  EXPECT_EQ(rig.text(), "one\ntx\nywo");
  // The clip's own text keeps its line flag.
  board->text = "one\n";
  rig.at(0, 0).press({ctrl('v')});
  EXPECT_EQ(rig.text(), "one\none\ntx\nywo");
  // A failure is told once.
  board->fail = true;
  rig.press({ctrl('v')});
  EXPECT_EQ(rig.ed->ui.message, "The computer's clipboard can't be used: no clipboard");
  rig.press({ctrl('v')});
  EXPECT_EQ(rig.ed->ui.message, "");
}

// The same keys run with and without a terminal that takes copies. Each copy or cut must send its
// text once, in order, and a paste must send nothing.
TEST(ClipboardTest, CutAndCopyReachTheTerminalsClipboardWhereItTakesOne) {
  for (bool takes : {false, true}) {
    EditorRig rig("one two\nthree");
    rig.screen->shownCaps.clipboard = takes;
    // Shift+End stops before the line end, so "one two" is sent without one.
    rig.press({key(KeyEnd, ModShift), ctrl('c')});          // copy a line's characters
    rig.press({key(KeyHome), key(KeyDown, ModShift), ctrl('x')});  // cut a whole line
    // The cut before this left "three", so Shift+Right selects its t.
    rig.press({key(KeyRight, ModShift), ctrl('x'), ctrl('v')});      // cut, and paste: no copy
    const std::vector<std::string> want = {"one two", "one two\n", "t"};
    EXPECT_EQ(rig.screen->copied, takes ? want : std::vector<std::string>{}) << takes;
  }
}

}  // namespace
}  // namespace velmo
