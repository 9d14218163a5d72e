#include "Velmo/dialog.h"

#include <algorithm>
#include <charconv>

#include "Velmo/line.h"
#include "Velmo/menu.h"
#include "Velmo/width.h"

namespace velmo {

using namespace harbex::screen;

namespace {

char32_t firstRune(std::string_view s) {
  size_t i = 0;
  return s.empty() ? 0 : nextUtf8(s, i);
}

}  // namespace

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

int buttonsWidth(const std::vector<std::string>& labels) {
  int total = 0;
  for (const std::string& l : labels) total += labelWidth(l) + 7;
  return total;
}

void addButtons(Dialog& d, const std::vector<std::string>& labels) {
  int x = (d.w - buttonsWidth(labels) + 1) / 2;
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

std::u32string utf32Of(std::string_view s, size_t max) {
  std::u32string out;
  for (size_t i = 0; i < s.size() && out.size() < max;) {
    char32_t c = nextUtf8(s, i);
    out += c == kNotUtf8 ? U'\uFFFD' : c;
  }
  return out;
}

std::string doubledAmpersands(std::string_view s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int64_t decimal(std::string_view s) {
  int64_t v = 0;
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string_view::npos) {
    return -1;
  }
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

Item* Dialog::find(std::string_view id) const {
  for (const auto& it : items) {
    if (it->kind != ItemKind::Label && it->id == id) return it.get();
  }
  return nullptr;
}

Item& Dialog::addLabel(int x, int y, std::string label) {
  auto it = std::make_shared<Item>();
  it->x = x;
  it->y = y;
  it->label = std::move(label);
  items.push_back(it);
  return *it;
}

Item& Dialog::addField(std::string id, int x, int y, int w, int maxLen, std::string_view text) {
  Item& it = addLabel(x, y, "");
  it.kind = ItemKind::TextField;
  it.id = std::move(id);
  it.w = w;
  it.maxLen = maxLen;
  setField(it, text, true);
  return it;
}

Item& Dialog::addCheck(std::string id, int x, int y, std::string label, bool checked) {
  Item& it = addLabel(x, y, std::move(label));
  it.kind = ItemKind::CheckBox;
  it.id = std::move(id);
  it.checked = checked;
  return it;
}

Item& Dialog::addOptions(std::string id, int x, int y, std::vector<std::string> options,
                         int choice) {
  Item& it = addLabel(x, y, "");
  it.kind = ItemKind::OptionGroup;
  it.id = std::move(id);
  it.options = std::move(options);
  it.choice = choice;
  return it;
}

Item& Dialog::addList(std::string id, int x, int y, int w, int h, std::vector<std::string> rows,
                      int pick) {
  Item& it = addLabel(x, y, "");
  it.kind = ItemKind::ListBox;
  it.id = std::move(id);
  it.w = w;
  it.h = h;
  it.list = std::move(rows);
  it.pick = std::clamp(pick, 0, std::max(static_cast<int>(it.list.size()) - 1, 0));
  it.ltop = std::max(it.pick - h + 1, 0);
  return it;
}

int fieldCells(const Item& it) { return it.view > 0 ? std::min(it.view, it.w) : it.w; }

int cellsOf(const Item& it, int from, int to) {
  int n = 0;
  for (int k = std::max(from, 0); k < to && k < static_cast<int>(it.text.size()); ++k) {
    n += runeWidth(it.text[static_cast<size_t>(k)]);
  }
  return n;
}

void followCursor(Item& it) {
  it.cur = std::clamp(it.cur, 0, static_cast<int>(it.text.size()));
  it.off = std::clamp(it.off, 0, it.cur);
  int w = fieldCells(it);
  if (w <= 0) return;
  // The character at the cursor shows whole (a blank cell after the end).
  int need = it.cur < static_cast<int>(it.text.size())
                 ? runeWidth(it.text[static_cast<size_t>(it.cur)])
                 : 1;
  while (it.off < it.cur && cellsOf(it, it.off, it.cur) + need > w) ++it.off;
}

int fieldIndexAt(const Item& it, int cell) {
  int i = it.off, at = 0;
  int n = static_cast<int>(it.text.size());
  while (i < n) {
    int w = runeWidth(it.text[static_cast<size_t>(i)]);
    if (cell < at + w) return i;
    at += w;
    ++i;
  }
  return n;
}

void textPaste(Item& it, std::string_view text) {
  std::u32string add = utf32Of(text.substr(0, text.find('\n')));
  if (add.empty()) return;
  if (it.selAll) {
    it.text.clear();
    it.cur = it.off = 0;
  }
  if (it.maxLen > 0) {
    size_t room = static_cast<size_t>(std::max(it.maxLen - static_cast<int>(it.text.size()), 0));
    add.resize(std::min(add.size(), room));
  }
  it.text.insert(static_cast<size_t>(it.cur), add);
  it.cur += static_cast<int>(add.size());
  it.selAll = false;
  followCursor(it);
}

void setField(Item& it, std::string_view text, bool selected) {
  // A proposed text (a long selection, say) is cut to what the field takes.
  it.text = utf32Of(text, it.maxLen > 0 ? static_cast<size_t>(it.maxLen) : std::u32string::npos);
  it.cur = static_cast<int>(it.text.size());
  it.off = 0;
  it.selAll = selected;
  followCursor(it);
}

void textKey(Item& it, const Event& ev) {
  int len = static_cast<int>(it.text.size());
  auto emptyIfSelected = [&] {
    if (!it.selAll) return false;
    it.text.clear();
    it.cur = it.off = 0;
    return true;
  };
  switch (ev.key) {
    case KeyRune:
      if (ev.mod & (ModCtrl | ModAlt)) return;
      emptyIfSelected();
      if (it.maxLen > 0 && static_cast<int>(it.text.size()) >= it.maxLen) break;
      it.text.insert(static_cast<size_t>(it.cur), 1, ev.rune);
      ++it.cur;
      break;
    case KeyBackspace:
      if (!emptyIfSelected() && it.cur > 0) it.text.erase(static_cast<size_t>(--it.cur), 1);
      break;
    case KeyDelete:
      if (!emptyIfSelected() && it.cur < len) it.text.erase(static_cast<size_t>(it.cur), 1);
      break;
    case KeyHome: it.cur = 0; break;
    case KeyEnd: it.cur = len; break;
    case KeyLeft: it.cur = std::max(it.cur - 1, 0); break;
    case KeyRight: it.cur = std::min(it.cur + 1, len); break;
    case KeyUp:
    case KeyDown: {
      if (ev.mod != 0 || it.history.empty()) return;
      int n = static_cast<int>(it.history.size());
      if (it.hpos < 0 && ev.key == KeyDown) return;
      if (it.hpos < 0) {
        it.draft = it.text;
        it.hpos = n - 1;
        // The newest entry when the field shows it already is passed over.
        if (n > 1 && it.history.back() == it.textUtf8()) it.hpos = n - 2;
      } else if (ev.key == KeyUp) {
        it.hpos = std::max(it.hpos - 1, 0);
      } else if (++it.hpos >= n) {
        // Past the newest: the text that was being typed.
        it.hpos = -1;
        it.text = it.draft;
        it.cur = static_cast<int>(it.text.size());
        it.off = 0;
        break;
      }
      setField(it, it.history[static_cast<size_t>(it.hpos)], true);
      return;
    }
    default: return;
  }
  it.selAll = false;
  followCursor(it);
}

void pickRow(Item& it, int row) {
  int n = static_cast<int>(it.list.size());
  if (n == 0) return;
  int old = it.pick;
  it.pick = std::clamp(row, 0, n - 1);
  if (it.pick < it.ltop) it.ltop = it.pick;
  if (it.h > 0 && it.pick >= it.ltop + it.h) it.ltop = it.pick - it.h + 1;
  if (it.pick != old && it.onPick) it.onPick(it);
}

void listKey(Item& it, const Event& ev) {
  int n = static_cast<int>(it.list.size());
  if (n == 0) return;
  int row = it.pick;
  switch (ev.key) {
    case KeyRune: {
      if (ev.mod & (ModCtrl | ModAlt)) return;
      char32_t c = lowerRune(ev.rune);
      for (int k = 1; k <= n; ++k) {
        int i = (it.pick + k) % n;
        if (lowerRune(firstRune(it.list[static_cast<size_t>(i)])) == c) {
          row = i;
          break;
        }
      }
      break;
    }
    case KeyUp: --row; break;
    case KeyDown: ++row; break;
    case KeyHome: row = 0; break;
    case KeyEnd: row = n - 1; break;
    case KeyPgUp: row -= it.h; break;
    case KeyPgDn: row += it.h; break;
    default: return;
  }
  pickRow(it, row);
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
