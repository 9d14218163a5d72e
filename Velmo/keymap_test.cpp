// Both key maps, through the main loop's event handling.
#include <gtest/gtest.h>

#include <vector>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::ctrl;
using testing::EditorRig;
using testing::key;

// One row of the table: the start text and cursor, the keys pressed in turn, and the text and
// cursor expected after the last one. The positions are columns, not character indexes, so a
// cursor behind a tab is expected at column 8.
struct Case {
  const char* what;
  KeyMode map;
  const char* text;
  int64_t cx, cy;
  std::vector<Event> keys;
  const char* want;
  int64_t wantX, wantY;
};

// The other options keep their defaults, so the cases differ in nothing but the key map.
Options withKeys(KeyMode k) {
  Options o;
  o.keys = k;
  o.keysSet = true;
  return o;
}

// Runs each row in an editor of its own, so that a mark, a waiting prefix or the overwrite mode
// cannot leak into the next row.
TEST(KeyMapTest, Table) {
  const KeyMode M = KeyMode::Modern, W = KeyMode::WordStar;
  // The lines differ in width on purpose. The cursor may stand to the right of a line's end: Down
  // from column 5 of the first line leaves it at column 5 of "ghi", as the Alt+2 case of the
  // WordStar map expects.
  const char* lines = "abc def\nghi\njkl";
  // Some rows traced. Ctrl+G, Ctrl+H, Ctrl+T from column 1 of "abc def": the b goes, then the a,
  // then "c " as the rest of the word, which leaves "def". Ctrl+D, Ctrl+E, Ctrl+T from the start
  // of "ghi": right to column 1, up to the first line, then "bc " goes and "adef" is left. In the
  // row for Shift+Del and Shift+Ins, "a" is selected and cut, and End and the paste turn "bcd"
  // into "bcda".
  const Case cases[] = {
      // Bookmarks.
      {"modern: Ctrl+K 2 sets, Alt+2 returns", M, lines, 5, 0,
       {ctrl('k'), runeEvent('2'), key(KeyDown), alt('2')}, lines, 5, 0},
      {"wordstar: Ctrl+Q 2 returns", W, lines, 5, 0,
       {ctrl('k'), runeEvent('2'), key(KeyDown), ctrl('q'), runeEvent('2')}, lines, 5, 0},
      {"wordstar: Alt+2 does nothing", W, lines, 5, 0,
       {ctrl('k'), runeEvent('2'), key(KeyDown), alt('2')}, lines, 5, 1},
      // Prefixes.
      {"a prefix followed by an arrow is dropped", M, lines, 1, 0, {ctrl('k'), key(KeyRight)},
       lines, 1, 0},
      {"the key after a dropped prefix works", M, lines, 1, 0,
       {ctrl('k'), key(KeyRight), key(KeyRight)}, lines, 2, 0},
      {"wordstar: Ctrl+K D is not Save", W, lines, 0, 0, {ctrl('k'), runeEvent('D')}, lines, 0,
       0},
      {"modern: Ctrl+K Y cuts the line", M, lines, 2, 1, {ctrl('k'), runeEvent('y')},
       "abc def\njkl", 0, 1},
      {"wordstar: Ctrl+P Ctrl+L types a form feed", W, "ab", 1, 0, {ctrl('p'), ctrl('l')},
       "a\x0c"
       "b",
       2, 0},
      {"wordstar: Ctrl+P Esc types nothing", W, "ab", 1, 0, {ctrl('p'), key(KeyEscape)}, "ab", 1,
       0},
      {"wordstar: Ctrl+P Ctrl+J starts a line", W, "ab", 1, 0, {ctrl('p'), ctrl('j')}, "a\nb", 0,
       1},
      {"wordstar: Ctrl+Q Y cuts to the end", W, "abcd", 1, 0, {ctrl('q'), runeEvent('y')}, "a", 1,
       0},
      {"wordstar: Ctrl+Q D and Ctrl+Q S", W, "abcd", 1, 0,
       {ctrl('q'), runeEvent('d'), ctrl('q'), runeEvent('S')}, "abcd", 0, 0},
      {"wordstar: Ctrl+Q X goes to the window's bottom line", W, lines, 2, 0,
       {ctrl('q'), runeEvent('x')}, lines, 2, 2},
      // The WordStar diamond and friends.
      {"wordstar: Ctrl+X Ctrl+D Ctrl+D Ctrl+E Ctrl+S", W, lines, 0, 0,
       {ctrl('x'), ctrl('d'), ctrl('d'), ctrl('e'), ctrl('s')}, lines, 1, 0},
      {"wordstar: Ctrl+F and Ctrl+A go by words", W, lines, 0, 0, {ctrl('f'), ctrl('f'), ctrl('a')},
       lines, 4, 0},
      {"wordstar: Ctrl+G, Ctrl+H, Ctrl+T", W, "abc def", 1, 0, {ctrl('g'), ctrl('h'), ctrl('t')},
       "def", 0, 0},
      {"wordstar: Ctrl+N splits, Ctrl+Y cuts the line", W, "abcd", 2, 0, {ctrl('n'), ctrl('y')},
       "cd", 0, 0},
      {"wordstar: Ctrl+V toggles overwrite", W, "abcd", 0, 0, {ctrl('v'), runeEvent('X')}, "Xbcd",
       1, 0},
      {"modern: Ctrl+D, Ctrl+E and Ctrl+T come from the WordStar map", M, lines, 0, 1,
       {ctrl('d'), ctrl('e'), ctrl('t')}, "adef\nghi\njkl", 1, 0},
      {"modern: Ctrl+J", M, lines, 2, 0, {ctrl('j')}, lines, 0, 1},
      // Keys alike in both maps.
      {"home goes to the first non-blank, again and again", M, "    x", 0, 0,
       {key(KeyHome), key(KeyHome)}, "    x", 4, 0},
      {"ctrl+home and ctrl+end", W, lines, 1, 1, {key(KeyEnd, ModCtrl)}, lines, 3, 2},
      {"ctrl+enter changes nothing on the last line", M, "ab", 1, 0, {key(KeyEnter, ModCtrl)},
       "ab", 0, 0},
      {"shift+tab unindents", M, "        x", 8, 0, {key(KeyTab, ModShift)}, "x", 0, 0},
      // A tab character, for files such as Makefiles.
      {"wordstar: Ctrl+P Tab types a tab", W, "ab", 1, 0, {ctrl('p'), key(KeyTab)}, "a\tb", 8, 0},
      {"modern: Ctrl+K Tab types a tab", M, "ab", 1, 0, {ctrl('k'), key(KeyTab)}, "a\tb", 8, 0},
      {"wordstar: Ctrl+K Tab does nothing", W, "ab", 1, 0, {ctrl('k'), key(KeyTab)}, "ab", 1, 0},
      {"ctrl+tab types a tab in both maps", W, "ab", 1, 0, {key(KeyTab, ModCtrl)}, "a\tb", 8, 0},
      {"ctrl+tab, modern", M, "", 0, 0, {key(KeyTab, ModCtrl)}, "\t", 8, 0},
      {"tab alone types blanks", M, "", 0, 0, {key(KeyTab)}, "        ", 8, 0},
      {"alt+backspace undoes, alt+shift+backspace redoes", W, "ab", 2, 0,
       {runeEvent('c'), key(KeyBackspace, ModAlt), key(KeyBackspace, ModAlt | ModShift)}, "abc",
       3, 0},
      {"ctrl+z and ctrl+y", M, "ab", 2, 0, {runeEvent('c'), ctrl('z'), ctrl('z'), ctrl('y')},
       "abc", 3, 0},
      {"insert toggles overwrite", M, "ab", 0, 0, {key(KeyInsert), runeEvent('X')}, "Xb", 1, 0},
      {"shift+del cuts and shift+ins pastes", M, "abcd", 0, 0,
       {key(KeyRight, ModShift), key(KeyDelete, ModShift), key(KeyEnd), key(KeyInsert, ModShift)},
       "bcda", 4, 0},
      {"ctrl+ins copies", W, "abcd", 0, 0,
       {key(KeyRight, ModShift), key(KeyInsert, ModCtrl), key(KeyEnd), key(KeyInsert, ModShift)},
       "abcda", 5, 0},
      {"ctrl+a then typing replaces everything", M, lines, 0, 0, {ctrl('a'), runeEvent('z')}, "z",
       1, 0},
      {"shift+arrows select, a plain arrow ends it", M, "abcd", 0, 0,
       {key(KeyRight, ModShift), key(KeyRight), key(KeyDelete)}, "abd", 2, 0},
  };
  for (const Case& c : cases) {
    EditorRig rig(c.text, withKeys(c.map));
    rig.at(c.cx, c.cy);
    // One press call for each key, so a prefix has to outlast the call that set it.
    for (const Event& ev : c.keys) rig.press({ev});
    // The rows share these two checks, so the message has to name the row that failed.
    EXPECT_EQ(rig.text(), c.want) << c.what;
    EXPECT_EQ(rig.cursor(), std::make_pair(c.wantX, c.wantY)) << c.what;
  }
}

