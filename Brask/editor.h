// Brask, the vi editor: one Editor holds everything of one editing run (the
// text with its line ids, cursor and view, undo history, registers, marks,
// options, status message and the memory of the last commands). It draws on
// an abstract screen and reads and writes files through its host, so it runs
// the same over a terminal and over the fakes of the tests.
//
// The methods are grouped by the file that holds them: editor.cpp (state,
// change primitives, undo, registers, marks), normal.cpp (command loop,
// operators, editing commands), motion.cpp (motions and the mouse),
// insert.cpp, render.cpp (drawing and scrolling), prompt.cpp, ex.cpp (the
// command line), excmds.cpp (line commands), substitute.cpp, global.cpp,
// pager.cpp, fileio.cpp (files and recovery copies), visual.cpp,
// textobj.cpp (text objects), textmotion.cpp ({ } ( ) * #), replace.cpp (R,
// Ctrl-A, Ctrl-X), macro.cpp, incsearch.cpp (what searching shows, the
// prompts' history), subconfirm.cpp (":s///c") and buffers.cpp (several
// files).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Brask/cells.h"
#include "Brask/check.h"
#include "Brask/colour.h"
#include "Brask/files.h"
#include "Brask/history.h"
#include "Brask/keypump.h"
#include "Brask/layoutmarks.h"
#include "Brask/linetree.h"
#include "Brask/options.h"
#include "Brask/pattern.h"
#include "Brask/recovery.h"
#include "Brask/shell.h"
#include "Harbex/result.h"
#include "Harbex/screen/screen.h"

namespace brask {

using harbex::screen::Code;

struct Pos {
  std::int64_t line = 0;
  std::int64_t col = 0;
  friend auto operator<=>(const Pos&, const Pos&) = default;
};

struct Register {
  std::string text;  // UTF-8; linewise text is whole lines, each ending in "\n"
  bool linewise = false;
  bool block = false;  // a rectangle: its rows joined by "\n", put column by column
};

struct Mark {
  LineId id = 0;  // 0: not set
  std::int64_t col = 0;
};

// Where a motion goes and how an operator treats the range.
struct Motion {
  Pos pos;
  bool linewise = false;
  bool inclusive = false;
  bool jump = false;      // the position before it becomes the previous-context mark
  bool keepWant = false;  // vertical: the column comes from the wanted screen column
  bool wantEnd = false;   // later vertical moves stick to line ends
};

// The offset after a search pattern ("/pat/e+1"): kind 0 none, 'l' lines
// below (n < 0: above) the match, 'e' characters from its last character,
// 's' from its first.
struct SearchOffset {
  char kind = 0;
  std::int64_t n = 0;
};
harbex::Result<SearchOffset> parseSearchOffset(std::string_view text);

// What a shell command whose output is collected gave.
struct CommandRun {
  std::string out;
  std::string err;
  harbex::Status status;
  bool over = false;  // the output went beyond its cap (and is dropped)
};

// The lines of a command's output shown with its failure ("\n" ends a
// line, a final one makes no empty line; no control characters), then
// "shell returned: " and the failure.
std::vector<std::string> outputLines(std::string_view output, const harbex::Status& failure);

// A range a text object gives: characters from start up to end (not
// included), or the whole lines start.line..end.line.
struct TextRange {
  Pos start, end;
  bool linewise = false;
};

// The area of visual mode: kind 'v' (characters), 'V' (lines) or 'b'
// (a block of screen cells from left to right, or to every line's end).
struct Selection {
  char32_t kind = 0;
  Pos start, end;  // ordered; the end character is included
  std::int64_t left = 0, right = 0;
  bool toEnd = false;
  bool covers(std::int64_t line, std::int64_t index, std::int64_t cell) const;
};

// What drawing marks in the text: the visual selection, the matches of the
// last search ("hlsearch", found per line) and the match of a pattern
// being typed ("incsearch").
struct TextMarks {
  std::optional<Selection> sel;
  std::optional<Pattern> pattern;
  std::vector<Pattern::Match> found;  // of the line being drawn
  std::optional<std::pair<Pos, Pos>> typed;
  bool any() const { return sel || pattern || typed; }
  harbex::screen::Attr at(std::int64_t line, std::int64_t index, std::int64_t cell) const;
};

class Console;

class Editor {
 public:
  Editor(harbex::screen::Screen* screen, Files* files, Shell* shell = nullptr);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // The main loop: returns when the user quits, or with the input error
  // that ended the editing (end of input when the terminal went away).
  harbex::Status run();
  // Runs one ex command line; output becomes the status message, an error
  // is returned and not shown.
  harbex::Status exCommand(std::string_view text);
  // Loads a file (a missing one gives an empty buffer of that name).
  harbex::Status open(const std::string& name);
  // The files VI was given, in order: ":n" and ":N" go through them. The
  // caller opens the first.
  void setArgs(std::vector<std::string> names);
  // Loads a file and then the recovery copy of its unwritten changes.
  harbex::Status recover(const std::string& name);
  bool modified() const { return gen_ != savedGen_; }
  // The text as the file would be written.
  std::string text() const;

