/*
 * Builds the menu tree and works out where its titles and items lie, for drawing as well as for
 * keys and the mouse. menus() makes a new tree on each call; its actions and enabled tests get the
 * editor only when they are called. menuX places the titles, menuGeometry hangs a pull-down under
 * one of them, and menuAt and menuItemAt turn a mouse position back into an index through those
 * same two functions. Nothing is remembered between calls, so drawing and hit testing agree only
 * when given the same tree, screen width and key map.
 */
#include "Velmo/menu.h"

#include <algorithm>

#include "Velmo/check.h"
#include "Velmo/dialog.h"
#include "Velmo/editor.h"
#include "Velmo/help.h"
#include "Velmo/width.h"

namespace velmo {

namespace {

bool always(const Editor&) { return true; }
// Cut, Copy and Clear share this test; it looks at the editor at the time of the call, so the same
// tree stays right when the selection changes.
bool selection(const Editor& e) { return e.hasSel(); }

}  // namespace

// Works on code points, so a hot letter outside ASCII comes back whole. A trailing "&" has no
// letter after it and gives 0, as an empty separator label does; callers that match letters must
// keep separators out.
char32_t hotOf(std::string_view label) {
  std::u32string r = utf32Of(label);
  size_t i = r.find(U'&');
  if (i == std::u32string::npos || i + 1 >= r.size()) return 0;
  return lowerRune(r[i + 1]);
}

// mark remembers that the last character was a dropped "&", so a second one right after it is
// kept: "&New" gives "New" and "A&&B" gives "A&B". Going byte by byte is fine for UTF-8, where the
// "&" byte is never part of a longer character.
std::string plainLabel(std::string_view label) {
  std::string out;
  bool mark = false;
  for (char c : label) {
    if (c == '&' && !mark) {
      mark = true;
      continue;
    }
    mark = false;
    out += c;
  }
  return out;
}

// Counts screen columns, not bytes or characters; shortcut texts are measured with it too.
int labelWidth(std::string_view label) {
  int w = 0;
  for (char32_t c : utf32Of(plainLabel(label))) w += runeWidth(c);
  return w;
}

std::vector<int> menuX(const std::vector<Menu>& ms, int cols) {
  std::vector<int> xs;
  int x = 1;
  for (size_t i = 0; i < ms.size(); ++i) {
    int len = labelWidth(ms[i].label);
    // The last title keeps to the right edge unless it would cover the
    // one before (on a narrow screen the titles run on past the edge).
    xs.push_back(i + 1 == ms.size() ? std::max(cols - len - 3, x) : x);
    // The 2 is the blank on each side of a title. With File, Edit, Search and Options the columns
    // are 1, 7, 13 and 21, and x ends at 30; Help then goes to 80 - 4 - 3 = 73 on 80 columns, but
    // to 30 on 20 columns.
    x += len + 2;
  }
  return xs;
}

// Returns a reference into the item, so the item must outlive its use. The text may be empty,
// which means no shortcut is shown.
const std::string& shortcutOf(const MenuItem& item, KeyMode keys) {
  return keys == KeyMode::WordStar ? item.key : item.mkey;
}

// i must be a valid index into ms. inner is the width between the frame's inner blanks; the 4
// added to it is the frame and one blank on each side.
MenuBox menuGeometry(const std::vector<Menu>& ms, size_t i, int cols, KeyMode keys) {
  int inner = 0, labels = 0;
  for (const MenuItem& it : ms[i].items) {
    const std::string& keyText = shortcutOf(it, keys);
    int w = labelWidth(it.label);
    labels = std::max(labels, w);
    // At least three columns part label and shortcut: "Save As..." with "Ctrl+K,S" needs 10 + 3 +
    // 8 = 21, so the File box is 25 wide.
    if (!keyText.empty()) w += 3 + labelWidth(keyText);
    inner = std::max(inner, w);
  }
  // Too narrow a screen drops the shortcuts, then cuts the labels.
  bool shortcuts = inner + 4 <= cols;
  // On 20 columns the File menu's 25 do not fit; without shortcuts its labels need 10, and the box
  // is 14 wide. The Search menu's longest label is 19, cut here to 16.
  if (!shortcuts) inner = std::min(labels, cols - 4);
  int x = menuX(ms, cols)[i];
  // Moves a box near the right edge to the left, so that two columns stay free beside it: Help has
  // inner 15 and title column 73, and goes to 80 - 15 - 6 = 59. On 20 columns that would be -1,
  // which the next line raises to 0.
  if (cols < inner + x + 6) x = cols - inner - 6;
  x = std::max(x, 0);
  return {x, std::min(inner + 4, cols), shortcuts};
}

// An i out of range just gives the titles. Disabled items are included, and a letter can occur
// twice, as "s" does for Search and for Save in the File menu.
std::vector<char32_t> menuHotkeys(const std::vector<Menu>& ms, int i, bool open) {
  std::vector<char32_t> hots;
  for (const Menu& m : ms) hots.push_back(hotOf(m.label));
  if (open && i >= 0 && i < static_cast<int>(ms.size())) {
    for (const MenuItem& it : ms[static_cast<size_t>(i)].items) {
      if (!it.sep) hots.push_back(hotOf(it.label));
    }
  }
  return hots;
}

int menuAt(const std::vector<Menu>& ms, int cols, int x) {
  std::vector<int> xs = menuX(ms, cols);
  for (size_t i = 0; i < ms.size(); ++i) {
    // Neighbouring titles share no column: File covers 1 to 6 and Edit starts at 7.
    if (x >= xs[i] && x < xs[i] + labelWidth(ms[i].label) + 2) return static_cast<int>(i);
  }
  return -1;
}

int menuItemAt(const std::vector<Menu>& ms, size_t i, int cols, KeyMode keys, int x, int y) {
  MenuBox b = menuGeometry(ms, i, cols, keys);
  // Row 0 is the bar and row 1 the top of the frame, so item 0 is on row 2. The range check below
  // must come before the item is looked up, as k can be negative or past the end.
  int k = y - 2;
  if (x <= b.x || x >= b.x + b.w - 1 || k < 0 || k >= static_cast<int>(ms[i].items.size())) {
    return -1;
  }
  // A disabled item still gets its index, so that it can be highlighted; whether it may run is for
  // the caller to check.
  return ms[i].items[static_cast<size_t>(k)].sep ? -1 : k;
}

// Starting at -1, one before the first item, makes index 0 the first one tried.
int firstItem(const Menu& m) { return stepItem(m, -1, 1); }

int stepItem(const Menu& m, int item, int dir) {
  int n = static_cast<int>(m.items.size());
  // Going up to n lets the search come back to the item it started from when no other will do.
  // With no item but separators, or no items, the result is 0.
  for (int k = 1; k <= n; ++k) {
    // The remainder can be negative in C++, hence the added n: up from item 0 of 10 gives -1, then
    // 9. Disabled items are not skipped, only separators.
    int i = ((item + dir * k) % n + n) % n;
    if (!m.items[static_cast<size_t>(i)].sep) return i;
  }
  return 0;
}

std::optional<MenuStart> menuKey(const harbex::screen::Event& ev) {
  using namespace harbex::screen;
  if (ev.key == KeyAltTap) return MenuStart{};
  if ((ev.key == KeyEscape || ev.key == KeyF10) && ev.mod == 0) return MenuStart{};
  // Shift is let through, as the letter is lowered before it is compared. Alt with Ctrl is left to
  // the editing keys.
  if (ev.key != KeyRune || !(ev.mod & ModAlt) || (ev.mod & ModCtrl)) return std::nullopt;
  std::vector<Menu> ms = menus();
  for (size_t i = 0; i < ms.size(); ++i) {
    if (hotOf(ms[i].label) == lowerRune(ev.rune)) return MenuStart{static_cast<int>(i), true};
  }
  // An Alt letter that no title has, such as Alt+X, goes on to the editing keys.
  return std::nullopt;
}

// The shortcuts shown are keys every terminal sends: a terminal sends
// Ctrl+H as Backspace, Ctrl+Shift+S as Ctrl+S and Shift+Alt+Backspace as
// Alt+Backspace, so those work in the Windows console only.
std::vector<Menu> menus() {
  auto act = [](void (Editor::*f)()) { return [f](Editor& e) { (e.*f)(); }; };
  // The topic is captured by value, as the parameter is gone by the time the item runs.
  auto help = [](std::string topic) { return [topic](Editor& e) { helpFor(e, topic); }; };
  return {
      {"&File",
       {
           {"&New", "", "Ctrl+N", "Removes the file from memory, to start a new one", false,
            act(&Editor::cmdNew), always},
           {"&Open...", "", "Ctrl+O", "Loads a file from disk", false, act(&Editor::cmdOpen), always},
           {"&Save", "", "Ctrl+S", "Saves the file", false, act(&Editor::cmdSave), always},
           {"Save &As...", "", "Ctrl+K,S", "Saves the file under a new name", false,
            act(&Editor::cmdSaveAs), always},
           {"&Close", "", "", "Closes the file; the one edited before it comes back", false,
            act(&Editor::cmdClose), always},
           {"Nex&t File", "", "F6", "Goes to the file edited before this one (Open keeps files open)",
            false, act(&Editor::nextFile), [](const Editor& e) { return !e.others.empty(); }},
           {"", "", "", "", true, nullptr, nullptr},
           {"&Print...", "", "Ctrl+P", "Prints all or part of the file", false, act(&Editor::cmdPrint), always},
           {"", "", "", "", true, nullptr, nullptr},
           {"E&xit", "", "Alt+X", "Leaves the editor", false, act(&Editor::cmdExit), always},
       }},
      {"&Edit",
       {
           {"&Undo", "Alt+Bksp", "Ctrl+Z", "Takes back the last change", false,
            act(&Editor::undo), [](const Editor& e) { return e.canUndo(); }},
           {"Re&do", "", "Ctrl+Y", "Puts back what Undo took", false,
            act(&Editor::redo), [](const Editor& e) { return e.canRedo(); }},
           {"", "", "", "", true, nullptr, nullptr},
           {"Cu&t", "Shift+Del", "Ctrl+X", "Moves the selected text to the Clipboard", false,
            act(&Editor::cut), selection},
           {"&Copy", "Ctrl+Ins", "Ctrl+C", "Copies the selected text to the Clipboard", false,
            act(&Editor::copy), selection},
           {"&Paste", "Shift+Ins", "Ctrl+V", "Puts the Clipboard's text at the cursor", false,
            act(&Editor::paste),
            [](const Editor& e) {
              // A clip of one empty line counts as empty too. With opts.clipboard set, Paste is
              // offered whatever clip holds.
              return e.opts.clipboard || !(e.clip.empty() || (e.clip.size() == 1 && e.clip[0].empty()));
            }},
           {"Cl&ear", "Del", "Del", "Erases the selected text", false, act(&Editor::clear),
            selection},
           {"", "", "", "", true, nullptr, nullptr},
           {"Select &All", "", "Ctrl+A", "Selects the whole file", false,
            act(&Editor::selectAll), always},
           {"&Go To Line...", "", "Ctrl+G", "Moves the cursor to a line", false, act(&Editor::gotoDialog), always},
       }},
      {"&Search",
       {
           {"&Find...", "Ctrl+Q,F", "Ctrl+F", "Finds text", false, act(&Editor::findDialog), always},
           {"Find &Next", "F3", "F3", "Finds the text of the last Find or Replace again", false,
            act(&Editor::repeatFind), always},
           {"Find &Previous", "Shift+F3", "Shift+F3",
            "Finds the text of the last Find or Replace again, backwards", false,
            act(&Editor::findPrevious), always},
           {"&Replace...", "Ctrl+Q,A", "Ctrl+R", "Finds text and replaces it", false, act(&Editor::replaceDialog), always},
           {"", "", "", "", true, nullptr, nullptr},
           {"&Check Batch File...", "", "", "Lists the mistakes the batch file checker finds in the text",
            false, cmdCheck, [](const Editor& e) { return static_cast<bool>(e.opts.check); }},
       }},
      {"&Options",
       {
           {"&Display...", "", "", "Sets the colours, the scroll bars and the tab stops", false,
            act(&Editor::displayDialog), always},
           {"&Keys...", "", "", "Chooses the shortcut keys: the modern ones or the WordStar ones",
            false, act(&Editor::keysDialog), always},
       }},
      {"&Help",
       {
           {"&Getting Started", "", "", "How to start using the editor", false, help("Getting Started"), always},
           {"&Keyboard", "", "", "The keys of the editor", false, help("Keyboard"), always},
           {"Key &Codes", "", "",
            "What each key sends on a terminal, the Windows console and a browser", false,
            help("Key Codes"),
            always},
           {"", "", "", "", true, nullptr, nullptr},
           {"&About...", "", "", "The version of Velmo", false, cmdAbout, always},
       }},
  };
}

}  // namespace velmo
