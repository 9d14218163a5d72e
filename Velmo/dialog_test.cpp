// The dialog engine: text fields, lists, focus, hot letters and the mouse.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::EditorRig;
using testing::FakeScreen;
using testing::key;

// The text of columns [from, to) of a row.
std::string cols(const FakeScreen& s, int row, int from, int to) {
  // A cell whose rune is 0 adds nothing, so a wide character, which covers two cells, comes out
  // once in the result.
  std::string out;
  for (int c = from; c < to; ++c) {
    if (s.cell(c, row).rune) appendUtf8(out, s.cell(c, row).rune);
  }
  return out;
}

// selAll is how the field starts; the test expects the selection gone after the keys of every
// case. cur is the wanted character index, and a maxLen of 0 sets no limit.
struct TextCase {
  const char* what;
  const char* text;
  bool selAll;
  int maxLen;
  std::vector<Event> keys;
  const char* want;
  int cur;
};

TEST(TextKeyTest, EditsTheField) {
  const TextCase cases[] = {
      {"typing replaces a selected text", "old", true, 0, {runeEvent('n')}, "n", 1},
      {"Left keeps it and ends the selection", "old", true, 0, {key(KeyLeft), runeEvent('x')},
       "olxd", 3},
      {"Backspace empties a selected text", "old", true, 0, {key(KeyBackspace)}, "", 0},
      {"Del empties a selected text", "old", true, 0, {key(KeyDelete)}, "", 0},
      {"Backspace before the cursor", "abc", false, 0, {key(KeyLeft), key(KeyBackspace)}, "ac",
       1},
      {"Del at the cursor", "abc", false, 0, {key(KeyHome), key(KeyDelete)}, "bc", 0},
      {"Backspace at the start does nothing", "abc", false, 0, {key(KeyHome), key(KeyBackspace)},
       "abc", 0},
      {"a full field takes no more", "abcde", false, 5, {runeEvent('f')}, "abcde", 5},
      {"a full selected field is replaced", "abcde", true, 5, {runeEvent('f')}, "f", 1},
      {"a longer proposal is cut to the field", "abcdefg", true, 5, {key(KeyEnd)}, "abcde", 5},
      {"Right stops at the end", "ab", false, 0, {key(KeyHome), key(KeyRight), key(KeyRight),
       key(KeyRight), runeEvent('!')}, "ab!", 3},
      {"Ctrl keys are not typed", "ab", false, 0, {runeEvent('x', ModCtrl)}, "ab", 2},
      {"other keys leave the selection", "ab", true, 0, {key(KeyF5), runeEvent('z')}, "z", 1},
  };
  for (const TextCase& c : cases) {
    Item it;
    it.kind = ItemKind::TextField;
    it.w = 10;
    it.maxLen = c.maxLen;
    // The cursor starts at the end of the text, which the wanted results rely on: in "abc", Left
    // goes to 2 and Backspace then takes the b, leaving "ac" with the cursor at 1.
    setField(it, c.text, c.selAll);
    for (const Event& ev : c.keys) textKey(it, ev);
    EXPECT_EQ(it.textUtf8(), c.want) << c.what;
    EXPECT_EQ(it.cur, c.cur) << c.what;
    EXPECT_FALSE(it.selAll) << c.what;
  }
}

TEST(TextKeyTest, TheWindowFollowsTheCursor) {
  Item it;
  it.kind = ItemKind::TextField;
  it.w = 4;
  setField(it, "abcdefgh", false);
  EXPECT_EQ(it.off, 5);  // cursor at 8 is the last cell shown
  textKey(it, key(KeyHome));
  EXPECT_EQ(it.off, 0);
  // From 0 the window shows characters 0 to 3. The fourth Right puts the cursor at 4, one cell
  // past it, so the window moves on by one.
  for (int k = 0; k < 4; ++k) textKey(it, key(KeyRight));
  EXPECT_EQ(it.off, 1);
}