  // The line-end format ("unix" or "dos") a new buffer will be written
  // with, this one and each new file loaded later (":e new.txt"). Unlike
  // ":set fileformat", not a change: the buffer stays unmodified.
  void setNewFileFormat(std::string_view format) {
    newFileFormat_ = std::string(format);
    opt_.fileFormat = newFileFormat_;
  }
  // Shows a message (not an error) on the status line.
  void showMessage(std::string text) { setMessage(std::move(text)); }
  // Replaces the buffer by a decoded text, unnamed and unmodified (tests).
  void loadText(std::string_view bytes);
  // Where the lines of the prompts are kept between sessions; they are
  // read at once (nullptr: nowhere).
  void setHistoryStore(HistoryStore* store);

  const LineTree& lines() const { return text_; }
  Pos cursor() const { return cur_; }
  // Puts the cursor on a position (clamped), as a click would (tests).
  void setCursor(Pos p) {
    cur_ = p;
    moved();
  }
  const std::string& message() const { return msg_; }
  bool messageIsError() const { return err_; }
  const Options& options() const { return opt_; }
  const std::string& fileName() const { return name_; }
  std::optional<Register> reg(char32_t name) const { return getReg(name); }
  // What ":check" runs on the text; without one it is not available.
  void setChecker(Checker check) { checks_.checker = std::move(check); }
  // How the lines drawn are coloured ("syntax"); without one they are not.
  void setColourer(Colourer colour) { colourer_ = std::move(colour); }

 private:
  // editor.cpp
  void resetBuffer(LineTree lines, LineId lastId);
  void snapshot();
  void newGeneration() { gen_ = ++nextGen_; }
  void setLine(std::int64_t i, Line line);
  // Replaces the characters [a, b) of line i by text.
  void spliceLine(std::int64_t i, size_t a, size_t b, std::u32string_view text);
  void replaceLines(std::int64_t a, std::int64_t b, std::vector<Line> lines);
  // One undoable change: the lines [a, b) replaced by lines with the given
  // ids. A buffer left empty gets one empty line.
  void replaceWithIds(size_t a, size_t b, std::span<const Line> lines, std::span<const LineId> ids);
  void undoChange(std::int64_t count);
  void redoChange(std::int64_t count);
  void setReg(char32_t name, std::string text, bool linewise, bool yank);
  std::optional<Register> getReg(char32_t name) const;
  // The register to put or run; an empty one says so and gives none.
  std::optional<Register> filledReg(char32_t name);
  std::optional<Pos> markPos(const Mark& m) const;
  Mark markHere() const;
  void setMessage(std::string text, bool error = false, bool file = false);
  void clearMessage() { setMessage(""); }
  void clampCursor();
  std::int64_t lineCount() const { return static_cast<std::int64_t>(text_.size()); }
  const Line& lineAt(std::int64_t i) const { return text_.line(static_cast<size_t>(i)); }
  std::int64_t lineLen(std::int64_t i) const { return static_cast<std::int64_t>(lineAt(i).size()); }
  std::int64_t lastCol(std::int64_t i) const { return std::max<std::int64_t>(lineLen(i) - 1, 0); }
  // The column n characters on from col in line i (back for a negative n),
  // a character with the marks that join it counting as one, and stopping
  // at limit.
  std::int64_t stepClusters(std::int64_t i, std::int64_t col, std::int64_t n, std::int64_t limit) const;
  std::int64_t firstNonBlank(std::int64_t i) const;
  Line indentOf(std::int64_t i) const;
  void fileInfo();