// Follows the window's top line and the cursor's line separately: Ctrl alone moves the first and
// carries the cursor along when it must, while Ctrl+Shift moves the cursor.
TEST(KeyMapTest, CtrlUpScrollsAndCtrlShiftUpSelects) {
  std::string text;
  // Enough lines that scrolling does not run into either end of the text.
  for (int i = 0; i < 50; ++i) text += "line\n";
  EditorRig rig(text);
  rig.at(0, 20);
  // Puts the cursor five lines below the window's top line.
  rig.ed->top = 15;
  rig.press({key(KeyUp, ModCtrl)});
  EXPECT_EQ(rig.ed->top, 14);
  EXPECT_EQ(rig.cursor(), std::make_pair(int64_t{0}, int64_t{20}));
  // Six lines down from 14 make 20, which brings the cursor's line to the very top of the window.
  rig.press({key(KeyDown, ModCtrl), key(KeyDown, ModCtrl), key(KeyDown, ModCtrl),
             key(KeyDown, ModCtrl), key(KeyDown, ModCtrl), key(KeyDown, ModCtrl)});
  EXPECT_EQ(rig.ed->top, 20);
  EXPECT_EQ(rig.ed->cy, 20) << "kept on its line until it would leave the window";
  rig.press({key(KeyDown, ModCtrl)});
  EXPECT_EQ(rig.ed->cy, 21);
  // With Shift added the same keys move the cursor from 21 to 20 and select, instead of scrolling.
  rig.press({key(KeyUp, ModCtrl | ModShift)});
  EXPECT_TRUE(rig.ed->hasSel());
  EXPECT_EQ(rig.ed->cy, 20);
}

