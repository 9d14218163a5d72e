// Velmo, the EDIT-style editor: the editor's state and every operation on
// it. The operations are defined by job in editor.cpp (making an editor,
// the host's calls), motion.cpp, edit.cpp, clip.cpp, undo.cpp, keymap.cpp,
// draw.cpp, mouse.cpp, dialogs.cpp, filecmd.cpp and loop.cpp.
#pragma once

#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/recovery.h"
#include "Harbex/result.h"
#include "Harbex/screen/screen.h"
#include "Velmo/buffer.h"
#include "Velmo/dialog.h"
#include "Velmo/fileformat.h"
#include "Velmo/files.h"
#include "Velmo/options.h"
#include "Velmo/regex.h"
#include "Velmo/settings.h"
#include "Velmo/theme.h"
#include "Velmo/undo.h"

namespace velmo {

// What a change or a save of a file the user may not write is told.
inline constexpr const char* kLockedMessage =
    "File is read-only. Use Save As to write it under another name.";

struct Menu;
struct MenuItem;

// A bookmark.
struct Mark {
  bool set = false;
  int64_t x = 0;  // display column
  int64_t y = 0;  // line
};

// What a mouse drag moves.
enum class Drag : uint8_t { None = 0, Text = 1, VThumb = 2, HThumb = 3 };

struct Ui {
  Theme theme;
  int cols = 80, rows = 24;  // screen size in use
  std::string message;       // status line for the next draw
  // Drawing stops at this column and row while a dialog draws its items.
  int clipRight = INT_MAX, clipBottom = INT_MAX;
};

struct FileState {
  std::string name;  // empty for Untitled
  Format fmt;
  std::string dir;   // directory the file dialog shows
  std::string pattern;  // the file dialog's file name pattern
  harbex::FileInfo info;
  bool known = false;  // info is valid
  bool locked = false;  // the user may not write the file: its changes need Save As
  bool told = false;    // the first change of a locked file was announced
  // The version on disk the user chose not to reload.
  std::optional<harbex::FileInfo> declined;
};

// The state Find, Replace, Find Next and Find Previous share.
struct FindState {
  std::string what;  // the text searched for
  std::string to;    // its replacement
  bool matchCase = false;
  bool wholeWord = false;
  bool used = false;  // a search text was set by a dialog or by Find Next
  bool regex = false;  // what is a regular expression; to may name its groups
  // The texts of earlier searches and replacements, oldest first.
  std::vector<std::string> whatHistory{}, toHistory{};
  // what compiled, for the next search (with the case rule it had).
  mutable std::shared_ptr<const LineRegex> re{};
  mutable std::string reFor{};
  mutable bool reCase = false;
};

// Recovery copies of this session and the offer of an earlier one's.
struct RecoveryState {
  uint64_t state = 0;   // undo state of the text last handed over, 0: none
  std::string name;     // the file that copy is for
  bool offered = false;  // an earlier session's copy waits for the user
  std::string identity;  // that copy's session
  std::optional<harbex::Time> time;  // when it was written
};

// A file open beside the one being edited, with everything that is its own:
// the text, the cursor and the window, the selection, bookmarks, the file's
// state, undo and its recovery copy.
struct Document {
  Buffer buf;
  int64_t cx = 0, cy = 0, want = 0, top = 0, left = 0, topSub = 0;
  bool sel = false, all = false, dirty = false;
  int64_t ax = 0, ay = 0;
  std::array<Mark, 4> marks{};
  FileState file{};
  UndoState undoLog{};
  RecoveryState rec{};
};

// Message box answers are button ids: the label without "&", in lower case.
using ButtonId = std::string;

class Editor {
 public:
  // scr may be null (an editor that only edits); files may be null (no
  // loading or saving).
  Editor(harbex::screen::Screen* scr, std::shared_ptr<Files> files, Options opts);

  // For hosts.

  // Loads a file before run; a file that does not exist gives an empty
  // text under its name.
  harbex::Status open(const std::string& path);
  // The event loop, until the user quits or the input ends (both normal
  // ends; quit tells them apart). A screen error is returned.
  harbex::Status run();
  // Changes not saved, in any open file.
  bool modified() const {
    for (const Document& d : others) {
      if (d.dirty) return true;
    }
    return dirty;
  }
  // Replaces the text (UTF-8, split at "\n"), as New and Open do.
  void setText(std::string_view utf8);
  std::string text() const { return buf.string(); }
  // The selected text, empty without a selection.
  std::string selection() const;
  bool readOnly() const { return opts.readOnly; }
  void cut();
  void copy();
  void paste();
  void clear();
  void undo();
  void redo();
  // A bracketed paste: line ends made "\n", tabs kept, other control
  // characters dropped, inserted as characters.
  void insertPaste(std::string_view utf8);