  // normal.cpp
  void command();
  // The register ("x) and count that may come before a command, read from
  // k on; k is left at the first key after them.
  void readPrefix(Code& k, std::int64_t& count, char32_t& reg);
  bool normal(Code key, std::int64_t count, char32_t reg);
  Code key();
  Code keyMouse();
  // A queued key, else one from the screen with mouse events passed over;
  // a failed read ends input and gives Escape. A key read from the screen
  // is recorded for a macro where `recorded`. With `resized` given, a
  // resize gives no key (0) and sets it; without, it is passed over.
  Code nextKey(bool recorded, bool* resized);
  Code rawKey() { return nextKey(true, nullptr); }
  harbex::Result<ScreenEvent> pollEvent();
  bool operate(Code op, std::int64_t count, char32_t reg, Code preset);
  std::string textOf(Pos start, Pos end, bool linewise) const;
  void deleteText(Pos start, Pos end, bool linewise);
  // d and c over [start, end): the text goes to register reg and the cursor
  // where vi leaves it; c then inserts.
  void cutText(char32_t reg, Pos start, Pos end, bool linewise);
  void changeText(char32_t reg, Pos start, Pos end, bool linewise);
  Pos insertText(Pos at, std::string_view text);
  // The most a put may insert, in bytes of register text times its count.
  static constexpr size_t kMaxPut = 10485760;
  bool put(char32_t reg, std::int64_t count, bool before);
  bool replaceChars(std::int64_t count);
  bool join(std::int64_t count);
  bool toggleCase(std::int64_t count);
  void shift(std::int64_t first, std::int64_t last, std::int64_t steps, bool right);
  void repeat(std::int64_t count);
  bool filterOperator(std::int64_t first, std::int64_t last);

  // motion.cpp
  static bool isMotion(Code key);
  std::optional<Motion> motion(Code key, std::int64_t count, Code op);
  void moveTo(const Motion& m);
  std::int64_t colForWant(std::int64_t line) const;
  int wordClass(Pos p, bool big) const;
  std::optional<Pos> fwdWord(Pos p, std::int64_t count, bool big, bool opWaiting, bool& ok) const;
  std::optional<Pos> bckWord(Pos p, std::int64_t count, bool big) const;
  std::optional<Pos> endWord(Pos p, std::int64_t count, bool big, bool forChange) const;
  std::optional<Pos> matchBracket() const;
  std::optional<std::int64_t> find(char32_t kind, char32_t c, std::int64_t count, bool again) const;
  std::optional<Pos> searchMotion(bool backwards, std::int64_t count, Pos from);
  std::optional<Motion> searchWithOffset(bool backwards, std::int64_t count, Motion m);
  // search.cpp: a pattern compiled, or the one compiled last when it is
  // the same (":g" runs ":s" with one pattern on every line).
  harbex::Result<Pattern> compilePattern(const std::string& pattern, bool ignoreCase);
  void mouse(const harbex::screen::Event& ev);
  // A press counted with those just before it on the same cell: the
  // second selects the word there, the third the line.
  void countClick(const harbex::screen::Event& ev);
  void moved();
  std::optional<Pos> posAtCell(int x, int y);
  std::int64_t screenCol(std::int64_t line, std::int64_t col) const;

  // insert.cpp
  void insert(std::int64_t count, char32_t kind);
  void openLine(bool above);
  void insertKey(Code key);
  void insertRune(char32_t c);
  void insertBreak(bool indent);
  void insertPaste();
  void reindent(bool deeper);
  std::optional<std::u32string> typedText(const std::vector<Code>& keys) const;

  // render.cpp
  LineLayout layout(bool wrap, int width) const;
  // Walks the layout of a line from the last remembered mark before the
  // target, so a long line costs what is looked at, not its length.
  template <class F>
  CellPlace walkFrom(const Line& l, bool wrap, int width, LayoutMarks::Target target, std::int64_t at,
                     F&& fn) const {
    return walkLine(layoutMarks_, l, layout(wrap, width), target, at, std::forward<F>(fn));
  }
  std::int64_t colAtScreen(std::int64_t line, std::int64_t cell) const;
  TextArea textArea() const;
  // Rows of a line; `cap` bounds the walk (a line that tall does not fit).
  std::int64_t lineHeight(std::int64_t line, int width, std::int64_t cap) const;
  CellPlace cursorPlace(bool wrap, int width) const;
  void scrollToCursor();
  std::pair<std::int64_t, std::int64_t> visibleLines();
  std::pair<std::int64_t, std::int64_t> visibleLinesFrom(std::int64_t start);
  std::pair<std::int64_t, std::int64_t> visibleFrom(std::int64_t start, std::int64_t skip);
  // flush = false leaves the frame unflushed, for a caller that draws over
  // it (the pager).
  void render(bool flush = true);
  void drawRow(int row, int width, const std::vector<char32_t>& cells, int gutter,
               const std::vector<char32_t>& gutterCells, harbex::screen::Attr attr = 0,
               const std::vector<harbex::screen::Attr>* attrs = nullptr);
  void drawRow(int row, int width, const std::vector<harbex::screen::Cell>& cells, int gutter,
               const std::vector<char32_t>& gutterCells);
  void drawStatus(int width, int row, int& cursorX);
  void scrollPages(std::int64_t n);
  void scrollHalf(std::int64_t count, bool down);
  void scrollLines(std::int64_t n);

