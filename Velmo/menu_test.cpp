// The menu bar and its pull-downs, driven by keys and the mouse on a fake
// screen.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"
#include "Velmo/menu.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::EditorRig;
using testing::key;

Event click(MouseKind kind, int x, int y) {
  Event ev = keyEvent(KeyMouse);
  ev.mouse = kind;
  ev.x = x;
  ev.y = y;
  return ev;
}

// Handles the first event; the menu loop it opens reads the others, and
// what it drew last stays on the screen.
void run(EditorRig& rig, std::vector<Event> evs) {
  rig.screen->events.assign(evs.begin() + 1, evs.end());
  (void)rig.ed->handle(evs.front());
}

// The status line's text.
std::string status(EditorRig& rig) {
  std::string r = rig.screen->row(rig.ed->ui.rows - 1);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r.substr(1);
}

TEST(MenuTest, KeysOpenMoveAndChoose) {
  struct Case {
    const char* name;
    std::vector<Event> keys;
    std::string status;  // the status line the menu mode drew last
  };
  const Case cases[] = {
      {"Alt+F opens File", {alt('f')}, "Removes the file from memory, to start a new one"},
      {"Alt+Shift+F too", {alt('F')}, "Removes the file from memory, to start a new one"},
      {"Esc gives the bar", {key(KeyEscape)}, "F1=Help  Enter=Display Menu  Esc=Cancel  Arrow=Next Item"},
      {"F10 gives the bar", {key(KeyF10)}, "F1=Help  Enter=Display Menu  Esc=Cancel  Arrow=Next Item"},
      {"a lone Alt gives the bar", {key(KeyAltTap)},
       "F1=Help  Enter=Display Menu  Esc=Cancel  Arrow=Next Item"},
      {"Esc Right Enter opens Edit", {key(KeyEscape), key(KeyRight), key(KeyEnter)},
       "Takes back the last change"},
      {"Down skips separators and wraps", {alt('f'), key(KeyUp), key(KeyUp)}, "Prints all or part of the file"},
      {"Left wraps to Help", {alt('f'), key(KeyLeft)}, "How to start using the editor"},
      {"a title letter on the bar opens it", {key(KeyEscape), runeEvent('s')}, "Finds text"},
      {"Alt+letter in a pull-down opens another", {alt('f'), alt('o')},
       "Sets the colours, the scroll bars and the tab stops"},
      {"Enter on a disabled item keeps the menu", {alt('e'), key(KeyDown), key(KeyDown), key(KeyEnter)},
       "Moves the selected text to the Clipboard"},
      {"a disabled item's letter is skipped", {alt('e'), runeEvent('t')}, "Takes back the last change"},
      {"F10 inside a pull-down is ignored", {alt('e'), key(KeyF10)}, "Takes back the last change"},
  };
  for (const Case& c : cases) {
    EditorRig rig("text", {}, 80, 24);
    run(rig, c.keys);
    EXPECT_EQ(status(rig), c.status) << c.name;
  }
}

TEST(MenuTest, ItemsRunWithTheMenusClosed) {
  EditorRig rig("one\ntwo", {}, 80, 24);
  run(rig, {alt('e'), runeEvent('a')});  // Select All
  EXPECT_TRUE(rig.ed->hasSel());
  run(rig, {alt('e'), runeEvent('t')});  // Cut, now enabled
  EXPECT_EQ(rig.text(), "");
  run(rig, {alt('e'), key(KeyEnter)});  // Undo is the first item
  EXPECT_EQ(rig.text(), "one\ntwo");
  // Alt+X is no menu letter: the modern key map leaves the editor.
  EditorRig clean("one", {}, 80, 24);
  run(clean, {alt('x')});
  EXPECT_TRUE(clean.ed->quit);
}

TEST(MenuTest, DisabledItemsAreDrawnInTheirColours) {
  EditorRig rig("text", {}, 80, 24);
  run(rig, {alt('e'), key(KeyDown), key(KeyDown)});  // Cut highlighted
  const Theme& th = rig.ed->ui.theme;
  std::vector<Menu> ms = menus();
  MenuBox b = menuGeometry(ms, 1, 80, KeyMode::Modern);
  auto colours = [&](int y) {
    const Cell& c = rig.screen->cell(b.x + 3, y);
    return std::make_pair(c.fg, c.bg);
  };
  auto slot = [&](int s) { return std::make_pair(th.pal[s].fg, th.pal[s].bg); };
  EXPECT_EQ(colours(2), slot(SlotMenuDisabled));     // Undo: nothing to take back
  EXPECT_EQ(colours(5), slot(SlotMenuLitDisabled));  // Cut, highlighted
  EXPECT_EQ(colours(6), slot(SlotMenuDisabled));     // Copy
  EXPECT_EQ(colours(10), slot(SlotMenu));            // Select All
}

TEST(MenuTest, F1AsksHelpForTheItemOrTheMenu) {
  EditorRig rig("", {}, 80, 24);
  run(rig, {alt('f'), key(KeyDown), key(KeyDown), key(KeyDown), key(KeyF1)});
  EXPECT_NE(rig.screen->row(1).find("HELP: Save As"), std::string::npos) << rig.screen->row(1);
  run(rig, {key(KeyEscape), key(KeyRight), key(KeyRight), key(KeyF1)});
  EXPECT_NE(rig.screen->row(1).find("HELP: Search menu"), std::string::npos) << rig.screen->row(1);
}