  // The editor's state.

  harbex::screen::Screen* scr;
  std::shared_ptr<Files> files;
  Options opts;
  Buffer buf;
  int64_t cx = 0, cy = 0;  // cursor: display column and line
  int64_t want = 0;        // the column vertical motion keeps
  int64_t top = 0, left = 0;
  int64_t winW = 78, winH = 21;
  bool sel = false;
  int64_t ax = 0, ay = 0;  // the selection's anchor; the cursor is the other end
  bool over = false;       // overwrite mode
  LineList clip;           // pieces of text between "\n"s
  bool clipLine = false;   // the clip holds whole lines
  bool dirty = false;
  std::array<Mark, 4> marks;
  char32_t prefix = 0;  // k, p or q of a pending two-key command
  int64_t tabStop = 8;
  bool quit = false;
  Ui ui;
  FileState file;
  FindState find;
  Settings settings;
  UndoState undoLog;
  bool all = false;     // set by Select All
  bool undone = false;  // this event was an Undo or Redo
  bool clipOut = false;  // the clip changed during this event
  bool clipWarned = false;
  Drag drag = Drag::None;

  // Lines, widths and positions.

  int64_t lastLine() const { return static_cast<int64_t>(buf.size()) - 1; }
  LineView line(int64_t row) const { return buf[static_cast<size_t>(row)]; }
  int64_t lineWidth(int64_t row) const { return line(row).width(tabStop); }
  ColPos colIndex(int64_t row, int64_t col) const { return line(row).colIndex(col, tabStop); }
  int64_t indexCol(int64_t row, size_t i) const { return line(row).indexCol(i, tabStop); }
  int64_t effectiveTab() const { return tabStop > 0 ? tabStop : 8; }

  // Cursor and motions.

  void move(int64_t col, int64_t row, bool extend);
  int64_t snap(int64_t row, int64_t col) const;
  int64_t leftCol() const;
  int64_t rightCol() const;
  std::pair<int64_t, int64_t> wordLeft() const;   // column, line
  std::pair<int64_t, int64_t> wordRight() const;  // column, line
  int64_t firstNonBlank(int64_t row) const;
  void vertical(int64_t n, bool extend);
  void scroll(int64_t n);
  void page(int64_t n, bool extend);
  void scrollSide(int64_t n);
  void show();
  // Puts the cursor, the selection's anchor and the window's first line
  // back inside the text, after a change that took lines away.
  void keepInText();
  void gotoMark(int n);
  void setMark(int n);

  // Selection.

  bool hasSel() const;
  bool allSel() const;
  bool lineSel() const;
  std::pair<int64_t, int64_t> selLines() const;  // [first, end)
  std::pair<size_t, size_t> selCols() const;     // character indexes on the cursor line
  LineList selText(bool& lines) const;
  void selectAll();
  void deleteSel();

  // Editing.

  LineView padTo(int64_t row, int64_t col);
  void typeRune(char32_t c);
  void insertText(const LineList& pieces);
  void enter();
  void splitHere();
  void backspace();
  void del();
  void cutLine();
  void cutToEnd();
  void deleteWordRest();
  void tab();
  void indent(int dir);
  void nextLineStart();

  // Clipboard.

  // The text Paste inserts: the system clipboard's text as characters when
  // it differs from the clip, else the clip.
  LineList pasteText(bool& lines);
  void flushClip();

  // Undo.

  Snapshot snapshot() const;
  void recordUndo(Snapshot before, const harbex::screen::Event& ev);
  void restore(const Snapshot& s);
  void markClean();
  void resetUndo();
  bool canUndo() const { return !undoLog.undo.empty(); }
  bool canRedo() const { return !undoLog.redo.empty(); }

  // Keys.

  bool editKey(const harbex::screen::Event& ev);
  bool modernCtrl(char32_t letter, bool shift);
  bool ctrlKey(char32_t letter, bool shift);
  bool prefixKey(char32_t prefix, const harbex::screen::Event& ev);

  // The main loop.

  harbex::Status handle(const harbex::screen::Event& ev);
  harbex::Status dispatch(const harbex::screen::Event& ev);

  // Drawing.