  // visual.cpp
  bool visual(char32_t kind, bool reselect);
  std::optional<Selection> selection() const;
  // The characters [first, second) of a line inside a block's cells.
  std::pair<std::int64_t, std::int64_t> blockCols(std::int64_t line, const Selection& s) const;
  bool visualOperate(Code op, char32_t reg, std::int64_t count, const Selection& s);
  void mapSelection(const Selection& s, const std::function<char32_t(char32_t)>& fn);
  void setBlockReg(char32_t name, std::string text, bool yank);
  bool putBlock(const Register& r, std::int64_t count, bool before);
  bool replaceSelection(const Selection& s, char32_t reg);
  // The block's text into a register (reg 0: the unnamed one), and out of
  // the lines unless yanked.
  void takeBlock(const Selection& s, char32_t reg, bool yank);
  // I or A on a block, or c (change: the block is cut into reg first).
  bool blockInsert(const Selection& s, bool append, bool change, char32_t reg = 0);

  // textobj.cpp
  std::optional<TextRange> textObject(Code kind, Code object, std::int64_t count) const;
  std::optional<TextRange> wordObject(bool around, bool big, std::int64_t count) const;
  std::optional<TextRange> sentenceObject(bool around) const;
  std::optional<TextRange> paragraphObject(bool around, std::int64_t count) const;
  std::optional<TextRange> bracketObject(bool around, char32_t open, char32_t close, std::int64_t count) const;
  std::optional<TextRange> quoteObject(bool around, char32_t quote) const;
  void flatParagraph(std::int64_t first, std::int64_t last, std::u32string& chars, std::vector<Pos>& at) const;
  static std::vector<std::int64_t> sentenceStartsIn(std::u32string_view chars);

  // textmotion.cpp: { } ( ) * # and the motions of later additions.
  std::optional<Motion> moreMotion(Code key, std::int64_t count, Code op);
  bool blankLine(std::int64_t i) const;
  std::optional<Pos> sentenceStop(Pos from, bool forward) const;
  std::optional<Motion> wordSearch(bool backwards, std::int64_t count, Motion m);

  // replace.cpp: R and Ctrl-A / Ctrl-X.
  void replaceMode(std::int64_t count);
  void overwriteRune(char32_t c, std::u32string& overwritten);
  bool addToNumber(std::int64_t delta);

  // macro.cpp
  static std::string keysText(const std::vector<Code>& keys);
  static std::vector<Code> textKeys(std::string_view text);
  void record(Code k);
  void startOrStopRecording();
  void playMacro(std::int64_t count);
  // A command of a playing macro failed: the rest of it is dropped.
  void macroFailed();

  // prompt.cpp
  // changed is told the text whenever it changes (for incsearch).
  std::optional<std::string> readLineWith(std::string_view prompt, std::string_view initial,
                                          const std::function<void(const std::string&)>& changed = {});
  // A line entered at a prompt goes into its history, and to the host's.
  void remember(char kind, const std::string& line);

  // incsearch.cpp: the match of a pattern being typed, the marks of
  // "hlsearch", and "smartcase".
  void showTypedMatch(const std::string& text, bool backwards, Pos origin);
  bool ignoresCase(std::string_view pattern, bool ignoreCase) const;
  TextMarks textMarks();
  void marksForLine(TextMarks& m, std::int64_t line) const;
  // render.cpp: the colour runs of a line to draw (none with "nosyntax").
  std::vector<ColourRun> lineColours(std::int64_t line);