TEST(TextKeyTest, WideCharactersTakeTwoCells) {
  EditorRig rig("", {}, 80, 25);
  Dialog d;
  d.title = "Find";
  d.w = 40;
  d.h = 8;
  Item& f = d.addField("what", 2, 1, 6, 20, "");
  for (char32_t c : std::u32string(U"中文字")) textKey(f, runeEvent(c));
  auto [dx, dy] = dialogOrigin(d, 80, 25);
  // The field's first cell is dx + 3: its x of 2, plus one. Three wide characters fill all six
  // cells and leave none for the cursor, so the first scrolls out and the other two put the cursor
  // four cells in.
  EXPECT_EQ(std::get<0>(rig.ed->dialogCursor(d)), dx + 3 + 6 - 2) << "the last character scrolled in";
  EXPECT_EQ(f.off, 1);
  textKey(f, key(KeyHome));
  EXPECT_EQ(std::get<0>(rig.ed->dialogCursor(d)), dx + 3);
  textKey(f, key(KeyRight));
  textKey(f, key(KeyRight));
  EXPECT_EQ(std::get<0>(rig.ed->dialogCursor(d)), dx + 3 + 4) << "after two wide characters";
  // A click on the second cell of a wide character is on that character.
  rig.ed->dialogMouse(d, FakeScreen::mouse(MousePress, dx + 3 + 3, dy + 2));
  // Home brought the window back to the first character, so cells 0 and 1 are character 0, and
  // cell 3 is the right half of character 1.
  EXPECT_EQ(f.cur, 1);
  // Three wide characters and an x do not fit six cells: the x is not drawn
  // into the frame, the last wide one shows only where it fits.
  setField(f, "中文字x", false);
  textKey(f, key(KeyHome));
  rig.ed->draw();
  rig.ed->drawDialog(d);
  // Seven columns are read: the six cells of the field and the frame at dx + 9. An x drawn too far
  // would stand in the frame's place.
  EXPECT_EQ(cols(*rig.screen, dy + 2, dx + 3, dx + 10), "中文字│");
}

TEST(TextKeyTest, APasteGoesIntoTheField) {
  struct Case {
    const char* what;
    const char* text;
    bool selAll;
    int maxLen;
    const char* paste;
    const char* want;
  };
  const Case cases[] = {
      {"at the cursor", "ac", false, 0, "b", "acb"},
      {"replacing a selected text", "old", true, 0, "new", "new"},
      {"the first line only", "", true, 0, "one\ntwo", "one"},
      {"cut at the field's length", "ab", false, 5, "cdefgh", "abcde"},
      {"a full field takes nothing", "abcde", false, 5, "x", "abcde"},
  };
  for (const Case& c : cases) {
    Item it;
    it.kind = ItemKind::TextField;
    it.w = 10;
    it.maxLen = c.maxLen;
    setField(it, c.text, c.selAll);
    textPaste(it, c.paste);
    EXPECT_EQ(it.textUtf8(), c.want) << c.what;
    // Each paste here goes in at the end of the text or replaces all of it, so the cursor must end
    // up behind the last character.
    EXPECT_EQ(it.cur, static_cast<int>(it.text.size())) << c.what;
  }
  // Through the dialog, cleaned as any pasted text.
  EditorRig rig("", {}, 80, 25);
  Dialog d;
  d.w = 40;
  d.h = 8;
  d.addField("what", 2, 1, 20, 127, "x");
  addButtons(d, {"OK"});
  Event paste = key(KeyPaste);
  // The escape character must vanish, and the line break must end the paste before "more". The old
  // "x" goes as well, because runDialog selects the field that starts with the focus.
  paste.text = "te\x1bst\r\nmore";
  rig.screen->events = {paste, key(KeyEnter)};
  ASSERT_TRUE(rig.ed->runDialog(d));
  EXPECT_EQ(d.find("what")->textUtf8(), "test");
}