  void layout();
  void draw();
  void drawWindow();
  void drawLine(int i);
  void drawScrollBars();
  void drawRef(std::string_view text, bool withPosition);
  void drawMenuBar(int selected, bool active);
  void drawMenu(const std::vector<Menu>& ms, int i, int item);
  void placeCursor();
  std::string title() const;
  // Text from column x, cut before column end (and the screen's edge).
  int put(int x, int y, std::string_view text, int slot, int end = INT_MAX);
  void fill(int x, int y, int w, int h, char32_t c, int slot);
  void box(int x, int y, int w, int h, std::string_view title, int frameSlot, int titleSlot);
  void shadow(int x, int y, int w, int h);
  // Dims the cells [from, to] of a row; coveredLeft: the cell left of from
  // is under the box.
  void dimRun(int y, int from, int to, bool coveredLeft);
  char32_t shown(int x, int y) const;
  int label(int x, int y, std::string_view text, int slot, int hotSlot);
  // Text on a row of w cells (blank filled, cut at the end).
  void putWithin(int x, int y, int w, std::string_view text, int slot);
  void setCell(int x, int y, char32_t r, int slot);
  // The character r with the marks that join it (0 after the last).
  void setCell(int x, int y, char32_t r, int slot, const std::array<char32_t, 4>& marks);
  int hMax() const;
  int hThumb() const;
  int vThumbRow() const;

  // Soft wrap and line numbers (wrap.cpp).

  // One row of the window: a part of a line, or nothing past the text.
  struct RowSpan {
    int64_t line = -1;          // -1: past the end of the text
    int64_t from = 0;           // the first display column it shows
    int64_t to = INT64_MAX;     // the column where the next row of the line starts
    int sub = 0;                // which row of its line
  };
  bool wrapping() const { return settings.wrap; }
  // Cells of the line-number column (0 without one).
  int gutter() const;
  // The first column of each screen row of a line when wrapped ({0} when
  // not); the cursor's line gets more rows where the cursor stands past
  // its end.
  std::vector<int64_t> wrapStarts(int64_t row) const;
  // Which of a line's rows holds column col.
  static int rowOfCol(const std::vector<int64_t>& starts, int64_t col);
  // The window's rows from top (and topSub).
  std::vector<RowSpan> windowRows() const;
  // The window's row that shows the cursor (-1 when none).
  int cursorWindowRow(const std::vector<RowSpan>& rows) const;
  // show and vertical when wrapped.
  void showWrapped();
  // Puts the window's first row that many rows above the cursor's.
  void topRowsAbove(int64_t above);
  void verticalRows(int64_t n, bool extend);
  // The number drawn beside a line's first row, right-aligned in the column.
  std::string lineNumberText(int64_t row) const;
  int64_t topSub = 0;          // wrapped: the first row of line top shown
  int64_t wantX = 0;           // wrapped: the column within a row Up and Down keep
  int64_t wantFor = -1;        // the want that wantX was taken from
  std::vector<RowSpan> drawnRows;  // the window's rows while drawWindow or shadow uses them

  // The menus.

  // The menu mode, on menu (its pull-down open or not), until an item is
  // chosen (it runs with the menus closed) or the menus are left.
  harbex::Status menuLoop(int menu, bool open);
  void choose(const MenuItem& item);
  bool enabled(const MenuItem& item) const;

  // The mouse.

  void mouse(const harbex::screen::Event& ev);
  std::pair<int64_t, int64_t> textAt(int x, int y) const;
  void dragTo(const harbex::screen::Event& ev);
  void pressScrollBar(int x, int y);

  // Dialogs.

  harbex::Result<ButtonId> runDialog(Dialog& d);
  // runDialog, where the Help button shows the topic of the dialog's title
  // and the dialog goes on.
  harbex::Result<ButtonId> runDialogWithHelp(Dialog& d);
  ButtonId msgBox(std::string_view title, const std::vector<std::string>& lines,
                  const std::vector<std::string>& buttons);
  void drawDialog(const Dialog& d);
  // Narrows text fields that would reach past the screen's edge.
  void fitFields(Dialog& d) const;
  // Column, row, visible.
  std::tuple<int, int, bool> dialogCursor(const Dialog& d) const;
  std::pair<ButtonId, bool> dialogKey(Dialog& d, const harbex::screen::Event& ev);
  std::pair<ButtonId, bool> dialogMouse(Dialog& d, const harbex::screen::Event& ev);
  // Turns a Mac Option character into Alt and its letter when the letter
  // is one of hots.
  harbex::screen::Event altLetter(const harbex::screen::Event& ev,
                                  const std::vector<char32_t>& hots) const;

  // Files.

