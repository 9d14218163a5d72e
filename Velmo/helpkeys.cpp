// The Keyboard help page: the keys of the modern and the WordStar key map.
#include <cstdio>

#include "Velmo/help.h"

namespace velmo {

namespace {

// One line of the page. The rows supply text only and bind no key, so a change in what a key does
// has to be carried over to them by hand.
struct KeyRow {
  const char* group;  // non-empty where a group starts
  // At most 23 characters leave two blanks before the description, because the format pads to 24
  // and adds one. wrapLines takes only a gap of two or more for a column break, so longer keys
  // would make a wrapped description go on under the keys. "Alt+X, Ctrl+Q, Ctrl+K,Q" uses all 23.
  const char* keys;
  // Single blanks only: a second wide gap in the row would stop wrapLines from indenting to this
  // column.
  const char* what;
};

// The page keeps the order of the rows, and a group lasts until the next row with a non-empty
// group. The first row has to name one, or the page would start without a heading or a blank line
// after the intro.
constexpr KeyRow kModernKeys[] = {
    {"Moving the cursor", "Left, Right", "A character left or right (Ctrl+D is right)"},
    {"", "Up, Down", "A line up or down (Ctrl+E is up)"},
    {"", "Ctrl+Left, Ctrl+Right", "A word left or right"},
    {"", "Home", "The first character of the line that isn't a space"},
    {"", "End", "The end of the line"},
    {"", "Ctrl+Enter", "The start of the next line (Ctrl+J)"},
    {"", "Ctrl+Home, Ctrl+End", "The start or the end of the file"},
    {"", "Ctrl+G", "Go to a line by its number"},
    {"Scrolling", "Ctrl+Up, Ctrl+Down", "The text a line up or down (Ctrl+W)"},
    {"", "PgUp, PgDn", "A window up or down"},
    {"", "Ctrl+PgUp, Ctrl+PgDn", "A window left or right"},
    {"Selecting", "Shift+a cursor key", "Select as the cursor moves; across lines, whole lines"},
    {"", "Shift+Ctrl+Left, Right", "Select a word at a time"},
    {"", "Shift+Ctrl+Home, End", "Select to the start or the end of the file"},
    {"", "Ctrl+A", "Select the whole file"},
    {"Clipboard", "Ctrl+X", "Cut the selection to the Clipboard (Shift+Del)"},
    {"", "Ctrl+C", "Copy the selection to the Clipboard (Ctrl+Ins)"},
    {"", "Ctrl+V", "Paste the Clipboard at the cursor (Shift+Ins)"},
    {"", "Ctrl+K,Y", "Cut the line"},
    {"Undo", "Ctrl+Z", "Take back the last change (Alt+Backspace)"},
    {"", "Ctrl+Y", "Put back what Undo took (Ctrl+Shift+Z, Shift+Alt+Backspace: Windows console)"},
    {"Typing", "Ins", "Insert or overstrike"},
    {"", "Enter", "A new line, indented as the one above"},
    {"", "Tab, Shift+Tab", "To the next tab stop; with lines selected, indent or unindent them"},
    {"", "Ctrl+K,Tab", "A tab character (Ctrl+Tab where the terminal sends it)"},
    {"Deleting", "Backspace", "The character left of the cursor"},
    {"", "Del", "The character at the cursor, or the selection"},
    {"", "Ctrl+T", "The rest of the word"},
    {"Searching", "Ctrl+F", "Find"},
    {"", "F3, Ctrl+L", "Find Next"},
    {"", "Shift+F3", "Find Previous"},
    {"", "Ctrl+H, Ctrl+R", "Replace (a terminal sends Ctrl+H as Backspace: use Ctrl+R)"},
    {"Bookmarks", "Ctrl+K,0-3", "Set bookmark 0, 1, 2 or 3"},
    {"", "Alt+0-3", "Go to a bookmark"},
    {"Files", "Ctrl+N", "New"},
    {"", "Ctrl+O", "Open (the files open before stay open)"},
    {"", "F6", "The next open file"},
    {"", "Ctrl+S, Ctrl+K,D", "Save (the serial console of Plan 9 sends no Ctrl+S: use Ctrl+K,D)"},
    {"", "Ctrl+Shift+S, Ctrl+K,S", "Save As (a terminal can't send Ctrl+Shift+S: use Ctrl+K,S)"},
    {"", "Ctrl+P", "Print"},
    {"", "Alt+X, Ctrl+Q, Ctrl+K,Q", "Exit (the serial console of Plan 9 sends no Ctrl+Q: use Ctrl+K,Q)"},
    {"Menus and help", "Alt", "The menu bar (Alt+letter: that menu)"},
    {"", "Esc, F10", "The menu bar, where there is no Alt key"},
    {"", "F1", "Help"},
};

// A separate full list rather than changes to the modern one, since the same keys differ in
// meaning: Ctrl+Y cuts the line here and puts back an undone change there. A row that holds for
// both maps, such as F1, has to be edited in both tables.
constexpr KeyRow kWordStarKeys[] = {
    {"Moving the cursor", "Left, Right", "A character left or right (Ctrl+S, Ctrl+D)"},
    {"", "Up, Down", "A line up or down (Ctrl+E, Ctrl+X)"},
    {"", "Ctrl+Left, Ctrl+Right", "A word left or right (Ctrl+A, Ctrl+F)"},
    {"", "Home", "The first character of the line that isn't a space"},
    {"", "Ctrl+Q,S", "The start of the line"},
    {"", "End", "The end of the line (Ctrl+Q,D)"},
    {"", "Ctrl+Enter", "The start of the next line (Ctrl+J)"},
    {"", "Ctrl+Q,E, Ctrl+Q,X", "The top or the bottom of the window"},
    {"", "Ctrl+Home, Ctrl+End", "The start or the end of the file"},
    {"Scrolling", "Ctrl+Up, Ctrl+Down", "The text a line up or down (Ctrl+W, Ctrl+Z)"},
    {"", "PgUp, PgDn", "A window up or down (Ctrl+R, Ctrl+C)"},
    {"", "Ctrl+PgUp, Ctrl+PgDn", "A window left or right"},
    {"Selecting", "Shift+a cursor key", "Select as the cursor moves; across lines, whole lines"},
    {"", "Shift+Ctrl+Left, Right", "Select a word at a time"},
    {"", "Shift+Ctrl+Home, End", "Select to the start or the end of the file"},
    {"Clipboard", "Shift+Del", "Cut the selection to the Clipboard"},
    {"", "Ctrl+Ins", "Copy the selection to the Clipboard"},
    {"", "Shift+Ins", "Paste the Clipboard at the cursor"},
    {"", "Ctrl+Y", "Cut the line"},
    {"", "Ctrl+Q,Y", "Cut to the end of the line"},
    {"Undo", "Alt+Backspace", "Take back the last change"},
    {"", "Shift+Alt+Backspace", "Put back what Undo took (Windows console; else Edit, Redo)"},
    {"Typing", "Ins", "Insert or overstrike (Ctrl+V)"},
    {"", "Enter", "A new line, indented as the one above"},
    {"", "Ctrl+N", "Break the line at the cursor; the cursor stays"},
    {"", "Tab, Shift+Tab", "To the next tab stop; with lines selected, indent or unindent them"},
    {"", "Ctrl+P, Ctrl+key", "Type a control character (Ctrl+P, Tab: a tab character)"},
    {"Deleting", "Backspace", "The character left of the cursor (Ctrl+H)"},
    {"", "Del", "The character at the cursor, or the selection (Ctrl+G)"},
    {"", "Ctrl+T", "The rest of the word"},
    {"Searching", "Ctrl+Q,F", "Find"},
    {"", "Ctrl+Q,A", "Replace"},
    {"", "F3", "Find Next (Ctrl+L)"},
    {"", "Shift+F3", "Find Previous"},
    {"Bookmarks", "Ctrl+K,0-3", "Set bookmark 0, 1, 2 or 3"},
    {"", "Ctrl+Q,0-3", "Go to a bookmark"},
    {"Files", "F6", "The next open file (File, Open keeps the files open before)"},
    {"Menus and help", "Alt", "The menu bar (Alt+letter: that menu)"},
    {"", "Esc, F10", "The menu bar, where there is no Alt key"},
    {"", "F1", "Help"},
};

// The final newline ends the intro's last line; the newline that keyList puts before a group then
// makes the blank line between them.
constexpr const char* kModernIntro =
    "These are the modern keys of Velmo. Keys in brackets do the same.\n"
    "Options, Keys chooses the WordStar keys instead.\n";
constexpr const char* kWordStarIntro =
    "These are the WordStar keys of Velmo. Keys in brackets do the same.\n"
    "Options, Keys chooses the modern keys instead.\n";

// Taking the array by reference lets N be deduced, so the loop knows where each table ends: 44
// rows in one, 40 in the other, with no end marker.
template <size_t N>
std::string keyList(const char* intro, const KeyRow (&rows)[N]) {
  std::string text = intro;
  for (const KeyRow& r : rows) {
    if (*r.group) text.append("\n").append(r.group).append("\n");
    char line[160];
    // The description starts at index 2 + 24 + 1 = 27, and when a row is wrapped it goes on there
    // in windows of 54 columns or more, since wrapLines drops an indent over half the width.
    // snprintf cuts a row at 159 characters, and the newline would go first, running the next row
    // on; with keys of up to 24 characters that leaves 131 for the description.
    std::snprintf(line, sizeof line, "  %-24s %s\n", r.keys, r.what);
    text += line;
  }
  // The first newline makes a blank line after the last row. None follows the links, because
  // splitLines would turn it into an empty last line. Both names must be ones that topicText
  // knows.
  return text + "\n    <Key Codes>    <Getting Started>";
}

}  // namespace

// Any mode other than WordStar gets the modern page. The text is built anew at each call, and the
// caller owns it.
std::string keyboardTopic(KeyMode keys) {
  return keys == KeyMode::WordStar ? keyList(kWordStarIntro, kWordStarKeys)
                                   : keyList(kModernIntro, kModernKeys);
}

}  // namespace velmo