TEST(MenuTest, TheMouse) {
  EditorRig rig("one", {}, 80, 24);
  std::vector<Menu> ms = menus();
  int editX = menuX(ms, 80)[1] + 1;
  // A press on the open menu's title closes its pull-down; Down opens it.
  run(rig, {click(MousePress, editX, 0), click(MouseRelease, editX, 0), click(MousePress, editX, 0)});
  EXPECT_EQ(status(rig), "F1=Help  Enter=Display Menu  Esc=Cancel  Arrow=Next Item");
  run(rig, {click(MousePress, editX, 0), click(MousePress, editX, 0), key(KeyDown)});
  EXPECT_EQ(status(rig), "Takes back the last change");
  // Press on a title, drag down to Select All, release: it runs.
  MenuBox b = menuGeometry(ms, 1, 80, KeyMode::Modern);
  run(rig, {click(MousePress, editX, 0), click(MouseDrag, b.x + 3, 5), click(MouseDrag, b.x + 3, 10),
            click(MouseRelease, b.x + 3, 10)});
  EXPECT_TRUE(rig.ed->hasSel());
  // Releasing over a separator or a disabled item runs nothing; a press
  // outside leaves the menus.
  rig.ed->sel = false;
  run(rig, {click(MousePress, editX, 0), click(MouseRelease, b.x + 3, 4), click(MouseDrag, b.x + 3, 5),
            click(MouseRelease, b.x + 3, 5), click(MousePress, 60, 15), key(KeyEnter)});
  EXPECT_FALSE(rig.ed->hasSel());
  EXPECT_EQ(rig.screen->events.size(), 1u);  // the press outside left the menus
}

TEST(MenuTest, Geometry) {
  std::vector<Menu> ms = menus();
  EXPECT_EQ(menuX(ms, 80), (std::vector<int>{1, 7, 13, 21, 73}));
  struct Case {
    size_t menu;
    int cols;
    KeyMode keys;
    MenuBox want;
  };
  const Case cases[] = {
      {0, 80, KeyMode::Modern, {1, 4 + 10 + 3 + 8}},  // "Save As..." and "Ctrl+K,S"
      {0, 80, KeyMode::WordStar, {1, 4 + 10}},        // no shortcuts in the File menu
      {1, 80, KeyMode::WordStar, {7, 4 + 5 + 3 + 9}},  // "Paste" and "Shift+Ins"
      {4, 80, KeyMode::Modern, {80 - 15 - 6, 4 + 15}},  // Help: moved left
      // On a narrow screen a menu stays on it: the shortcuts go first.
      {4, 20, KeyMode::Modern, {0, 4 + 15, true}},
      {0, 20, KeyMode::Modern, {1, 4 + 10, false}},
      {2, 20, KeyMode::WordStar, {0, 20, false}},  // "Check Batch File..." cut
      {4, 17, KeyMode::Modern, {0, 17, false}},                  // labels cut
  };
  for (const Case& c : cases) {
    MenuBox b = menuGeometry(ms, c.menu, c.cols, c.keys);
    EXPECT_EQ(b.x, c.want.x) << c.menu << " at " << c.cols;
    EXPECT_EQ(b.w, c.want.w) << c.menu << " at " << c.cols;
    EXPECT_EQ(b.shortcuts, c.want.shortcuts) << c.menu << " at " << c.cols;
    EXPECT_GE(b.x, 0);
    EXPECT_LE(b.x + b.w, c.cols);
  }
  EXPECT_EQ(menuX(ms, 20), (std::vector<int>{1, 7, 13, 21, 30})) << "no title covers another";
  // Every shortcut shown is one a terminal sends.
  for (const Menu& m : ms) {
    for (const MenuItem& it : m.items) {
      for (const std::string& k : {it.key, it.mkey}) {
        EXPECT_TRUE(k != "Ctrl+H" && k.find("Shift+S") == std::string::npos &&
                    k.find("Shift+Alt") == std::string::npos)
            << it.label << ": " << k;
      }
    }
  }
  EXPECT_EQ(menuAt(ms, 80, 0), -1);
  EXPECT_EQ(menuAt(ms, 80, 1), 0);
  EXPECT_EQ(menuAt(ms, 80, 6), 0);
  EXPECT_EQ(menuAt(ms, 80, 7), 1);
  EXPECT_EQ(menuAt(ms, 80, 79), -1);
  EXPECT_EQ(menuItemAt(ms, 0, 80, KeyMode::Modern, 3, 8), -1);  // separator
  EXPECT_EQ(menuItemAt(ms, 0, 80, KeyMode::Modern, 1, 2), -1);  // frame
  EXPECT_EQ(menuItemAt(ms, 0, 80, KeyMode::Modern, 3, 2), 0);
  EXPECT_EQ(menuHotkeys(ms, 3, true), (std::vector<char32_t>{'f', 'e', 's', 'o', 'h', 'd', 'k'}));
}

TEST(MenuTest, OptionCharactersChooseInTheMenusOnly) {
  EditorRig rig("", {}, 80, 24);
  rig.screen->shownCaps.optionChars = true;
  run(rig, {runeEvent(U'ƒ')});  // typed in the text
  EXPECT_EQ(rig.text(), "ƒ");
  run(rig, {key(KeyEscape), runeEvent(U'ß')});  // Option+S on the bar
  EXPECT_EQ(status(rig), "Finds text");
}

}  // namespace
}  // namespace velmo
