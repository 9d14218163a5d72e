/*
 * Works out the parts of a dialog that need no screen: the hot letters its items answer to, the
 * row of buttons and the place of the box.
 */
#include "Velmo/dialog.h"

#include <algorithm>

#include "Velmo/line.h"
#include "Velmo/menu.h"

namespace velmo {

std::vector<char32_t> Item::hots() const {
  std::vector<char32_t> out;
  if (kind == ItemKind::OptionGroup) {
    for (const std::string& o : options) {
      if (char32_t h = hotOf(o)) out.push_back(h);
    }
  } else if (char32_t h = hotOf(label)) {
    out.push_back(h);
  }
  return out;
}

bool Item::hasHot(char32_t letter) const {
  auto h = hots();
  return std::find(h.begin(), h.end(), letter) != h.end();
}

std::string Item::textUtf8() const {
  std::string s;
  for (char32_t c : text) appendUtf8(s, c);
  return s;
}

bool Dialog::focusOnButton() const {
  return focus >= 0 && focus < static_cast<int>(items.size()) &&
         items[static_cast<size_t>(focus)]->kind == ItemKind::Button;
}

std::vector<char32_t> Dialog::hotkeys() const {
  std::vector<char32_t> out;
  for (const auto& it : items) {
    for (char32_t h : it->hots()) out.push_back(h);
  }
  return out;
}

// Needs d.w and d.h to be set. Each button takes its label's width plus 7, and the row is centred:
// OK and Cancel take 9 + 13 = 22, so in a box 50 wide the first starts at 29 / 2 = 14.
void addButtons(Dialog& d, const std::vector<std::string>& labels) {
  int total = 0;
  for (const std::string& l : labels) total += labelWidth(l) + 7;
  int x = (d.w - total + 1) / 2;
  bool first = true;
  for (const std::string& l : labels) {
    auto b = std::make_shared<Item>();
    b->kind = ItemKind::Button;
    b->x = x;
    b->y = d.h - 3;
    b->label = l;
    std::string id = plainLabel(l);
    for (char& c : id) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    b->id = id;
    b->def = first;
    b->cancel = id == "cancel";
    first = false;
    x += labelWidth(l) + 7;
    d.items.push_back(std::move(b));
  }
}

std::pair<int, int> dialogOrigin(const Dialog& d, int cols, int rows) {
  int x = std::max((cols - d.w) / 2, 0);
  int y = (rows - d.h) / 2;
  // A box too tall for the screen gives a negative row and goes to row 1, as does a result of 0;
  // 25 rows and a height of 16 give 4.
  if (y < 2) y = 1;
  return {x, y};
}

}  // namespace velmo
