// The menu bar and its pull-down menus.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmo {

class Editor;

struct MenuItem {
  std::string label;  // "&" before the hot letter
  std::string key;    // shortcut shown in the WordStar key map
  std::string mkey;   // shortcut shown in the modern key map
  std::string ref;    // the status line's description
  bool sep = false;
  std::function<void(Editor&)> run;
  std::function<bool(const Editor&)> ok;  // absent: always enabled
};

struct Menu {
  std::string label;
  std::vector<MenuItem> items;
};

// The menu tree.
std::vector<Menu> menus();

// The hot letter of a label: the character after the first "&", in lower
// case; 0 when there is none.
char32_t hotOf(std::string_view label);
// A label without its "&" marks ("&&" stays one "&").
std::string plainLabel(std::string_view label);
// Display width of a label without its marks.
int labelWidth(std::string_view label);

// Start column of each menu title on a screen cols wide.
std::vector<int> menuX(const std::vector<Menu>& ms, int cols);

}  // namespace velmo
