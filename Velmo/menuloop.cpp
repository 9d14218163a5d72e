// The menu mode: the bar and its pull-downs driven by keys and the mouse
// until an item is chosen or the menus are left.
#include <algorithm>
#include <optional>

#include "Velmo/editor.h"
#include "Velmo/help.h"
#include "Velmo/menu.h"
#include "Velmo/width.h"

namespace velmo {

using namespace harbex::screen;

namespace {

constexpr const char* kBarHint = "F1=Help  Enter=Display Menu  Esc=Cancel  Arrow=Next Item";

// Where the menu mode stands, and what it ends with.
struct MenuState {
  int menu = 0;
  bool open = false;
  // Stays on an item that is no separator, even while the pull-down is closed, because each change
  // of menu sets it again.
  int item = 0;
  bool done = false;
  // Points into the tree menuLoop holds, so it is good only as long as that tree.
  const MenuItem* run = nullptr;    // the item to run once the menus are closed
  std::optional<std::string> help;  // the topic F1 asked for
};

}  // namespace

// The one test behind the colours, Enter, hot letters and the mouse. A separator fails it before
// its missing ok could count as enabled.
bool Editor::enabled(const MenuItem& item) const { return !item.sep && (!item.ok || item.ok(*this)); }

void Editor::drawMenu(const std::vector<Menu>& ms, int i, int item) {
  const Menu& m = ms[static_cast<size_t>(i)];
  MenuBox b = menuGeometry(ms, static_cast<size_t>(i), ui.cols, settings.keys);
  int h = static_cast<int>(m.items.size()) + 2;
  box(b.x, 1, b.w, h, "", SlotMenu, SlotMenu);
  for (size_t k = 0; k < m.items.size(); ++k) {
    const MenuItem& it = m.items[k];
    // Must match menuItemAt, which takes row 2 as item 0.
    int y = 2 + static_cast<int>(k);
    if (it.sep) {
      setCell(b.x, y, U'├', SlotMenu);
      fill(b.x + 1, y, b.w - 2, 1, U'─', SlotMenu);
      setCell(b.x + b.w - 1, y, U'┤', SlotMenu);
      continue;
    }
    bool lit = static_cast<int>(k) == item;
    bool on = enabled(it);
    int slot = lit ? (on ? SlotMenuLit : SlotMenuLitDisabled) : (on ? SlotMenu : SlotMenuDisabled);
    // A disabled item's hot letter gets the same colours as its text, so it does not stand out as
    // a key to press.
    int hot = lit ? (on ? SlotMenuLitHot : SlotMenuLitDisabled) : (on ? SlotMenuHot : SlotMenuDisabled);
    fill(b.x + 1, y, b.w - 2, 1, ' ', slot);
    // Keeps a label that is wider than a narrowed box off the right frame. The limit is shared by
    // the editor's drawing, so it is lifted again after each item.
    ui.clipRight = b.x + b.w - 1;
    label(b.x + 2, y, it.label, slot, hot);
    const std::string& keyText = shortcutOf(it, settings.keys);
    // Right-aligned with one blank before the frame: in a box at column 1, 25 wide, "Ctrl+K,S"
    // starts at 1 + 25 - 2 - 8 = 16.
    if (!keyText.empty() && b.shortcuts) put(b.x + b.w - 2 - labelWidth(keyText), y, keyText, slot);
    ui.clipRight = INT_MAX;
  }
  shadow(b.x, 1, b.w, h);
}

// A selection that was started but covers nothing is dropped first, so the item does not run with
// sel still set.
void Editor::choose(const MenuItem& item) {
  if (sel && !hasSel()) sel = false;
  if (item.run) item.run(*this);
}

// menu must be a valid index. The loop only notes what was chosen and acts after it ends; a screen
// error returns at once and runs nothing. When dispatch calls it, the item runs inside handle,
// whose snapshot lets its change be undone.
harbex::Status Editor::menuLoop(int menu, bool open) {
  if (!scr) return {};
  // Kept until the function returns, since current() and s.run refer into it.
  std::vector<Menu> ms = menus();
  int n = static_cast<int>(ms.size());
  MenuState s;
  s.menu = menu;
  s.open = open;
  s.item = firstItem(ms[static_cast<size_t>(menu)]);
  auto current = [&]() -> const Menu& { return ms[static_cast<size_t>(s.menu)]; };
  auto openMenu = [&](int i) {
    s.menu = i;
    s.open = true;
    s.item = firstItem(current());
  };
  auto runItem = [&](int k) {
    const MenuItem& it = current().items[static_cast<size_t>(k)];
    // A disabled item leaves the menu open with nothing chosen.
    if (!enabled(it)) return;
    s.run = &it;
    s.done = true;
  };
  auto onMouse = [&](const Event& ev) {
    bool press = ev.mouse == MousePress;
    if (press || ev.mouse == MouseDrag) {
      int title = ev.y == 0 ? menuAt(ms, ui.cols, ev.x) : -1;
      if (title >= 0) {
        if (title == s.menu && s.open) {
          // Only a press closes the open menu; a drag along its own title leaves it open, while a
          // drag onto another title opens that one.
          if (press) s.open = false;
        } else {
          openMenu(title);
        }
        return;
      }
      int k = s.open ? menuItemAt(ms, static_cast<size_t>(s.menu), ui.cols, settings.keys, ev.x, ev.y)
                     : -1;
      if (k >= 0) {
        s.item = k;
      } else if (press) {
        // A press outside leaves the menus; a drag outside keeps the last item highlighted.
        s.done = true;
      }
      return;
    }
    // The release must be over the highlighted item. Letting go on the title after opening a menu
    // gives -1 here, so the pull-down stays for a second click.
    if (ev.mouse == MouseRelease && s.open &&
        menuItemAt(ms, static_cast<size_t>(s.menu), ui.cols, settings.keys, ev.x, ev.y) == s.item) {
      runItem(s.item);
    }
  };
  auto onKey = [&](const Event& ev) {
    switch (ev.key) {
      case KeyEscape:
      case KeyAltTap: s.done = true; return;
      case KeyF10:
        if (!s.open) s.done = true;
        return;
      case KeyLeft:
      case KeyRight: {
        int dir = ev.key == KeyLeft ? -1 : 1;
        // s.open is left alone, so an open pull-down moves on to its neighbour. Left from File
        // wraps from -1 to 4, Help.
        s.menu = ((s.menu + dir) % n + n) % n;
        s.item = firstItem(current());
        return;
      }
      case KeyF1:
        s.help = s.open ? plainLabel(current().items[static_cast<size_t>(s.item)].label)
                        : plainLabel(current().label) + " menu";
        s.done = true;
        return;
      case KeyUp:
      case KeyDown:
        if (s.open) {
          s.item = stepItem(current(), s.item, ev.key == KeyUp ? -1 : 1);
        } else {
          openMenu(s.menu);
        }
        return;
      case KeyEnter:
        if (s.open) {
          runItem(s.item);
        } else {
          openMenu(s.menu);
        }
        return;
      case KeyRune: break;
      default: return;
    }
    if (ev.mod & ModCtrl) return;
    char32_t c = lowerRune(ev.rune);
    // With a pull-down open, a plain letter means its items and Alt means the titles first: in
    // File, "s" saves and Alt+S opens Search. An Alt letter no title has is still tried on the
    // items.
    if (!s.open || (ev.mod & ModAlt)) {
      for (int i = 0; i < n; ++i) {
        if (hotOf(ms[static_cast<size_t>(i)].label) != c) continue;
        openMenu(i);
        return;
      }
    }
    if (!s.open) return;
    const Menu& m = current();
    for (size_t k = 0; k < m.items.size(); ++k) {
      const MenuItem& it = m.items[k];
      // Testing enabled first keeps out separators, whose hot letter is 0.
      if (enabled(it) && hotOf(it.label) == c) {
        runItem(static_cast<int>(k));
        return;
      }
    }
  };
  while (!s.done) {
    // The whole editor is drawn anew under the menus on each pass, which wipes a pull-down that
    // has closed or moved.
    draw();
    drawMenuBar(s.menu, true);
    if (s.open) drawMenu(ms, s.menu, s.item);
    drawRef(s.open ? current().items[static_cast<size_t>(s.item)].ref : kBarHint, false);
    scr->showCursor(0, 0, CursorHidden);
    if (auto st = scr->flush(); !st) return st;
    auto ev = scr->pollEvent();
    if (!ev) return ev.error();
    if (ev->resize) continue;
    if (ev->key == KeyMouse) {
      onMouse(*ev);
    } else {
      // The hot letters are gathered for each key, because they change with the open menu.
      onKey(altLetter(*ev, menuHotkeys(ms, s.menu, s.open)));
    }
  }
  if (s.help) helpFor(*this, *s.help);
  // Runs after the loop, so a dialog the item opens reads its own events, but while ms still holds
  // the item.
  if (s.run) choose(*s.run);
  return {};
}

}  // namespace velmo