TEST(DialogDrawTest, ANarrowScreenCutsTheDialogAtItsEdge) {
  EditorRig rig("", {}, 20, 12);
  Dialog d;
  d.title = "Replace";
  d.w = 64;
  d.h = 10;
  d.addField("what", 14, 1, 46, 127, "abc");
  addButtons(d, {"OK", "Cancel"});
  rig.ed->draw();
  // drawDialog and dialogCursor go by the width set here, so this comes first. The dialog is cut
  // from 64 to 20 columns, which leaves the field 20 - 3 - 14 = 3 cells.
  rig.ed->fitFields(d);
  rig.ed->drawDialog(d);
  auto [dx, dy] = dialogOrigin(d, 20, 12);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(rig.screen->cell(19, dy).rune, U'┐') << rig.screen->screenText();
  EXPECT_EQ(rig.screen->cell(19, dy + 1).rune, U'│');
  // With "abc" in three cells the window starts at character 1, so the cursor is at column 15 + 2
  // = 17, inside the frame at 19.
  EXPECT_LT(std::get<0>(rig.ed->dialogCursor(d)), 19);
}

// h is the number of rows the list shows at once, and wantTop the first row shown after the key.
// In a list of 5 rows, End on 20 rows picks 19 and so must show 15 to 19.
struct ListCase {
  const char* what;
  std::vector<std::string> rows;
  int h;
  int pick;
  Event ev;
  int wantPick;
  int wantTop;
};

TEST(ListKeyTest, MovesTheHighlight) {
  const std::vector<std::string> abc = {"apple", "Banana", "cherry"};
  const std::vector<std::string> bees = {"bee", "ant", "Bat", "cow", "bird"};
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("row" + std::to_string(i));
  const ListCase cases[] = {
      {"PgDn past the end is the last row", abc, 10, 0, key(KeyPgDn), 2, 0},
      {"a letter finds the next row after the pick", bees, 3, 0, runeEvent('b'), 2, 0},
      {"without regard to case", bees, 3, 2, runeEvent('B'), 4, 2},
      {"wrapping to the top", bees, 3, 4, runeEvent('b'), 0, 0},
      {"a letter no row starts with", bees, 3, 1, runeEvent('z'), 1, 0},
      {"Up at the top stays", abc, 2, 0, key(KeyUp), 0, 0},
      {"Down scrolls", many, 5, 4, key(KeyDown), 5, 1},
      {"End", many, 5, 0, key(KeyEnd), 19, 15},
      {"PgUp", many, 5, 19, key(KeyPgUp), 14, 14},
      {"Home", many, 5, 19, key(KeyHome), 0, 0},
  };
  for (const ListCase& c : cases) {
    Dialog d;
    Item& it = d.addList("l", 0, 0, 10, c.h, c.rows, c.pick);
    int picks = 0;
    // Set after addList, so that the count covers just the key under test: one call when the
    // highlight moved, none when it stayed.
    it.onPick = [&](Item&) { ++picks; };
    int before = it.pick;
    listKey(it, c.ev);
    EXPECT_EQ(it.pick, c.wantPick) << c.what;
    EXPECT_EQ(it.ltop, c.wantTop) << c.what;
    EXPECT_EQ(picks, it.pick != before ? 1 : 0) << c.what;
  }
  Item empty;
  empty.kind = ItemKind::ListBox;
  // An empty list has no row to move to; the highlight must stay at 0 instead of going to -1 or 1.
  listKey(empty, key(KeyDown));
  EXPECT_EQ(empty.pick, 0);
}