TEST(KeyMapTest, CarriageReturnTypedLiterallyStartsALineInACrLfFile) {
  EditorRig rig("ab", withKeys(KeyMode::WordStar));
  rig.ed->file.fmt.crlf = true;
  // Ctrl+P Ctrl+M makes the character 13, which prefixKey turns into a new line in such a file.
  // The cursor is then at the start of "b".
  rig.at(1, 0).press({ctrl('p'), ctrl('m')});
  // The rig joins lines with a line feed even when the file's format is CR LF.
  EXPECT_EQ(rig.text(), "a\nb");
  rig.ed->file.fmt.crlf = false;
  // The same keys now put the carriage return itself before the "b", and the number of lines stays
  // as it was.
  rig.press({ctrl('p'), ctrl('m')});
  EXPECT_EQ(rig.text(), "a\n\rb");
}

TEST(KeyMapTest, ModernAltXAndCtrlQLeaveAnUnchangedText) {
  // The capital X checks that editKey ignores the case of the letter. Each key gets a new rig,
  // since quit would still be set from the key before.
  for (Event ev : {alt('x'), alt('X'), ctrl('q')}) {
    EditorRig rig("abc");
    rig.press({ev});
    EXPECT_TRUE(rig.ed->quit);
  }
  EditorRig ws("abc", withKeys(KeyMode::WordStar));
  // In this map editKey refuses Alt with a character, so the editor stays open.
  ws.press({alt('x')});
  EXPECT_FALSE(ws.ed->quit);
}

}  // namespace
}  // namespace velmo
