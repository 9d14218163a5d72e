#include "Qorsh/lineedit.h"


#include <algorithm>
#include <utility>

#include "Harbex/term/fullscreen.h"
#include "Harbex/term/width.h"
#include "Qorsh/complete.h"
#include "Qorsh/histsearch.h"
#include "Qorsh/promptlines.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

using harbex::screen::Code;
using namespace harbex::screen;

namespace {

constexpr Code F(int n) { return keyCode(KeyF1 + n - 1); }

const char* const kOverwriteCursor = "\x1b[2 q";
const char* const kDefaultCursor = "\x1b[0 q";
const char* const kPastesOn = "\x1b[?2004h";
const char* const kPastesOff = "\x1b[?2004l";

// Marks a pasted character that goes into the line as it is, even where
// its code is a key's (a tab).
constexpr Code kLiteral = 0x10000000;
constexpr Code kPasteCode = keyCode(KeyPaste);

// Lines entered before that are kept for searching: past this many, the
// oldest go.
constexpr size_t kPastKept = 20000;

// Builds a control sequence, such as ESC [ 3 A for three rows up. Terminals take a count of 0 as 1
// in cursor moves, so draw() asks only for counts above 0.
std::string csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

bool isBlankRune(int32_t c) { return c == ' ' || c == '\t'; }

// Control characters, DEL, surrogates and values past the last code point are not text. Ctrl+Z
// would be refused here, so handle() passes it to type() directly.
bool isTyped(Code c) {
  return c >= 0x20 && c <= 0x10ffff && c != 0x7f && !(c >= 0xd800 && c <= 0xdfff);
}

std::vector<int32_t> toRunes(std::string_view s) {
  std::vector<int32_t> out;
  for (size_t i = 0, len = 0; i < s.size(); i += len) out.push_back(decodeRune(s, i, len));
  return out;
}

std::string toUtf8(const std::vector<int32_t>& runes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && i < runes.size(); ++i) appendRune(out, runes[i]);
  return out;
}

std::string toUtf8(const std::vector<int32_t>& runes) { return toUtf8(runes, runes.size()); }

// Moves the column past a character w columns wide. A double-width
// character that does not fit in the last column of a row goes to the next.
int advance(int col, int w, int W) {
  // Columns run on across rows: col / W is the row, col % W the place in it. With W 10, a
  // double-width character at column 9 starts at 10 and ends at 12.
  if (w == 2 && col % W == W - 1) ++col;
  return col + w;
}

int charWidth(int32_t c) {
  if (c < 0) return 1;
  return harbex::term::terminalWidth(static_cast<char32_t>(c));
}

bool isControl(int32_t c) { return c >= 0 && (c < 0x20 || c == 0x7f); }

// How many bytes of UTF-8 a code point of the line came from.
size_t runeBytes(int32_t c) {
  if (c < 0x80) return 1;  // ASCII, or a byte that was no UTF-8
  if (c < 0x800) return 2;
  return c < 0x10000 ? 3 : 4;
}

// Switches the drawing to the style of a paint.
void paintWith(std::string& out, Paint p) {
  std::string_view style = paintStyle(p);
  out += "\x1b[0";
  if (!style.empty()) {
    out += ';';
    out += style;
  }
  out += 'm';
}

// Appends how a character of the line shows: a control character as ^ and
// a letter, a byte that is no UTF-8 as the replacement character.
void render(std::string& out, int& col, int32_t c, int W) {
  if (isControl(c)) {
    out += '^';
    out += c == 0x7f ? '?' : static_cast<char>(c + 0x40);
    // The two characters advance one by one, since the pair may be split over two rows, unlike a
    // double-width character.
    col = advance(advance(col, 1, W), 1, W);
  } else if (c < 0) {
    out += "\xEF\xBF\xBD";
    col = advance(col, 1, W);
  } else {
    appendRune(out, c);
    col = advance(col, charWidth(c), W);
  }
}