  // ex.cpp
 public:
  struct Range;
  struct ExCall;
  struct ExCommand;

 private:
  static const std::vector<ExCommand>& exCommands();
  void ex(std::string_view text);
  harbex::Status exLine(std::string_view text, std::vector<std::string>& out, bool inGlobal);
  // One command of a line; `rest` is what follows its "|", if one does.
  harbex::Status exSingle(std::string_view text, std::vector<std::string>& out, bool inGlobal,
                          std::optional<std::string_view>& rest);
  harbex::Status exQuit(ExCall& c);
  harbex::Status exWrite(ExCall& c);
  harbex::Status exWriteQuit(ExCall& c);
  harbex::Status exXit(ExCall& c);
  harbex::Status quitAfterWrite(ExCall& c);
  harbex::Status exEdit(ExCall& c);
  harbex::Status exFile(ExCall& c);
  harbex::Status exSet(ExCall& c);
  harbex::Status exUndo(ExCall& c);
  harbex::Status exRedo(ExCall& c);
  harbex::Status exMark(ExCall& c);
  harbex::Status exNothing(ExCall& c);
  harbex::Status exNumberOf(ExCall& c);
  harbex::Status exNoHighlight(ExCall& c);  // incsearch.cpp
  // buffers.cpp: the argument list and the buffers kept while another is
  // edited.
  harbex::Status switchTo(const std::string& name, bool force);
  harbex::Status exNext(ExCall& c);
  harbex::Status exPrevious(ExCall& c);
  harbex::Status exArgs(ExCall& c);
  harbex::Status exBuffers(ExCall& c);
  harbex::Status exBuffer(ExCall& c);
  harbex::Status exWriteAll(ExCall& c);
  harbex::Status exQuitAll(ExCall& c);
  // E173 once, when files of the argument list were never reached.
  harbex::Status moreFilesToEdit();
  harbex::Result<Range> parseRange(std::string_view& text);
  harbex::Result<std::optional<std::int64_t>> parseAddressFrom(std::string_view& text,
                                                               std::int64_t base);
  harbex::Status write(const Range& r, std::string_view arg, bool force);
  harbex::Status appendTo(const std::string& target, std::int64_t from, std::int64_t to);
  harbex::Status edit(std::string name, bool force);
  harbex::Status setCommand(std::string_view arg, std::vector<std::string>& out);

  // excmds.cpp: the line commands.
  struct RegRange;
  harbex::Status exPrint(ExCall& c);
  harbex::Status exCopy(ExCall& c);
  harbex::Status exMove(ExCall& c);
  harbex::Status exDelete(ExCall& c);
  harbex::Status exYank(ExCall& c);
  harbex::Status exJoin(ExCall& c);
  harbex::Status exShift(ExCall& c);
  harbex::Status exRead(ExCall& c);
  harbex::Result<RegRange> regAndCount(const Range& r, std::string_view arg) const;
  harbex::Result<std::int64_t> destination(std::string_view arg);
  harbex::Status readFile(const Range& r, std::string_view name);
  void putLines(std::int64_t index, std::vector<Line> lines);
  harbex::Status moveLines(std::int64_t first, std::int64_t last, std::int64_t dest, bool move);
  std::string printLine(std::int64_t i, bool number, bool list) const;
  void reportLines(std::int64_t n, std::string_view word);

  // substitute.cpp
  harbex::Status exSubstitute(ExCall& c);
  // only: the lines (0-based, in order) of a ":g", each substituted as if
  // on its own, instead of the range.
  harbex::Status substitute(const Range& r, std::string_view patternPart, bool keepFlags,
                            std::string_view flagsPart, const std::vector<size_t>* only = nullptr);
  static bool substitutesEach(std::string_view command, std::string_view& patternPart);
  // subconfirm.cpp: asks whether the match (byte offsets in the line's
  // UTF-8 text) is to be replaced; y, n, a, q or l (Esc: q).
  char askSubstitute(std::int64_t line, std::string_view text, const Pattern::Span& match, const std::string& rep);

  // global.cpp
  harbex::Status exGlobal(ExCall& c);
  harbex::Status global(Range r, std::string_view arg, bool inverted, std::vector<std::string>& out);
  void deleteChosen(size_t from, const std::vector<bool>& chosen);
  static bool movesToTop(std::string_view command);
  void moveChosenToTop(size_t from, const std::vector<bool>& chosen);

