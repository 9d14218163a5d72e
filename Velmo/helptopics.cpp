// The texts of the help topics. A name between "<" and ">" links to that
// topic.
#include <algorithm>
#include <utility>

#include "Velmo/help.h"

namespace velmo {

namespace {

// Each name is what a link or a cleaned menu label is looked up by, so it must match them letter
// for letter and occur once, since the first match wins. No text may be empty: topicText takes an
// empty one for an unknown name. Line breaks are fixed here, as wrapLines splits long lines but
// does not join short ones, so a written line should stay within the 76 characters that the tests
// allow. A link has to open and close on the same line, because links pairs its brackets line by
// line. The last line has no newline, which would show as an empty line.
constexpr std::pair<std::string_view, std::string_view> kTopics[] = {
    {"Getting Started",
     "Velmo edits one text file at a time. Type to insert text; Ins switches\n"
     "between inserting and overstriking. The arrow keys, Home, End, PgUp and\n"
     "PgDn move the cursor; Ctrl+Home and Ctrl+End go to the start and the end.\n"
     "\n"
     "Hold Shift while moving to select text. Ctrl+X cuts it, Ctrl+C copies it\n"
     "and Ctrl+V pastes it; Ctrl+Z takes back the last change. The keys are the\n"
     "modern ones unless Options, Keys chose the WordStar ones: <Keyboard>.\n"
     "\n"
     "Alt opens the menu bar, Alt and a letter opens that menu; where there is\n"
     "no Alt key, Esc or F10 do. On a Mac, Option and the letter work as Alt.\n"
     "In the menus and the dialogs the highlighted letters choose, Tab moves\n"
     "to the next field, Enter carries out and Esc cancels.\n"
     "\n"
     "The status line shows the line and the column of the cursor. The mouse\n"
     "places the cursor, selects by dragging, scrolls with the wheel and the\n"
     "scroll bars, and opens the menus.\n"
     "\n"
     "F1 shows help wherever you are; Tab moves to the next topic in a help\n"
     "text, Enter shows it and Alt+F1 goes back.\n"
     "    <File menu>    <Search menu>"},
    {"File menu",
     "The File menu starts, loads, saves and prints files and leaves Velmo.\n"
     "Files are read as UTF-8 (with or without a byte order mark) or, when\n"
     "they are not UTF-8, as code page 437, and they are saved the same way\n"
     "with the same line endings.\n"
     "\n"
     "  <New>  <Open>  <Save>  <Save As>  <Close>  <Next File>\n"
     "  <Print>  <Exit>"},
    {"Edit menu",
     "The Edit menu takes back changes and moves text through the Clipboard.\n"
     "Cut, Copy and Clear need a selection.\n"
     "\n"
     "  <Undo>  <Redo>  <Cut>  <Copy>  <Paste>\n"
     "  <Clear>  <Select All>  <Go To Line>"},
    {"Search menu",
     "The Search menu finds text and replaces it.\n"
     "\n"
     "  <Find>  <Find Next>  <Find Previous>  <Replace>\n"
     "  <Check Batch File>"},
    {"Options menu",
     "The Options menu sets how Velmo looks and which keys it uses.\n"
     "\n"
     "  <Display>  <Keys>"},
    {"Help menu",
     "The Help menu shows the help topics and the version of Velmo.\n"
     "\n"
     "  <Getting Started>  <Keyboard>  <Key Codes>  <About>"},
    {"New",
     "New (Ctrl+N in the modern keys) removes the file from memory and starts\n"
     "an empty one, named Untitled until you save it. If the text has changes\n"
     "that are not saved, you are asked first whether to save them.\n"
     "\n"
     "    <File menu>"},
    {"Open",
     "Open (Ctrl+O in the modern keys) loads a file. Type its name in the name\n"
     "field, or pick it in the lists: the files that match the pattern on the\n"
     "left, the directories and the drives on the right. A name with * or ?\n"
     "changes the pattern; \"..\" goes up a directory and [-X-] changes to\n"
     "drive X.\n"
     "The file edited before stays open beside the new one (an empty Untitled\n"
     "text is replaced); F6 goes back to it, and opening a file that is open\n"
     "already goes to it.\n"
     "\n"
     "    <File menu>    <Next File>    <Close>"},
    {"Close",
     "Close closes the file being edited, asking first about changes that\n"
     "are not saved. The file edited before it comes back; when it was the\n"
     "only one, an empty Untitled text takes its place.\n"
     "\n"
     "    <File menu>"},
    {"Next File",
     "Next File (F6) goes to another open file, in turn, each with its own\n"
     "cursor and its own Undo. Exit asks about every file with changes.\n"
     "\n"
     "    <File menu>"},
    {"Save",
     "Save (Ctrl+S) writes the text to its file. The new text goes to a\n"
     "temporary file first, which then replaces the old one, so a failed save\n"
     "leaves the old file as it was. If another program changed the file since\n"
     "it was loaded, you are asked before it is overwritten. An Untitled text\n"
     "is saved with Save As.\n"
     "\n"
     "    <File menu>"},
    {"Save As",
     "Save As (Ctrl+K,S in the modern keys, or Ctrl+Shift+S in the Windows\n"
     "console) writes the text under a new name, chosen as in Open. An\n"
     "existing file is only replaced after you agree. A file you may not\n"
     "write, marked Read-only in the status line, is saved this way.\n"
     "\n"
     "    <File menu>"},
    {"Print",
     "Print (Ctrl+P in the modern keys) sends the whole text, or the selected\n"
     "lines, to the printer, when the system offers one.\n"
     "\n"
     "    <File menu>"},
    {"Exit",
     "Exit (Alt+X, Ctrl+Q or Ctrl+K,Q in the modern keys) leaves Velmo. If\n"
     "the text has changes that are not saved, you are asked first whether to\n"
     "save them.\n"
     "\n"
     "    <File menu>"},
    {"Undo",
     "Undo (Ctrl+Z; Alt+Backspace in the WordStar keys) takes back the last\n"
     "change. Typing, Backspace or Del in one place is one change of up to 40\n"
     "keys; moving the cursor ends it. Any other key or command, a paste and a\n"
     "whole Replace are one change each.\n"
     "\n"
     "    <Edit menu>"},
    {"Redo",
     "Redo (Ctrl+Y; Shift+Alt+Backspace in the WordStar keys, which only the\n"
     "Windows console sends) puts back what Undo took, until the text is\n"
     "changed again.\n"
     "\n"
     "    <Edit menu>"},
    {"Cut",
     "Cut (Ctrl+X in the modern keys; Shift+Del) moves the selected text to\n"
     "the Clipboard.\n"
     "\n"
     "    <Edit menu>"},
    {"Copy",
     "Copy (Ctrl+C in the modern keys; Ctrl+Ins) copies the selected text to\n"
     "the Clipboard; the text stays as it is.\n"
     "\n"
     "Cut and Copy also give the text to the terminal's own clipboard, so\n"
     "that other programs can paste it (over ssh too), where the terminal is\n"
     "known to take it that way (kitty, Alacritty, foot, WezTerm, iTerm2) or\n"
     "the variable QORSH_OSC52 is on; inside tmux that needs its option\n"
     "set-clipboard on. Text pasted with the terminal's paste key arrives as\n"
     "typed text.\n"
     "\n"
     "    <Edit menu>"},
    {"Paste",
     "Paste (Ctrl+V in the modern keys; Shift+Ins) puts the Clipboard's text\n"
     "at the cursor. With a selection, the selection is replaced. Whole lines\n"
     "cut or copied are put above the cursor's line.\n"
     "\n"
     "    <Edit menu>"},
    {"Clear",
     "Clear (Del) erases the selected text without keeping it in the\n"
     "Clipboard.\n"
     "\n"
     "    <Edit menu>"},
    {"Select All",
     "Select All (Ctrl+A in the modern keys) selects the whole file.\n"
     "\n"
     "    <Edit menu>"},
    {"Go To Line",
     "Go To Line (Ctrl+G in the modern keys) asks for a line number and moves\n"
     "the cursor to the start of that line.\n"
     "\n"
     "    <Edit menu>"},
    {"Find",
     "Find (Ctrl+F; Ctrl+Q,F in the WordStar keys) asks for the text to find,\n"
     "proposing the word at the cursor, and selects the next place where it\n"
     "is. Match Upper/Lowercase and Whole Word narrow the search.\n"
     "\n"
     "With Regular Expression the text is a pattern: . any character,\n"
     "[a-z] one of a set, x* x+ x? repeats, ^ and $ the line's start and end,\n"
     "\\b a word's edge, (...) a group, a|b either. A match never spans lines.\n"
     "\n"
     "Up and Down in the field bring back the texts of earlier searches.\n"
     "\n"
     "    <Search menu>    <Replace>"},
    {"Find Next",
     "Find Next (F3) finds the text of the last Find or Replace again, after\n"
     "the cursor, going on from the start of the file at its end.\n"
     "\n"
     "    <Search menu>"},
    {"Find Previous",
     "Find Previous (Shift+F3) finds the text of the last Find or Replace\n"
     "again, before the cursor, going on from the end of the file at its\n"
     "start.\n"
     "\n"
     "    <Search menu>"},
    {"Replace",
     "Replace (Ctrl+R; Ctrl+Q,A in the WordStar keys) finds text and replaces\n"
     "it. Find and Verify shows each place and asks; Replace All replaces every\n"
     "one. Both say how many were changed.\n"
     "\n"
     "With Regular Expression (see <Find>), \\1 to \\9 in the replacement stand\n"
     "for the text of each group of the match, \\0 for the whole match and \\\\\n"
     "for one backslash. Up and Down in either field bring back earlier texts.\n"
     "\n"
     "    <Search menu>"},
    {"Check Batch File",
     "Check Batch File looks for the common mistakes of batch files in the\n"
     "text as it is now, changes not yet saved included: a GOTO or CALL to a\n"
     "label that does not exist, a variable set and read in the same block,\n"
     "SET with a blank before the equals sign, and the other mistakes that\n"
     "qorsh /check finds. Each finding is listed with its line and column;\n"
     "Enter goes to the one chosen. Nothing is run.\n"
     "\n"
     "    <Search menu>"},
    {"Display",
     "Display sets the colours of the text and its background, whether the\n"
     "scroll bars show, and the distance between tab stops. OK keeps the\n"
     "choice in the settings file for the next time.\n"
     "\n"
     "Wrap long lines shows a line wider than the window on as many rows as it\n"
     "needs; Up and Down then move by those rows. Line numbers shows each\n"
     "line's number left of it.\n"
     "\n"
     "    <Options menu>"},
    {"Keys",
     "Keys chooses the shortcut keys: the modern ones (Ctrl+C, Ctrl+V,\n"
     "Ctrl+S...) or the WordStar ones (Ctrl+E, Ctrl+S, Ctrl+D, Ctrl+X and the\n"
     "Ctrl+K and Ctrl+Q prefixes). The choice is kept for the next time.\n"
     "\n"
     "    <Options menu>    <Keyboard>"},
    {"About",
     "About shows the name and the version of Velmo.\n"
     "\n"
     "    <Help menu>"},
};

}  // namespace

// Tries the names in table order and stops at the first match. The view returned points into a
// string literal, so it stays valid for the whole run and the caller has nothing to free.
// "Keyboard" and "Key Codes" give an empty view as well, although they are topics; topicText
// answers those two itself before it asks here.
std::string_view tableTopic(std::string_view name) {
  // The pair is copied, but it holds only two views, so no topic text is copied with it.
  for (auto [topic, text] : kTopics) {
    // Whole names are compared, case included: "Find" does not stop at "Find Next", and "find"
    // matches nothing.
    if (topic == name) return text;
  }
  // The empty view is the only sign of an unknown name. topicText answers it with the text of
  // Getting Started, and the tests use it to tell the generated pages from the written ones, so a
  // placeholder text here would break both.
  return {};
}

// Gives the names in table order, starting with "Getting Started", without the two generated
// pages; a caller that wants every topic has to add those. The vector is new at each call, but its
// views point into the table's literals and outlive it.
std::vector<std::string_view> tableTopicNames() {
  std::vector<std::string_view> names;
  for (auto [topic, text] : kTopics) names.push_back(topic);
  return names;
}

}  // namespace velmo