// A dialog with a field, a check box, an option group, a list and buttons.
Dialog sample() {
  Dialog d;
  d.title = "Sample";
  d.w = 50;
  d.h = 16;
  // The order of these calls is the focus order, and the tests use the indices: 1 is the field, 2
  // the check box, 3 the option group, 5 the list. The labels at 0 and 4 cannot take the focus and
  // pass their hot letters on.
  d.addLabel(1, 1, "&Name:");
  d.addField("name", 10, 1, 20, 0, "start");
  d.addCheck("check", 2, 4, "&Check", false);
  d.addOptions("opt", 2, 6, {"&One", "&Two"}, 0);
  d.addLabel(24, 4, "&List");
  d.addList("list", 24, 5, 10, 4, {"alpha", "beta", "gamma"}, 0);
  addButtons(d, {"OK", "Cancel", "&Help"});
  return d;
}

TEST(DialogKeyTest, FocusHotLettersAndButtons) {
  EditorRig rig("", {}, 80, 25);
  Editor& ed = *rig.ed;
  Dialog d = sample();
  d.focus = 1;
  Item& name = *d.find("name");
  ed.dialogKey(d, runeEvent('x'));
  EXPECT_EQ(name.textUtf8(), "x") << "a new field's text is wholly selected";
  ed.dialogKey(d, key(KeyTab));
  EXPECT_EQ(d.find("check"), d.items[static_cast<size_t>(d.focus)].get());
  ed.dialogKey(d, runeEvent('t'));  // a plain letter on a check box is its hot letter
  EXPECT_EQ(d.find("opt")->choice, 1);
  ed.dialogKey(d, key(KeyDown));
  EXPECT_EQ(d.find("opt")->choice, 0) << "cyclic";
  ed.dialogKey(d, alt('l'));  // a label hands its letter to the list after it
  EXPECT_EQ(d.find("list"), d.items[static_cast<size_t>(d.focus)].get());
  ed.dialogKey(d, runeEvent('g'));  // in a list a letter searches
  EXPECT_EQ(d.find("list")->pick, 2);
  // Three steps back from the list: the label at 4 is skipped, so the focus goes to the option
  // group, the check box and then the field.
  ed.dialogKey(d, key(KeyTab, ModShift));
  ed.dialogKey(d, key(KeyTab, ModShift));
  ed.dialogKey(d, key(KeyTab, ModShift));
  EXPECT_EQ(&name, d.items[static_cast<size_t>(d.focus)].get());
  EXPECT_TRUE(name.selAll) << "tabbing into a field selects its text";
  ed.dialogKey(d, alt('c'));
  EXPECT_TRUE(d.find("check")->checked);
  // The focus is on the check box, which has no onEnter, so Enter falls through to the first
  // button of the row.
  EXPECT_EQ(ed.dialogKey(d, key(KeyEnter)), std::make_pair(ButtonId("ok"), true))
      << "Enter off the buttons is the default button";
  EXPECT_EQ(ed.dialogKey(d, alt('h')), std::make_pair(ButtonId("help"), true));
  EXPECT_EQ(ed.dialogKey(d, key(KeyEscape)), std::make_pair(ButtonId("cancel"), true));
  EXPECT_EQ(ed.dialogKey(d, alt('q')), std::make_pair(ButtonId(""), false));
}

TEST(DialogKeyTest, EnterGoesToTheItemFirst) {
  EditorRig rig("", {}, 80, 25);
  Dialog d = sample();
  Item& list = *d.find("list");
  int entered = 0;
  // True for the first Enter, which is then used up and leaves the dialog open; false for the
  // second, which goes on to the default button.
  list.onEnter = [&](Item&) { return ++entered == 1; };
  d.focus = 5;
  EXPECT_EQ(rig.ed->dialogKey(d, key(KeyEnter)).second, false);
  EXPECT_EQ(rig.ed->dialogKey(d, key(KeyEnter)), std::make_pair(ButtonId("ok"), true));
  EXPECT_EQ(entered, 2);
}