  // normal.cpp: a long command (":g", ":s", a search) asks this now and
  // then; Ctrl-C, or the end of input (a hang-up), makes it give up.
  bool interruptRequested();
  harbex::Status interruptedError();
  // Undoes what the interrupted command changed.
  void rollBackInterrupted();

  // pager.cpp: output lines of a command, page by page.
  void show(const std::vector<std::string>& out);
  // A key for the pager; a resize gives none and sets `resized`.
  Code pagerKey(bool& resized) { return nextKey(false, &resized); }

  // shellcmd.cpp
  // The lines an ex command was given: 1-based, with the number of
  // addresses written (0: none).
  struct LineRange {
    std::int64_t first = 0, last = 0;
    int count = 0;
  };
  // The shell command an ex command (its full name, range, force flag and
  // argument) asks for, run; nothing when it is no shell command.
  std::optional<harbex::Status> shellCall(std::string_view name, const LineRange& r, bool force,
                                          std::string_view arg);
  harbex::Result<std::string> shellCommand(std::string_view text);
  const std::shared_ptr<KeyPump>& keyPump();
  harbex::Status bang(const LineRange& r, std::string_view text);
  harbex::Status filter(std::int64_t first, std::int64_t last, const std::string& command);
  harbex::Status readCommand(std::int64_t after, std::string_view text);
  harbex::Status writeToCommand(const LineRange& r, std::string_view text);
  harbex::Status runShell();
  CommandRun runCommand(const std::string& command, std::string input);
  void onConsole(const std::string& command, const std::vector<std::string>& header,
                 std::optional<std::string> input);
  void leaveConsole(Console& console);

  // check.cpp
  harbex::Status exCheck(ExCall& c);
  harbex::Status exCnext(ExCall& c);
  harbex::Status exCprevious(ExCall& c);
  harbex::Status goToFinding(std::int64_t step);

  // fileio.cpp
  harbex::Status load(const std::string& name, bool reportNew);
  void statFile();
  void saveRecovery(bool force);
  void removeRecovery();
  void checkRecovery();
  void recoveryWritten();

  harbex::screen::Screen* screen_;
  Files* files_;
  Shell* shell_;

  LineTree text_;  // never empty
  LineId nextId_ = 0;
  Pos cur_;
  std::int64_t want_ = 0;
  bool wantEnd_ = false;
  std::int64_t top_ = 0;
  std::int64_t topRow_ = 0;  // rows of the top line scrolled away (a line taller than the screen)
  std::int64_t left_ = 0;
  std::string name_;
  std::int64_t gen_ = 0, savedGen_ = 0, nextGen_ = 0;

  struct Snapshot {
    LineTree lines;
    Pos cur;
    std::int64_t gen = 0;
  };
  std::deque<Snapshot> undo_, redo_;
  // Undoes or redoes: moves up to count snapshots from `from` back into the
  // text, keeping the text each replaces on `to`; atEnd is the error when
  // there is none.
  void stepHistory(std::deque<Snapshot>& from, std::deque<Snapshot>& to, std::int64_t count, const char* atEnd);
  bool undoSaved_ = false;

  std::unordered_map<char32_t, Register> regs_;
  std::unordered_map<char32_t, Mark> marks_;
  Mark prevMark_;
  Options opt_;
  std::string newFileFormat_ = opt_.fileFormat;

  std::string msg_;
  bool err_ = false;
  bool msgFile_ = false;

  char32_t lastFind_ = 0, lastFindChar_ = 0;
  std::string lastSearch_;
  std::string lastSubPat_;  // empty: no substitution yet
  std::string lastRep_;
  std::string lastSubFlags_;
  struct CompiledPattern {
    std::string text;
    bool ignoreCase = false;
    Pattern pattern;
  };
  std::optional<CompiledPattern> lastCompiled_;
  bool lastBack_ = false;
  SearchOffset lastOffset_;
  // Where the last search matched and where its offset put the cursor.
  std::optional<std::pair<Pos, Pos>> lastLanded_;
  std::string altName_;