// The index of the last code point of the escape sequence that begins at
// runes[i] (an ESC): a control sequence ESC [ ... final, an operating-system
// command ESC ] ... BEL or ESC \, or ESC, intermediates and a final
// character. An unfinished sequence runs to the end.
size_t escapeEnd(const std::vector<int32_t>& runes, size_t i) {
  const size_t n = runes.size();
  if (i + 1 >= n) return i;
  size_t j = i + 2;
  if (runes[i + 1] == '[') {
    while (j < n && runes[j] >= 0x20 && runes[j] <= 0x3f) ++j;
    // For ESC [ 1 ; 3 2 m the loop stops at the m, the first character outside the parameter and
    // intermediate range. The min keeps the index valid when the text ends first.
    return std::min(j, n - 1);
  }
  if (runes[i + 1] == ']') {
    for (; j < n; ++j) {
      if (runes[j] == 0x07) return j;
      if (runes[j] == 0x1b && j + 1 < n && runes[j + 1] == '\\') return j + 1;
    }
    return n - 1;
  }
  j = i + 1;
  while (j < n && runes[j] >= 0x20 && runes[j] <= 0x2f) ++j;
  return std::min(j, n - 1);
}

// The column after the prompt, as the terminal shows it: escape sequences
// (colours from $E) take no columns, a bell none, a backspace ($H) one back.
int promptEnd(std::string_view prompt, int W) {
  std::vector<int32_t> runes = toRunes(prompt);
  int col = 0;
  for (size_t i = 0; i < runes.size(); ++i) {
    int32_t c = runes[i];
    if (c == 0x1b) {
      i = escapeEnd(runes, i);
    } else if (c == '\b') {
      if (col % W > 0) --col;
    } else if (c != 0x07) {
      col = advance(col, c >= 0 && c < 0x20 ? 1 : charWidth(c), W);
    }
  }
  return col;
}

// A popup line as shown: cut to fit in max columns; cols is set to the
// columns it takes.
std::string fitted(std::string_view text, int max, int& cols) {
  std::string out;
  int col = 0;
  for (int32_t c : toRunes(text)) {
    std::string piece;
    int next = col;
    // No column reached here is the last of a row max + 2 wide, so the wrapping rule of advance()
    // stays out of it. Rendering into piece first keeps a pair like ^Z from being cut in half.
    render(piece, next, c, max + 2);
    if (next > max) break;
    out += piece;
    col = next;
  }
  cols = col;
  return out;
}

// Clears the popup on every way out of a question or the list.
struct PopupScope {
  std::vector<std::string>& popup;
  ~PopupScope() { popup.clear(); }
};

}  // namespace

LineEditor::LineEditor(std::shared_ptr<harbex::term::KeyTerminal> t, Completer complete)
    : t_(std::move(t)), complete_(std::move(complete)) {}

harbex::Result<std::string> LineEditor::readLine(std::string_view prompt) {
  prompt_ = prompt;
  line_.clear();
  cursor_ = 0;
  insert_ = true;
  endCycle();
  menu_.reset();
  cursorRow_ = 0;
  drawn_ = {};
  popup_.clear();
  ending_ = false;
  search_.reset();
  if (pastes_) write(kPastesOn);
  auto got = edit();
  if (!insert_) write(kDefaultCursor);
  if (pastes_) write(kPastesOff);
  return got;
}

harbex::Result<Code> LineEditor::nextKey() {
  for (;;) {
    if (!pending_.empty()) {
      Code c = pending_.front();
      pending_.pop_front();
      return c;
    }
    auto key = t_->readKey();
    if (!key || *key != kPasteCode) return key;
    queuePaste(t_->takePaste());
  }
}

void LineEditor::queuePaste(std::string_view text) {
  // Each line end (CR, LF or CR LF) is an Enter; a tab goes in as a tab;
  // other control characters mean nothing in a pasted command.
  for (size_t i = 0, len = 0; i < text.size(); i += len) {
    int32_t c = decodeRune(text, i, len);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++len;
      pending_.push_back(kCodeEnter);
    } else if (c == '\t') {
      pending_.push_back(kLiteral | c);
    } else if (isTyped(c)) {
      pending_.push_back(c);
    }
  }
}

harbex::Result<std::string> LineEditor::edit() {
  draw();
  for (;;) {
    auto key = nextKey();
    if (!key) return key.error();
    if (*key != kCodeTab && !menu_) endCycle();
    if ((*key & kLiteral) != 0) {
      menu_.reset();
      endCycle();
      type(*key & ~kLiteral);
      if (pending_.empty()) draw();
      continue;
    }
    auto step = search_ ? handleSearch(*key) : menu_ ? handleMenu(*key) : handle(*key);
    if (!step) return step.error();
    if (*step == Step::Accept) return accept();
    if (*step == Step::Interrupt) return interrupt();
    if (search_) {
      popup_ = {searchPrompt()};
    } else if (menu_) {
      popup_ = menuLines();
    } else {
      popup_.clear();
    }
    // The keys of a paste are drawn once they are all in.
    if (pending_.empty()) draw();
  }
}

