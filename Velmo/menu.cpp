/*
 * Builds the menu table and does the arithmetic for its labels. menus() makes the table anew on
 * each call, pairing entries with the editor method they run and a test of whether they apply. An
 * ampersand in a label marks the next character as its hot key: hotOf reads that character, while
 * plainLabel removes the mark before labelWidth and menuX measure the text in screen columns.
 */
#include "Velmo/menu.h"

#include <utf8proc.h>

#include "Velmo/editor.h"
#include "Velmo/width.h"

namespace velmo {

namespace {

bool always(const Editor&) { return true; }
bool selection(const Editor& e) { return e.hasSel(); }

// The characters of UTF-8 text, invalid bytes as U+FFFD.
std::u32string runesOf(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c = nextUtf8(s, i);
    // A bad byte keeps a place in the label here, whereas LineList::fromUtf8 drops it.
    out += c == kNotUtf8 ? U'\uFFFD' : c;
  }
  return out;
}

}  // namespace

// Returns the character after the first ampersand in lower case, so "E&xit" gives x. The result is
// 0 if there is no ampersand or nothing follows it. Callers must lower the typed letter before
// comparing, as isMenuKey does.
char32_t hotOf(std::string_view label) {
  std::u32string r = runesOf(label);
  size_t i = r.find(U'&');
  if (i == std::u32string::npos || i + 1 >= r.size()) return 0;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r[i + 1])));
}

std::string plainLabel(std::string_view label) {
  std::string out;
  bool mark = false;
  for (char c : label) {
    // Only an ampersand right after a dropped one is kept, so "&&" leaves a single "&". Going byte
    // by byte is enough, because "&" cannot occur inside a longer UTF-8 sequence.
    if (c == '&' && !mark) {
      mark = true;
      continue;
    }
    mark = false;
    out += c;
  }
  return out;
}

int labelWidth(std::string_view label) {
  int w = 0;
  for (char32_t c : runesOf(plainLabel(label))) w += runeWidth(c);
  return w;
}

std::vector<int> menuX(const std::vector<Menu>& ms, int cols) {
  std::vector<int> xs;
  int x = 1;
  for (size_t i = 0; i < ms.size(); ++i) {
    int len = labelWidth(ms[i].label);
    // The last menu is placed from the right edge, the others from column 1 with two columns
    // between titles. With 80 columns File, Edit, Search and Options start at 1, 7, 13 and 21, and
    // Help at 80 - 4 - 3 = 73.
    xs.push_back(i + 1 == ms.size() ? cols - len - 3 : x);
    x += len + 2;
  }
  return xs;
}

std::vector<Menu> menus() {
  // Wraps an Editor method as a function taking the editor, so the table is not tied to one
  // editor.
  auto act = [](void (Editor::*f)()) { return [f](Editor& e) { (e.*f)(); }; };
  // Rows with the flag set are separators and have neither action nor test, so the flag must be
  // checked before calling either. Other rows may also have a null action. A title's hot letter is
  // claimed by isMenuKey together with Alt, so a new title takes that key away from editKey.
  return {
      {"&File",
       {
           {"&New", "", "Ctrl+N", "Removes the file from memory, to start a new one", false,
            act(&Editor::cmdNew), always},
           {"&Open...", "", "Ctrl+O", "Loads a file from disk", false, nullptr, always},
           {"&Save", "", "Ctrl+S", "Saves the file", false, act(&Editor::cmdSave), always},
           {"Save &As...", "", "Ctrl+Shift+S", "Saves the file under a new name", false,
            act(&Editor::cmdSaveAs), always},
           {"", "", "", "", true, nullptr, nullptr},
           {"&Print...", "", "Ctrl+P", "Prints all or part of the file", false, nullptr, always},
           {"", "", "", "", true, nullptr, nullptr},
           {"E&xit", "", "Alt+X", "Leaves the editor", false, act(&Editor::cmdExit), always},
       }},
      {"&Edit",
       {
           {"&Undo", "Alt+Bksp", "Ctrl+Z", "Takes back the last change", false,
            act(&Editor::undo), [](const Editor& e) { return e.canUndo(); }},
           {"Re&do", "Shift+Alt+Bksp", "Ctrl+Y", "Puts back what Undo took", false,
            act(&Editor::redo), [](const Editor& e) { return e.canRedo(); }},
           {"", "", "", "", true, nullptr, nullptr},
           {"Cu&t", "Shift+Del", "Ctrl+X", "Moves the selected text to the Clipboard", false,
            act(&Editor::cut), selection},
           {"&Copy", "Ctrl+Ins", "Ctrl+C", "Copies the selected text to the Clipboard", false,
            act(&Editor::copy), selection},
           {"&Paste", "Shift+Ins", "Ctrl+V", "Puts the Clipboard's text at the cursor", false,
            act(&Editor::paste),
            [](const Editor& e) {
              // With the clipboard option on, Paste is offered whatever clip holds. Otherwise a
              // clip of one empty line counts as nothing to paste, and the size is tested before
              // clip[0] is read.
              return e.opts.clipboard || !(e.clip.empty() || (e.clip.size() == 1 && e.clip[0].empty()));
            }},
           {"Cl&ear", "Del", "Del", "Erases the selected text", false, act(&Editor::clear),
            selection},
           {"", "", "", "", true, nullptr, nullptr},
           {"Select &All", "", "Ctrl+A", "Selects the whole file", false,
            act(&Editor::selectAll), always},
           {"&Go To Line...", "", "Ctrl+G", "Moves the cursor to a line", false, nullptr, always},
       }},
      {"&Search",
       {
           {"&Find...", "", "Ctrl+F", "Finds text", false, nullptr, always},
           {"Find &Next", "F3", "F3", "Finds the text of the last Find or Replace again", false,
            nullptr, always},
           {"Find &Previous", "Shift+F3", "Shift+F3",
            "Finds the text of the last Find or Replace again, backwards", false, nullptr, always},
           {"&Replace...", "", "Ctrl+H", "Finds text and replaces it", false, nullptr, always},
       }},
      {"&Options",
       {
           {"&Display...", "", "", "Sets the colours, the scroll bars and the tab stops", false,
            nullptr, always},
           {"&Keys...", "", "", "Chooses the shortcut keys: the modern ones or the WordStar ones",
            false, nullptr, always},
       }},
      {"&Help",
       {
           {"&Getting Started", "", "", "How to start using the editor", false, nullptr, always},
           {"&Keyboard", "", "", "The keys of the editor", false, nullptr, always},
           {"Key &Codes", "", "",
            "What each key sends on a terminal, the Windows console and a browser", false, nullptr,
            always},
           {"", "", "", "", true, nullptr, nullptr},
           {"&About...", "", "", "The version of Velmo", false, nullptr, always},
       }},
  };
}

}  // namespace velmo