  std::deque<Code> queue_;
  std::vector<Code> rec_;
  std::vector<Code> dot_;
  std::int64_t dotCount_ = 0;
  bool replaying_ = false;
  std::vector<Code> insertRec_;
  bool inserting_ = false;
  bool cmdActive_ = false;
  std::string cmdline_;
  std::int64_t scroll_ = 0;
  bool quit_ = false;
  bool mouseOK_ = false;
  struct Click {
    int x = 0, y = 0;
    std::chrono::steady_clock::time_point at{};
    int count = 0;  // 0: a key came after it
  } click_;
  std::deque<ScreenEvent> evbuf_;
  std::string pasted_;  // the text of the last paste key() gave
  std::optional<harbex::Error> inputError_;  // sticky: every later key is Esc

  std::optional<FileStamp> diskInfo_;
  std::int64_t recoveryGen_ = 0;
  LineTree offered_;  // the text last handed to the keeper
  // The text the file held when it was last read or written (a recovery
  // copy may then be kept as changes to the file itself).
  std::optional<LineTree> diskText_;
  bool diskDos_ = false;
  bool readOnlyByFile_ = false;  // "readonly" was set because the file may not be written
  // Another session's copy of this file exists (E325 was shown). Copies
  // are per session, so this one still keeps its own.
  bool recoveryBlocked_ = false;
  std::string recoveredFrom_;   // identity of the copy this buffer was recovered from
  std::int64_t recoveredGen_ = 0;  // the generation the recovered text had
  bool abandonAsked_ = false;   // ":q!" of recovered text was asked once
  std::unique_ptr<RecoveryKeeper> keeper_;
  std::string lastShell_;
  std::shared_ptr<KeyPump> pump_;  // made by the first shell command
  mutable LayoutMarks layoutMarks_;
  LineLoader changeLoader_;  // the blocks the lines made by substitutions go into
  bool interrupted_ = false;  // the running command was interrupted
  std::chrono::steady_clock::time_point nextPoll_{};
  std::function<bool()> stop_;  // interruptRequested, for the pattern scans
  // The findings of the last ":check", each with the line it was on (the
  // finding follows it through changes), and the one gone to last (-1:
  // none yet).
  struct CheckList {
    Checker checker;
    std::vector<CheckFinding> found;
    std::vector<Mark> at;
    std::int64_t current = -1;
  } checks_;
  Colourer colourer_;
  // The colours of the lines drawn in the frame before and in this one:
  // lines are immutable, so one still sharing a line's storage still has
  // its colours (of the buffer's name then).
  struct ColourCache {
    std::string name;
    std::vector<std::pair<Line, std::vector<ColourRun>>> before, drawn;
  } colourCache_;

  char32_t recording_ = 0;     // the register "q" records into, 0 when not recording
  std::vector<Code> macroKeys_;
  char32_t lastMacro_ = 0;     // the register "@" played last
  bool macroRunning_ = false;  // keys of a macro are in the queue
  std::int64_t macroBudget_ = 0;
  PromptHistory cmdHistory_, searchHistory_;
  HistoryStore* historyStore_ = nullptr;
  bool noHighlight_ = false;  // ":noh" until the next search
  std::optional<std::pair<Pos, Pos>> typedMatch_;  // incsearch: where the typed pattern matches
  bool replacing_ = false;  // insert mode overwrites (R)
  char32_t visual_ = 0;  // the kind of visual mode on, 0 outside it
  Pos vAnchor_;          // the end of the selection the cursor is not at
  bool vToEnd_ = false;  // a block stretched to every line's end by "$"
  struct LastVisual {
    char32_t kind = 0;
    Mark anchor, cursor;
    bool toEnd = false;
  } lastVisual_;

  // A buffer not on screen: all of its state, or only its name and number
  // when its changes were given up.
  struct Buffer {
    int number = 0;
    bool loaded = false;
    std::string name;
    LineTree text;
    Pos cur;
    std::int64_t want = 0, top = 0, topRow = 0, left = 0;
    bool wantEnd = false;
    std::int64_t gen = 0, savedGen = 0;
    std::deque<Snapshot> undo, redo;
    std::unordered_map<char32_t, Mark> marks;
    Mark prevMark;
    std::string fileFormat;
    bool readOnlyByFile = false;
    std::optional<FileStamp> diskInfo;
    LastVisual lastVisual;
    bool recoveryBlocked = false;
  };
  Buffer takeBuffer();
  void putBuffer(Buffer b);
  std::vector<Buffer> hidden_;  // in the order of their numbers
  int bufNumber_ = 1, nextBufNumber_ = 2;
  std::vector<std::string> args_;
  size_t argAt_ = 0;
  bool moreFilesWarned_ = false;
};

}  // namespace brask
