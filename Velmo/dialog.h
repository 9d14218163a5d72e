// Dialog boxes: a framed box of labels, fields, check boxes, option
// groups, lists and a row of buttons, run modally until a button is
// chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/screen/screen.h"

namespace velmo {

enum class ItemKind : uint8_t { Label, TextField, CheckBox, OptionGroup, ListBox, Button };

struct Item {
  ItemKind kind = ItemKind::Label;
  // Relative to the dialog's top-left frame corner. A text field or list
  // draws its frame at (x, y); the other kinds start at (x + 1, y + 1).
  int x = 0, y = 0;
  int w = 0, h = 0;   // content size of a text field or list
  std::string label;  // "&" before the hot letter
  std::string id;     // what choosing a button returns

  std::u32string text;  // a text field's content
  int cur = 0;          // cursor index in text
  int off = 0;          // first character shown
  bool selAll = false;  // the next character typed replaces the text
  int maxLen = 0;       // 0 or less: no limit
  int view = 0;         // cells of the field on the screen (0: w), fewer on a narrow one
  // Earlier texts of the field, oldest first, that Up and Down bring back;
  // hpos is the one shown (-1: the text being typed, kept in draft).
  std::vector<std::string> history;
  int hpos = -1;
  std::u32string draft;

  bool checked = false;

  std::vector<std::string> options;  // an option group's labels
  int choice = 0;

  std::vector<std::string> list;  // a list's rows
  int pick = 0;
  int ltop = 0;

  bool def = false;     // the default button
  bool cancel = false;  // the button whose id is "cancel"

  std::function<void(Item&)> onPick;
  // True when it dealt with Enter.
  std::function<bool(Item&)> onEnter;

  bool focusable() const { return kind != ItemKind::Label; }
  // The hot letters: each option's for an option group, else the label's.
  std::vector<char32_t> hots() const;
  bool hasHot(char32_t letter) const;
  std::string textUtf8() const;
};

struct Dialog {
  std::string title;  // also the Help topic of F1 and the Help button
  int w = 0, h = 0;  // outer size, frame included
  std::vector<std::shared_ptr<Item>> items;  // in focus order
  int focus = 0;
  std::string ref;  // status line while the dialog runs; empty: the standard hint

  bool focusOnButton() const;
  std::vector<char32_t> hotkeys() const;
  // The item with this id (text fields, lists, check boxes, option groups
  // and buttons have one); null when there is none.
  Item* find(std::string_view id) const;

  // Builders: each appends an item (in focus order) and returns it.
  Item& addLabel(int x, int y, std::string label);
  // A text field w cells wide holding text, wholly selected.
  Item& addField(std::string id, int x, int y, int w, int maxLen, std::string_view text);
  Item& addCheck(std::string id, int x, int y, std::string label, bool checked);
  Item& addOptions(std::string id, int x, int y, std::vector<std::string> options, int choice);
  // A list w by h with row pick highlighted and scrolled into view.
  Item& addList(std::string id, int x, int y, int w, int h, std::vector<std::string> rows,
                int pick);
};

// A key for a focused text field: typing, Backspace, Del, Home, End, Left,
// Right, and Up and Down through its history; the first change replaces a
// wholly selected text.
void textKey(Item& it, const harbex::screen::Event& ev);
// A key for a focused list: a letter goes to the next row starting with
// it; arrows, Home, End, PgUp and PgDn move the highlight.
void listKey(Item& it, const harbex::screen::Event& ev);
// Sets a list's highlighted row (limited to the rows), scrolls it into view
// and calls onPick when it changed.
void pickRow(Item& it, int row);
// The characters of UTF-8 text (at most max); a byte that is not UTF-8
// becomes U+FFFD.
std::u32string utf32Of(std::string_view s, size_t max = std::u32string::npos);
// A label that shows s as it is: each "&" doubled, so none marks a hot
// letter.
std::string doubledAmpersands(std::string_view s);
// A field's text without the spaces and tabs around it.
std::string_view trimmed(std::string_view s);
// A decimal number of digits only; -1 when the text is not one.
int64_t decimal(std::string_view s);
// Scrolls a text field so that its cursor is in its window (counted in
// cells: a wide character takes two).
void followCursor(Item& it);
// The cells a text field shows (its width, or less on a narrow screen).
int fieldCells(const Item& it);
// The cells the characters [from, to) of a text field take.
int cellsOf(const Item& it, int from, int to);
// The character index under a cell of a text field's window (limited to
// the end of its text).
int fieldIndexAt(const Item& it, int cell);
// A paste into a text field: the first line of the text, at the cursor,
// replacing a wholly selected text, cut at the field's length.
void textPaste(Item& it, std::string_view text);
// Replaces a text field's text (cut to maxLen), wholly selected or not,
// cursor at its end.
void setField(Item& it, std::string_view text, bool selected);

// The buttons of a message box that reports a fault.
inline const std::vector<std::string> kOkHelp = {"OK", "&Help"};

// Cells a row of buttons takes: each label, its "< " and " >" and the gap
// after it.
int buttonsWidth(const std::vector<std::string>& labels);
// Appends a row of buttons above the bottom frame, centred; the first is
// the default.
void addButtons(Dialog& d, const std::vector<std::string>& labels);

// The top-left corner of a dialog on the screen.
std::pair<int, int> dialogOrigin(const Dialog& d, int cols, int rows);

}  // namespace velmo