std::string LineEditor::accept() {
  // The final draw needs the cursor after the whole text: the line break then lands below a
  // wrapped line and not inside it.
  cursor_ = line_.size();
  ending_ = true;
  popup_.clear();
  draw();
  write("\r\n");
  std::string line = toUtf8(line_);
  hist_.add(line);
  if (!line.empty()) {
    past_.push_back(line);
    // Drops to the newest 10000 once there are 20001, so the costly erase at the front of the
    // vector comes rarely and not with each line past the limit.
    if (past_.size() > kPastKept) past_.erase(past_.begin(), past_.end() - kPastKept / 2);
  }
  return line;
}

// Ends the line on screen as accept() does, but enters it in neither hist_ nor past_.
harbex::Error LineEditor::interrupt() {
  cursor_ = line_.size();
  ending_ = true;
  popup_.clear();
  draw();
  write("^C\r\n");
  return harbex::interruptedError();
}

harbex::Result<LineEditor::Step> LineEditor::handle(Code key) {
  switch (key) {
    case kCodeEnter: case ctrlCode('j'):
      if (continues_ && continues_(toUtf8(line_))) {
        line_.push_back('\n');
        cursor_ = line_.size();
        break;
      }
      return Step::Accept;
    case ctrlCode('c'): return Step::Interrupt;
    case kCodeEscape: line_.clear(); cursor_ = 0; break;
    case kCodeLeft: cursor_ = clusterBefore(cursor_); break;
    case kCodeRight: if (!takeSuggestion()) stepRight(); break;
    case F(1): stepRight(); break;
    case kCodeHome: cursor_ = 0; break;
    case kCodeEnd: if (!takeSuggestion()) cursor_ = line_.size(); break;
    case ctrlCode('r'): startSearch(); break;
    case ctrlCode(kCodeLeft): wordLeft(); break;
    case ctrlCode(kCodeRight): wordRight(); break;
    case kCodeInsert: toggleInsert(); break;
    case kCodeDelete:
      line_.erase(line_.begin() + static_cast<long>(cursor_),
                  line_.begin() + static_cast<long>(clusterAfter(cursor_)));
      break;
    case kCodeBackspace: case ctrlCode('h'): {
      size_t start = clusterBefore(cursor_);
      line_.erase(line_.begin() + static_cast<long>(start),
                  line_.begin() + static_cast<long>(cursor_));
      cursor_ = start;
      break;
    }
    case kCodeUp: case F(5): historyBack(); break;
    case kCodeDown: historyForward(); break;
    case kCodePgUp: historyOldest(); break;
    case kCodePgDn: historyNewest(); break;
    case F(2): if (auto st = copyUpTo(); !st) return st.error(); break;
    case F(3): copyRest(); break;
    case F(4): if (auto st = deleteUpTo(); !st) return st.error(); break;
    case F(6): case ctrlCode('z'): type(0x1a); break;
    case F(7): return pickFromList();
    case F(8): searchBack(); break;
    case F(9): if (auto st = pickNumber(); !st) return st.error(); break;
    case kCodeTab: complete(); break;
    default: if (isTyped(key)) type(key); break;
  }
  return Step::Edit;
}

// A character and the marks that join it (an accent typed after its
// letter) are one step of the cursor and one deletion.
size_t LineEditor::clusterBefore(size_t at) const {
  if (at == 0) return 0;
  --at;
  while (at > 0 && harbex::term::joinsBase(static_cast<char32_t>(line_[at]))) --at;
  return at;
}

size_t LineEditor::clusterAfter(size_t at) const {
  if (at >= line_.size()) return line_.size();
  ++at;
  while (at < line_.size() && harbex::term::joinsBase(static_cast<char32_t>(line_[at]))) ++at;
  return at;
}

void LineEditor::stepRight() {
  if (cursor_ < line_.size()) {
    cursor_ = clusterAfter(cursor_);
    return;
  }
  Runes tpl = templateRunes();
  if (line_.size() < tpl.size()) {
    line_.push_back(tpl[line_.size()]);
    cursor_ = line_.size();
  }
}

// Passes the blanks before the cursor, then the word before them: from the end of "one  two" to 5,
// and from there to 0.
void LineEditor::wordLeft() {
  size_t i = cursor_;
  while (i > 0 && isBlankRune(line_[i - 1])) --i;
  while (i > 0 && !isBlankRune(line_[i - 1])) --i;
  cursor_ = i;
}