TEST(DialogDrawTest, FieldsListsAndTheMouse) {
  EditorRig rig("", {}, 80, 25);
  Editor& ed = *rig.ed;
  Dialog d = sample();
  // Keeps the focus off the name field, whose text is still wholly selected, so that the colour
  // check below can tell selected from highlighted.
  d.focus = 5;  // the list
  ed.draw();
  ed.drawDialog(d);
  auto [dx, dy] = dialogOrigin(d, 80, 25);
  FakeScreen& s = *rig.screen;
  std::string fieldRow;
  // The field has x 10, y 1 and width 20, so its content covers columns dx + 11 to dx + 30 of row
  // dy + 2, with the frame one cell outside on each side.
  for (int x = dx + 11; x < dx + 31; ++x) appendUtf8(fieldRow, s.cell(x, dy + 2).rune);
  EXPECT_EQ(fieldRow, "start" + std::string(15, ' '));
  EXPECT_EQ(s.cell(dx + 10, dy + 1).rune, U'┌');
  EXPECT_EQ(s.cell(dx + 31, dy + 3).rune, U'┘');
  EXPECT_EQ(s.cell(dx + 11, dy + 2).fg, styled(ed.ui.theme, SlotField, 's').fg)
      << "a selected text shows only while the field has the focus";
  EXPECT_EQ(s.cell(dx + 25, dy + 6).rune, U'a');
  EXPECT_EQ(s.cell(dx + 25, dy + 6).bg, styled(ed.ui.theme, SlotFieldLit, 'a').bg);
  EXPECT_EQ(s.cell(dx + 25, dy + 7).bg, styled(ed.ui.theme, SlotField, 'b').bg);

  // A click in the field puts the cursor there; one on a list row picks it.
  ed.dialogMouse(d, FakeScreen::mouse(MousePress, dx + 13, dy + 2));
  Item& name = *d.find("name");
  // The click is two cells into the field, so the cursor lands before the "a" of "start".
  EXPECT_EQ(name.cur, 2);
  EXPECT_FALSE(name.selAll);
  auto [cx, cy, visible] = ed.dialogCursor(d);
  EXPECT_EQ(std::make_tuple(cx, cy, visible), std::make_tuple(dx + 13, dy + 2, true));
  ed.dialogMouse(d, FakeScreen::mouse(MousePress, dx + 26, dy + 8));
  // The list's first row is drawn at dy + 6, so a click at dy + 8 is on row 2. The next line down
  // is still inside the box of four but has no row, and must change nothing.
  EXPECT_EQ(d.find("list")->pick, 2);
  ed.dialogMouse(d, FakeScreen::mouse(MousePress, dx + 26, dy + 9));
  EXPECT_EQ(d.find("list")->pick, 2) << "below the last row";
  ed.dialogMouse(d, FakeScreen::mouse(MouseWheelUp, dx + 26, dy + 9));
  EXPECT_EQ(d.find("list")->pick, 1);
}

TEST(DialogRunTest, RunsUntilAButtonIsChosen) {
  EditorRig rig("", {}, 80, 25);
  Dialog d = sample();
  // The "c" comes after Tab, when the check box has the focus, so it toggles the box instead of
  // being typed into the field.
  rig.screen->events = {runeEvent('h'), runeEvent('i'), key(KeyTab), runeEvent('c'),
                        key(KeyEnter)};
  auto id = rig.ed->runDialog(d);
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "ok");
  EXPECT_EQ(d.find("name")->textUtf8(), "hi") << "the field starts with the focus, selected";
  EXPECT_TRUE(d.find("check")->checked);
  // The same dialog runs again with its state kept: the focus is still on the check box, where "h"
  // stands for the Help button.
  rig.screen->events = {runeEvent('h')};
  id = rig.ed->runDialog(d);
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "help") << "on a check box a plain letter is a hot letter";
  // No events are left, so pollEvent fails and runDialog must hand the error on rather than wait
  // or make up an answer.
  id = rig.ed->runDialog(d);
  EXPECT_FALSE(id) << "the end of input ends the dialog with its error";
}

}  // namespace
}  // namespace velmo
