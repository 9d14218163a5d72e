// The menu bar and its pull-down menus.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Velmo/settings.h"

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

// Where a pull-down menu is drawn: its left column and its width, frame
// included. It starts on row 1 and is items + 2 rows high.
struct MenuBox {
  int x = 0;
  int w = 0;
  bool shortcuts = true;  // room for the shortcut texts
};
MenuBox menuGeometry(const std::vector<Menu>& ms, size_t i, int cols, KeyMode keys);

// The shortcut text an item shows in a key map.
const std::string& shortcutOf(const MenuItem& item, KeyMode keys);

// The hot letters of all titles, then, when menu i is open, those of its
// items.
std::vector<char32_t> menuHotkeys(const std::vector<Menu>& ms, int i, bool open);

// The menu whose title (with its blank on each side) covers column x of
// the bar; -1 for none.
int menuAt(const std::vector<Menu>& ms, int cols, int x);
// The item of open menu i at screen cell (x, y): not the frame, not a
// separator; -1 for none.
int menuItemAt(const std::vector<Menu>& ms, size_t i, int cols, KeyMode keys, int x, int y);

// The first item that is not a separator, and the next one in a direction
// (cyclically).
int firstItem(const Menu& m);
int stepItem(const Menu& m, int item, int dir);

// How a key in the editing window opens the menus: which menu, and whether
// its pull-down opens.
struct MenuStart {
  int menu = 0;
  bool open = false;
};
// A lone Alt press, Esc or F10 open the bar on the first menu; Alt and a
// title's letter open that menu. Anything else is no menu key.
std::optional<MenuStart> menuKey(const harbex::screen::Event& ev);

}  // namespace velmo