void LineEditor::wordRight() {
  if (cursor_ >= line_.size()) return;
  bool blank = isBlankRune(line_[cursor_]);
  while (cursor_ < line_.size() && isBlankRune(line_[cursor_]) == blank) ++cursor_;
  while (cursor_ < line_.size() && isBlankRune(line_[cursor_])) ++cursor_;
}

void LineEditor::toggleInsert() {
  insert_ = !insert_;
  write(insert_ ? kDefaultCursor : kOverwriteCursor);
}

// Overwriting needs a character under the cursor; at the end of the line it appends, as inserting
// does.
void LineEditor::type(int32_t c) {
  if (insert_ || cursor_ == line_.size()) {
    line_.insert(line_.begin() + static_cast<long>(cursor_), c);
  } else {
    line_[cursor_] = c;
  }
  ++cursor_;
}

void LineEditor::setLine(std::string_view text) {
  line_ = toRunes(text);
  cursor_ = line_.size();
}

// Takes a valid index into cmds. Clearing reset makes the next Up go to the entry before i instead
// of showing i once more.
void LineEditor::recall(int i) {
  hist_.last = i;
  hist_.reset = false;
  setLine(hist_.cmds[static_cast<size_t>(i)]);
}

LineEditor::Runes LineEditor::templateRunes() const {
  const std::string* t = hist_.current();
  return t ? toRunes(*t) : Runes{};
}

// While reset is set, the first Up shows the entry at last itself, and later ones step back from
// it. At the oldest entry nothing happens, so edits made to the line stay.
void LineEditor::historyBack() {
  if (hist_.empty() || !(hist_.reset || hist_.last > 0)) return;
  if (hist_.reset) {
    hist_.reset = false;
  } else {
    --hist_.last;
  }
  if (hist_.valid(hist_.last)) setLine(hist_.cmds[static_cast<size_t>(hist_.last)]);
}

void LineEditor::historyForward() {
  if (hist_.empty() || hist_.last >= hist_.newest()) return;
  recall(hist_.last + 1);
}

void LineEditor::historyOldest() {
  if (hist_.empty() || !(hist_.reset || hist_.last != 0)) return;
  recall(0);
}

void LineEditor::historyNewest() {
  if (hist_.empty() || hist_.last == hist_.newest()) return;
  recall(hist_.newest());
}

// Copies the template from the cursor up to the character asked for, without it, replacing what is
// there whatever the insert mode. For zzzzzz with the cursor at 0, the template echo hi and a
// space give echozz. A cancelled question or a character not found changes nothing.
harbex::Status LineEditor::copyUpTo() {
  if (hist_.empty()) return {};
  auto c = askChar("Enter char to copy up to: ");
  if (!c) return c.error();
  Runes tpl = templateRunes();
  // A cursor beyond the template's end would start the search below outside the template.
  if (!*c || tpl.size() < cursor_) return {};
  auto stop = std::find(tpl.begin() + static_cast<long>(cursor_), tpl.end(), **c);
  if (stop == tpl.end()) return {};
  size_t end = static_cast<size_t>(stop - tpl.begin());
  for (size_t k = cursor_; k < end; ++k) {
    if (k < line_.size()) {
      line_[k] = tpl[k];
    } else {
      line_.push_back(tpl[k]);
    }
  }
  cursor_ = end;
  return {};
}

void LineEditor::copyRest() {
  Runes tpl = templateRunes();
  if (cursor_ >= tpl.size()) return;
  line_.resize(cursor_);
  line_.insert(line_.end(), tpl.begin() + static_cast<long>(cursor_), tpl.end());
  cursor_ = line_.size();
}

harbex::Status LineEditor::deleteUpTo() {
  auto c = askChar("Enter char to delete up to: ");
  if (!c) return c.error();
  if (!*c) return {};
  auto from = line_.begin() + static_cast<long>(cursor_);
  // find gives the end when the character does not occur, and then the whole rest goes: in abcdef
  // with the cursor at 1, d leaves adef and z leaves a.
  line_.erase(from, std::find(from, line_.end(), **c));
  return {};
}

