// Velmo, the EDIT-style editor: the editor's state and every operation on
// it. The operations are defined by job in editor.cpp (making an editor,
// the host's calls), motion.cpp, edit.cpp, clip.cpp, undo.cpp, keymap.cpp,
// draw.cpp, mouse.cpp, dialogs.cpp, filecmd.cpp and loop.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/result.h"
#include "Harbex/screen/screen.h"
#include "Velmo/buffer.h"
#include "Velmo/dialog.h"
#include "Velmo/fileformat.h"
#include "Velmo/files.h"
#include "Velmo/options.h"
#include "Velmo/settings.h"
#include "Velmo/theme.h"
#include "Velmo/undo.h"

namespace velmo {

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
};

struct FileState {
  std::string name;  // empty for Untitled
  Format fmt;
  std::string dir;   // directory the file dialog shows
  std::string spec;  // pattern of the file dialog
  harbex::FileInfo info;
  bool known = false;  // info is valid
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
  bool modified() const { return dirty; }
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
  void placeCursor();
  std::string title() const;
  int put(int x, int y, std::string_view text, int slot);
  void fill(int x, int y, int w, int h, char32_t c, int slot);
  void box(int x, int y, int w, int h, std::string_view title, int frameSlot, int titleSlot);
  void shadow(int x, int y, int w, int h);
  void dim(int x, int y);
  char32_t shown(int x, int y) const;
  int label(int x, int y, std::string_view text, int slot, int hotSlot);
  void setCell(int x, int y, char32_t r, int slot);
  int hMax() const;
  int hThumb() const;
  int vThumbRow() const;

  // The mouse.

  void mouse(const harbex::screen::Event& ev);
  std::pair<int64_t, int64_t> textAt(int x, int y) const;
  void dragTo(const harbex::screen::Event& ev);
  void pressScrollBar(int x, int y);

  // Dialogs.

  harbex::Result<ButtonId> runDialog(Dialog& d);
  ButtonId msgBox(std::string_view title, const std::vector<std::string>& lines,
                  const std::vector<std::string>& buttons);
  void drawDialog(const Dialog& d);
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
  void cmdSave();
  void cmdSaveAs();
  void cmdExit();
  void noteStat(const std::string& path);
  bool changedOnDisk(const std::string& path);
  static std::string describe(const harbex::Error& e);

  // Settings.

  void loadSettings();
  void saveSettings();
  void applySettings();

 private:
  void setLine(int64_t row, Line l);
  void spliceLines(int64_t from, int64_t count, std::vector<Line> ins);
  void spliceLines(int64_t from, int64_t count, const LineList& ins);
  Line spaces(int64_t n) const;
  void takeText(Decoded d);
  void stepFocus(Dialog& d, int dir);

  uint64_t nextBufferId_ = 1;
};

// The system clipboard's text as the editor takes it: at most 1 MiB (cut
// back to whole UTF-8 characters), line ends made "\n", control characters
// other than "\n" and tab dropped, as are C1 controls and U+FFFD.
std::string cleanClipboard(std::string_view text);

}  // namespace velmo
