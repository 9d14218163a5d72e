// Dialog boxes: a framed box of labels, fields, check boxes, option
// groups, lists and a row of buttons, run modally until a button is
// chosen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  std::string title;
  int w = 0, h = 0;  // outer size, frame included
  std::vector<std::shared_ptr<Item>> items;  // in focus order
  int focus = 0;
  std::string ref;   // status line while the dialog runs; empty: the standard hint
  std::string help;  // the Help topic of F1

  bool focusOnButton() const;
  std::vector<char32_t> hotkeys() const;
};

// Appends a row of buttons above the bottom frame; the first is the
// default.
void addButtons(Dialog& d, const std::vector<std::string>& labels);

// The top-left corner of a dialog on the screen.
std::pair<int, int> dialogOrigin(const Dialog& d, int cols, int rows);

}  // namespace velmo