// Looks for an older entry that begins with the text before the cursor, going round from the
// oldest to the newest. Among cls, copy a, dir and color 1, the prefix co gives color 1, then copy
// a, then color 1 again. Counting the tries ends the loop when nothing matches.
void LineEditor::searchBack() {
  if (hist_.empty()) return;
  std::string prefix = toUtf8(line_, cursor_);
  int n = hist_.size();
  int i = hist_.last;
  if (hist_.reset) {
    hist_.reset = false;
  } else {
    --i;
  }
  for (int tries = 0; tries < n; ++tries, --i) {
    if (i < 0 || i >= n) i = n - 1;
    if (!hist_.cmds[static_cast<size_t>(i)].starts_with(prefix)) continue;
    // recall() moves the cursor to the end; putting it back keeps the same prefix for the next
    // press.
    size_t at = cursor_;
    recall(i);
    cursor_ = std::min(at, line_.size());
    return;
  }
}

harbex::Status LineEditor::pickNumber() {
  if (hist_.empty()) return {};
  auto n = askNumber();
  if (!n) return n.error();
  if (*n) recall(std::clamp(**n, 0, hist_.newest()));
  return {};
}

harbex::Result<LineEditor::Step> LineEditor::pickFromList() {
  if (hist_.empty()) return Step::Edit;
  auto pick = listPopup();
  if (!pick) return pick.error();
  // The list has already put the chosen entry into line_, so accepting takes that text.
  if (pick->how == Pick::Run) return Step::Accept;
  return Step::Edit;
}

void LineEditor::endCycle() {
  cycle_ = {};
  cycleAt_ = -1;
  tabbed_ = false;
}

void LineEditor::complete() {
  if (!complete_ && !menuComplete_) return;
  const auto& items = cycle_.items;
  if (cycleAt_ < 0 && !tabbed_) {
    std::string before = toUtf8(line_, cursor_);
    if (menuComplete_) {
      cycle_ = menuComplete_(before);
    } else {
      for (auto& line : complete_(before)) cycle_.items.push_back({line, line, ""});
    }
    if (items.empty()) return;
    if (cycle_.commonFirst && items.size() > 1) {
      // What all candidates begin with, in whole characters.
      Runes common = toRunes(items[0].line);
      for (const auto& item : items) {
        Runes r = toRunes(item.line);
        size_t n = 0;
        while (n < common.size() && n < r.size() && common[n] == r[n]) ++n;
        common.resize(n);
      }
      if (common.size() > cursor_) {
        line_ = common;
        cursor_ = line_.size();
      }
      tabbed_ = true;
      return;
    }
    cycleAt_ = 0;
    setLine(items[0].line);
    tabbed_ = items.size() > 1;
    if (!tabbed_) endCycle();
    return;
  }
  if (items.size() < 2) return;
  int n = static_cast<int>(items.size());
  int at = cycle_.commonFirst && cycleAt_ < 0 ? 0 : (cycleAt_ + 1) % n;
  menu_ = Menu{at, 0, line_, cursor_, 0, 0};
  menuSelect(at);
}

void LineEditor::menuSelect(int i) {
  int n = static_cast<int>(cycle_.items.size());
  cycleAt_ = (i % n + n) % n;
  menu_->selected = cycleAt_;
  setLine(cycle_.items[static_cast<size_t>(cycleAt_)].line);
}

harbex::Result<LineEditor::Step> LineEditor::handleMenu(Code key) {
  switch (key) {
    case kCodeTab: case kCodeDown: case kCodeRight:
      menuSelect(menu_->selected + 1);
      return Step::Edit;
    case harbex::term::kCodeBackTab: case kCodeUp: case kCodeLeft:
      menuSelect(menu_->selected - 1);
      return Step::Edit;
    case kCodeEscape:
      line_ = std::move(menu_->line);
      cursor_ = menu_->cursor;
      menu_.reset();
      endCycle();
      return Step::Edit;
    default:
      // The choice stays on the line, and the key does its work there.
      menu_.reset();
      endCycle();
      return handle(key);
  }
}