  void newFile();
  bool askSave();
  bool saveTo(const std::string& path);
  bool saveAs();
  void cmdNew();
  void cmdOpen();
  void cmdSave();
  void cmdSaveAs();
  void cmdExit();
  void cmdPrint();
  // The Open (open) or Save As file dialog: the chosen path, empty when
  // cancelled.
  std::string fileDialog(bool open);
  void noteStat(const std::string& path);
  // Whether the user may write the file (the status line shows when not).
  void noteLocked(const std::string& path);
  bool changedOnDisk(const std::string& path);
  // When the text has no changes and its file was changed on disk since it
  // was loaded or saved (and the user did not already decline that version),
  // offers to load it again. True when it asked.
  bool offerReload();
  // How long without input before offerReload looks at the file.
  std::chrono::milliseconds reloadIdle{1000};
  static std::string describe(const harbex::Error& e);

  // Search, replace and Go To Line.

  void findDialog();
  void replaceDialog();
  void gotoDialog();
  void repeatFind();
  void findPrevious();
  std::string wordAt() const;
  bool matchAt(LineView l, size_t index, const std::u32string& pattern) const;
  // The compiled pattern in regular-expression mode (null otherwise, and
  // for a pattern that does not compile).
  std::shared_ptr<const LineRegex> findRegex() const;
  // The first match of the search text in the line starting in [from, to),
  // the last one starting in [from, to] for lastMatchIn.
  std::optional<Span> firstMatchIn(LineView l, size_t from, size_t to) const;
  std::optional<Span> lastMatchIn(LineView l, size_t from, size_t to) const;
  // What replaces the match at index of the line.
  std::u32string replacementAt(LineView l, const Span& m) const;
  // The reason the dialog's search or replacement text cannot be used (in
  // regular-expression mode), empty when it can.
  std::vector<std::string> badPattern(const Dialog& d) const;
  // Line and character index of the next match (the previous one for
  // searchPrev), wrapping around the text.
  std::tuple<int64_t, size_t, bool> search(bool skipAtCursor) const;
  std::tuple<int64_t, size_t, bool> searchPrev() const;
  void selectMatch(int64_t row, size_t index);
  bool findNext();
  Dialog searchBox(std::string_view title, bool withReplace);
  void takeOptions(const Dialog& d);
  void verify();
  int64_t changeAll();

  // Recovery copies.

  // Hands a copy of the changed text to the keeper when the text changed
  // since the last one; force writes it before returning.
  void saveRecovery(bool force);
  // Removes this session's copy of name.
  void removeRecovery(const std::string& name);
  // Looks for an earlier session's copy of the file just opened.
  void checkRecovery();
  // Asks whether to take an earlier session's copy.
  void offerRecovery();
  harbex::Status loadRecovery();
  RecoveryState rec;

  // Several files (documents.cpp).

  // The other open files, the one edited before this first.
  std::vector<Document> others;
  // Exchanges the file being edited with others[i].
  void switchTo(size_t i);
  // F6: the file edited before this one.
  void nextFile();
  // File > Close: this file goes (asking about its changes); the one edited
  // before it comes back, or an empty Untitled when there is none.
  void cmdClose();
  // Makes an open file the one edited; false when path is not open.
  bool switchToOpen(const std::string& path);
  // Before Open loads another file: keeps this one open beside it, with an
  // empty text in its place; false (nothing done) for an empty Untitled
  // text without changes, which the new file replaces.
  bool putAside();
  // Asks about the changes of every other open file; false when cancelled.
  bool askSaveOthers();

  // Settings.

  void loadSettings();
  void saveSettings();
  void applySettings();
  void displayDialog();
  void keysDialog();

 private:
  void setLine(int64_t row, Line l);
  void spliceLines(int64_t from, int64_t count, std::vector<Line> ins);
  void spliceLines(int64_t from, int64_t count, const LineList& ins);
  Line spaces(int64_t n) const;
  void takeText(Decoded d);
  void stepFocus(Dialog& d, int dir);

  uint64_t nextBufferId_ = 1;
  // Declared last: its thread ends before the rest of the editor goes.
  std::unique_ptr<harbex::RecoveryKeeper> keeper_;
};

// The status message after a save: "Saved 1,234 lines" (the lines the
// file holds as written).
std::string savedMessage(const LineList& lines, const Format& fmt);

// The system clipboard's text as the editor takes it: at most 1 MiB (cut
// back to whole UTF-8 characters), line ends made "\n", control characters
// other than "\n" and tab dropped, as are C1 controls and U+FFFD.
std::string cleanClipboard(std::string_view text);

}  // namespace velmo