std::vector<std::string> LineEditor::menuLines() {
  const auto& items = cycle_.items;
  int n = static_cast<int>(items.size());
  // Below the line, within the screen; a longer menu scrolls with the choice.
  int W = width();
  int rows = t_->size().second;
  int lineRows = drawn_.width > 0 ? drawn_.end / W + 1 : 1;
  int h = std::clamp(rows - lineRows, 1, n);
  Menu& m = *menu_;
  if (m.selected < m.first) m.first = m.selected;
  if (m.selected >= m.first + h) m.first = m.selected - h + 1;
  m.first = std::clamp(m.first, 0, n - h);
  // The widest label, measured once for each width of the screen: the
  // candidates stay the same while the menu is open.
  if (m.labelsAt != W) {
    m.labelsAt = W;
    m.labelCols = 0;
    for (const auto& item : items) {
      int cols = 0;
      fitted(item.label, W, cols);
      m.labelCols = std::max(m.labelCols, cols);
    }
  }
  std::vector<std::string> lines;
  for (int i = m.first; i < m.first + h; ++i) {
    const auto& item = items[static_cast<size_t>(i)];
    int cols = 0;
    fitted(item.label, W, cols);
    std::string line = i == m.selected ? "> " : "  ";
    line += item.label;
    if (!item.note.empty()) {
      line += std::string(static_cast<size_t>(m.labelCols - cols + 2), ' ') + item.note;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void LineEditor::remember(const std::vector<std::string>& lines) {
  past_.insert(past_.begin(), lines.begin(), lines.end());
  // Of 60 lines with room for 50, the first 10 are left out. The comparison keeps the unsigned
  // subtraction from wrapping round when there are fewer.
  size_t from = lines.size() > History::kMaxEntries ? lines.size() - History::kMaxEntries : 0;
  for (size_t i = from; i < lines.size(); ++i) hist_.add(lines[i]);
}

void LineEditor::startSearch() {
  search_ = Search{"", static_cast<int>(past_.size()), false, line_, cursor_};
}

void LineEditor::searchFrom(int before, bool skipShown) {
  Search& s = *search_;
  const std::string shown = toUtf8(line_);
  int i = findOlder(past_, s.query, before);
  while (skipShown && i >= 0 && past_[static_cast<size_t>(i)] == shown) {
    i = findOlder(past_, s.query, i);
  }
  // After a failure s.at still holds the last match, so Ctrl+R goes on from there.
  s.failed = i < 0;
  if (i < 0) return;
  s.at = i;
  setLine(past_[static_cast<size_t>(i)]);
}

std::string LineEditor::searchPrompt() const {
  return (search_->failed ? "failed search back: " : "search back: ") + search_->query;
}

harbex::Result<LineEditor::Step> LineEditor::handleSearch(Code key) {
  // s refers into search_, so it must not be used after search_.reset().
  Search& s = *search_;
  const int fromNewest = static_cast<int>(past_.size());
  switch (key) {
    case ctrlCode('r'):
      searchFrom(s.at >= 0 ? s.at : fromNewest, true);
      return Step::Edit;
    case kCodeEscape: case ctrlCode('g'):
      line_ = std::move(s.line);
      cursor_ = s.cursor;
      search_.reset();
      return Step::Edit;
    case kCodeBackspace: case ctrlCode('h'): {
      Runes q = toRunes(s.query);
      if (!q.empty()) q.pop_back();
      s.query = toUtf8(q);
      // A shorter query may match a newer line, so the search begins again at the newest: echo h
      // may have found echo hello where echo finds a later echo world.
      s.at = -1;
      s.failed = false;
      if (s.query.empty()) {
        line_ = s.line;
        cursor_ = s.cursor;
      } else {
        searchFrom(fromNewest, false);
      }
      return Step::Edit;
    }
    case kCodeLeft: case kCodeRight: case kCodeUp: case kCodeDown:
      // Arrows end the search and do nothing else: Up does not also step back in the history.
      search_.reset();
      cursor_ = line_.size();
      return Step::Edit;
    default: break;
  }
  if (isTyped(key)) {
    appendRune(s.query, key);
    // The line shown still counts when it holds the longer query too.
    searchFrom(s.at >= 0 ? s.at + 1 : fromNewest, false);
    return Step::Edit;
  }
  // Any other key ends the search with the line found, and does its work.
  search_.reset();
  return handle(key);
}

// takeSuggestion() asks here too, so the conditions for showing and for taking are the same; it
// takes the whole rest even where draw() had to cut it.
std::string LineEditor::suggestion() const {
  bool atEnd = !line_.empty() && cursor_ == line_.size();
  if (!hints_ || ending_ || search_ || !popup_.empty() || !atEnd) return "";
  return suggestionFor(past_, toUtf8(line_));
}

bool LineEditor::takeSuggestion() {
  std::string rest = suggestion();
  if (rest.empty()) return false;
  for (int32_t c : toRunes(rest)) line_.push_back(c);
  cursor_ = line_.size();
  return true;
}

harbex::Result<std::optional<int32_t>> LineEditor::askChar(std::string_view question) {
  PopupScope scope{popup_};
  popup_ = {std::string(question)};
  draw();
  for (;;) {
    auto key = nextKey();
    if (!key) return key.error();
    if (*key == kCodeEscape || *key == ctrlCode('c')) return std::optional<int32_t>();
    if (*key == kCodeEnter) return std::optional<int32_t>(13);
    if (isTyped(*key)) return std::optional<int32_t>(*key);
  }
}

harbex::Result<std::optional<int>> LineEditor::askNumber() {
  PopupScope scope{popup_};
  std::string digits;
  for (;;) {
    popup_ = {"Enter command number: " + digits};
    draw();
    auto key = nextKey();
    if (!key) return key.error();
    Code k = *key;
    if (k >= '0' && k <= '9') {
      if (digits.size() <= 4) digits += static_cast<char>(k);
    } else if (k == kCodeBackspace || k == ctrlCode('h')) {
      if (!digits.empty()) digits.pop_back();
    } else if (k == kCodeEnter) {
      if (digits.empty()) return std::optional<int>();
      return std::optional<int>(std::stoi(digits));
    } else if (k == kCodeEscape || k == ctrlCode('c')) {
      return std::optional<int>();
    }
  }
}

// Half the screen less a row, at most 20 and no more than there are entries: 24 rows give 11. A
// height of three rows or fewer counts as 24.
int LineEditor::listHeight() const {
  int rows = t_->size().second;
  if (rows <= 3) rows = 24;
  int h = rows / 2;
  h = h < 22 ? h - 1 : 20;
  return std::max(std::min(h, hist_.size()), 1);
}

std::vector<std::string> LineEditor::listLines(int first, int height, int selected) const {
  int digits = static_cast<int>(std::to_string(hist_.newest()).size());
  std::vector<std::string> lines;
  for (int i = first; i < first + height && i < hist_.size(); ++i) {
    std::string index = std::to_string(i);
    std::string line = i == selected ? "> " : "  ";
    line += std::string(static_cast<size_t>(digits) - index.size(), ' ') + index + ": ";
    line += hist_.cmds[static_cast<size_t>(i)];
    lines.push_back(std::move(line));
  }
  return lines;
}

harbex::Result<LineEditor::Pick> LineEditor::listPopup() {
  PopupScope scope{popup_};
  int n = std::max(hist_.last, 0);
  auto select = [&](auto how) {
    recall(n);
    return Pick{how};
  };
  for (;;) {
    int h = listHeight();
    int first = std::max(0, std::min(n - h / 2, hist_.size() - h));
    popup_ = listLines(first, h, n);
    draw();
    auto key = nextKey();
    if (!key) return key.error();
    switch (*key) {
      case kCodeEnter: return select(Pick::Run);
      case kCodeLeft: case kCodeRight: return select(Pick::Edit);
      case kCodeEscape: case ctrlCode('c'): return Pick{};
      case kCodeUp: n = std::max(n - 1, 0); break;
      case kCodeHome: n = 0; break;
      case kCodeDown: n = std::min(n + 1, hist_.newest()); break;
      case kCodeEnd: n = hist_.newest(); break;
      case kCodePgUp: n = std::max(n - h, 0); break;
      case kCodePgDn: n = std::min(n + h, hist_.newest()); break;
      case kCodeDelete:
        hist_.remove(n);
        if (hist_.empty()) return Pick{};
        n = std::min(n, hist_.newest());
        break;
      case F(9): {
        auto number = askNumber();
        if (!number) return number.error();
        if (!*number) break;
        n = std::clamp(**number, 0, hist_.newest());
        return select(Pick::Edit);
      }
      default: break;
    }
  }
}

int LineEditor::width() const {
  int cols = t_->size().first;
  return cols < 2 ? 80 : cols;
}

// With a popup the cursor stands at the end of its last line. A popup line of 9 columns takes two
// rows at width 8, as (9 - 1) / 8 adds one.
int LineEditor::rowAtWidth(int W) const {
  if (drawn_.popup.empty()) return drawn_.cursor / W;
  int row = drawn_.end / W;
  for (int w : drawn_.popup) row += 1 + (w > 0 ? (w - 1) / W : 0);
  return row;
}

void LineEditor::draw() {
  int W = width();
  // When the width changed since the last draw, the terminal has wrapped
  // that draw again at the new width: the cursor is on another row of it.
  int up = drawn_.width > 0 && drawn_.width != W ? rowAtWidth(W) : cursorRow_;
  std::string out = "\r";
  if (up > 0) out += csi(up, 'A');
  out += "\x1b[J";
  out += prompt_;
  int col = promptEnd(prompt_, W);
  int P = col;
  const int moreEnd = promptEnd(morePrompt_, W);
  std::vector<Paint> paints;
  if (paint_ && !line_.empty()) paints = paint_(toUtf8(line_));
  Paint painted = Paint::None;
  size_t byte = 0;
  for (size_t i = 0; i < line_.size(); ++i) {
    if (i == cursor_) P = col;
    Paint p = byte < paints.size() && line_[i] != '\n' ? paints[byte] : Paint::None;
    byte += runeBytes(line_[i]);
    if (p != painted) {
      paintWith(out, p);
      painted = p;
    }
    if (line_[i] == '\n' && continues_) {
      // The next line of the entry, after its own prompt. A row filled to
      // its last column has the cursor waiting there: CR LF then goes to the
      // row the column count is already on.
      out += "\r\n" + morePrompt_;
      if (col == 0 || col % W != 0) col = (col / W + 1) * W;
      col += moreEnd;
      continue;
    }
    render(out, col, line_[i], W);
  }
  if (painted != Paint::None) paintWith(out, Paint::None);
  if (cursor_ >= line_.size()) P = col;
  int E = col;
  if (E > 0 && E % W == 0) out += "\r\n";
  drawn_ = Layout{W, P, E, {}};
  if (std::string rest = suggestion(); !rest.empty()) {
    // Up to the column before the edge: it never wraps onto a row of its own.
    int shown = 0;
    std::string dim = fitted(rest, W - 1 - E % W, shown);
    if (shown > 0) out += std::string(kSuggestionOn) + dim + std::string(kSuggestionOff);
  }
  if (!popup_.empty()) {
    for (const auto& line : popup_) {
      int cols = 0;
      out += "\r\n" + fitted(line, W - 1, cols);
      drawn_.popup.push_back(cols);
    }
    cursorRow_ = E / W + static_cast<int>(popup_.size());
  } else {
    if (P / W < E / W) out += csi(E / W - P / W, 'A');
    // An absolute column (CHA): the consoles that take no relative moves
    // after a carriage return (Wine's) place it right too.
    out += P % W > 0 ? csi(P % W + 1, 'G') : "\r";
    cursorRow_ = P / W;
  }
  write(out);
}

namespace {

// Whether the terminal the shell's variables describe shows colours.
bool showsColours(const Shell& sh) {
  // NO_COLOR wins over what the terminal can do.
  if (sh.getVar("NO_COLOR")) return false;
#ifdef _WIN32
  return true;
#else
  std::optional<std::string> term = sh.getVar("TERM");
  auto settings = harbex::term::screenSettingsFor(term ? term->c_str() : nullptr, false);
  return settings && settings->caps.colors > 0;
#endif
}

}  // namespace

void openLineEditor(Shell& sh) {
  Shell* shell = &sh;
  sh.editor = std::make_shared<LineEditor>(
      sh.term, [shell](std::string_view before) { return completions(*shell, before); });
  sh.editor->setContinuation(entryContinues, std::string(kMorePrompt));
  sh.editor->setMenuCompleter(
      [shell](std::string_view before) { return completionSet(*shell, before); });
#ifndef _WIN32
  // The console of Windows gives pastes as keys; a terminal that knows
  // none of its own capabilities may not know bracketed pastes either.
  std::optional<std::string> term = sh.getVar("TERM");
  sh.editor->takePastes(term && !term->empty() && *term != "dumb");
#endif
}

harbex::Result<std::string> readThroughEditor(Shell& sh, std::string_view prompt, bool answer) {
  LineEditor& ed = *sh.editor;
  if (!answer) {
    bool colours = showsColours(sh);
    ed.showSuggestions(colours);
    // Made again for every line: the variables and PATH may have changed.
    ed.setPainter(colours && wantsColour(sh) ? shellPainter(sh) : nullptr);
    return ed.readLine(prompt);
  }
  History commands = std::exchange(ed.history(), History{});
  std::vector<std::string> past = std::exchange(ed.past(), {});
  ed.showSuggestions(false);
  Painter paint = std::exchange(ed.painter(), nullptr);
  auto got = ed.readLine(prompt);
  ed.painter() = std::move(paint);
  ed.history() = std::move(commands);
  ed.past() = std::move(past);
  return got;
}

}  // namespace qorsh
