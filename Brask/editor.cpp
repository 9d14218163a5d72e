/*
 * Holds the editor's buffer and the primitives that change it. Line edits funnel into
 * replaceWithIds, which saves a snapshot for undo before it swaps in a new line tree. Lines carry
 * ids that survive edits, and marks refer to those ids rather than to line numbers. Each state of
 * the text has a generation number, and comparing it with the saved one tells whether the buffer
 * is modified; undo and redo restore the number along with the text.
 */
#include "Brask/editor.h"

#include <algorithm>

#include "Brask/fileformat.h"
#include "Brask/utf8.h"

namespace brask {

namespace {

constexpr size_t kUndoSteps = 1000;

bool isLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }

}  // namespace

Editor::Editor(harbex::screen::Screen* screen, Files* files, Shell* shell)
    : screen_(screen), files_(files), shell_(shell) {
  nextId_ = 1;
  // The text must hold at least one line. Ids start at 1 because 0 stands for a mark that is not
  // set.
  text_ = LineTree().replaced(0, 0, std::vector<Line>{Line()}, std::vector<LineId>{1});
  gen_ = savedGen_ = ++nextGen_;
  stop_ = [this] { return interruptRequested(); };
}

Editor::~Editor() {
  if (pump_) pump_->shutdown();
}

// Drops what belongs to the old text, as its marks, findings and snapshots mean nothing in the new
// one. Registers and options stay. lastId is the highest id in use, since new ids come from
// ++nextId_.
void Editor::resetBuffer(LineTree lines, LineId lastId) {
  text_ = std::move(lines);
  nextId_ = lastId;
  marks_.clear();
  prevMark_ = Mark{};
  checks_.found.clear();
  checks_.at.clear();
  checks_.current = -1;
  cur_ = Pos{};
  want_ = 0;
  wantEnd_ = false;
  top_ = topRow_ = left_ = 0;
  undo_.clear();
  redo_.clear();
  gen_ = savedGen_ = ++nextGen_;
}

void Editor::loadText(std::string_view bytes) {
  // Numbering goes on from the old buffer: with nextId_ at 1, three lines take the ids 2 to 4 and
  // nextId_ becomes 4.
  DecodedFile d = decodeFile(bytes, nextId_ + 1);
  // Counted before the lines are moved out: the order in which arguments
  // are evaluated is the compiler's.
  auto lines = static_cast<LineId>(d.lines.size());
  resetBuffer(std::move(d.lines), nextId_ + lines);
}

std::string Editor::text() const { return encodeFile(text_, opt_.fileFormat == "dos"); }

void Editor::snapshot() {
  // While undoSaved_ is set, further changes share the snapshot already taken, so one undo reverts
  // them together.
  if (undoSaved_) return;
  if (undo_.size() >= kUndoSteps) undo_.pop_front();
  // Stores the generation from before the change, so undoing back to the saved text makes the
  // buffer unmodified again.
  undo_.push_back(Snapshot{text_, cur_, gen_});
  redo_.clear();
  undoSaved_ = true;
  newGeneration();
}

void Editor::setLine(std::int64_t i, Line line) {
  auto at = static_cast<size_t>(i);
  // The line keeps its id, so marks on it still find it.
  LineId id = text_.id(at);
  replaceWithIds(at, at + 1, std::span<const Line>(&line, 1), std::span<const LineId>(&id, 1));
}

void Editor::spliceLine(std::int64_t i, size_t a, size_t b, std::u32string_view text) {
  Line before = lineAt(i);
  Line after = Line::spliced(before, a, b, text);
  // Both lines are the same before column a, capped here at the old line's length.
  layoutMarks_.derived(before, after, std::min(a, before.size()));
  setLine(i, std::move(after));
}

void Editor::replaceLines(std::int64_t a, std::int64_t b, std::vector<Line> lines) {
  auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
  // Lines are paired with the old ones from the top: three lines replaced by five keep three ids
  // and get two new ones; replaced by two, the third id is gone and its marks find nothing.
  size_t keep = std::min(lines.size(), ub - ua);
  std::vector<LineId> ids;
  ids.reserve(lines.size());
  text_.forEach(ua, ua + keep, [&](const Line&, LineId id) {
    ids.push_back(id);
    return true;
  });
  while (ids.size() < lines.size()) ids.push_back(++nextId_);
  replaceWithIds(ua, ub, lines, ids);
}

void Editor::replaceWithIds(size_t a, size_t b, std::span<const Line> lines, std::span<const LineId> ids) {
  // Must come before text_ changes, or undo would restore the new text.
  snapshot();
  text_ = text_.replaced(a, b, lines, ids);
  if (text_.empty()) {
    LineId fresh = ++nextId_;
    text_ = text_.replaced(0, 0, std::vector<Line>{Line()}, std::span<const LineId>(&fresh, 1));
  }
}

void Editor::undoChange(std::int64_t count) {
  stepHistory(undo_, redo_, count, "Already at oldest change");
}

void Editor::redoChange(std::int64_t count) {
  stepHistory(redo_, undo_, count, "Already at newest change");
}

void Editor::stepHistory(std::deque<Snapshot>& from, std::deque<Snapshot>& to, std::int64_t count,
                         const char* atEnd) {
  for (std::int64_t i = 0; i < count; ++i) {
    if (from.empty()) {
      // An error only if nothing was undone or redone: a count of 5 with two steps left does those
      // two silently.
      if (i == 0) setMessage(atEnd, true);
      break;
    }
    Snapshot s = std::move(from.back());
    from.pop_back();
    // Keeps the cursor of the step, not the present one, so going the other way returns to the
    // place of the change.
    to.push_back(Snapshot{text_, s.cur, gen_});
    text_ = std::move(s.lines);
    gen_ = s.gen;
    cur_ = s.cur;
    clampCursor();
  }
}

void Editor::setReg(char32_t name, std::string text, bool linewise, bool yank) {
  if (isUpper(name)) {
    // An upper-case name appends to the lower-case register. Mixed kinds become linewise: "foo"
    // followed by the line "bar\n" gives "foo\nbar\n".
    Register& r = regs_[name - U'A' + U'a'];
    if (r.linewise && !linewise) text += '\n';
    if (!r.linewise && !r.text.empty() && linewise) r.text += '\n';
    r.text += text;
    r.linewise = r.linewise || linewise;
    // The unnamed register below gets the whole joined text, not just the added part.
    text = r.text;
    linewise = r.linewise;
  } else if (isLower(name) || name == U'*' || name == U'+') {
    regs_[name] = Register{text, linewise};
  } else if (yank) {
    regs_[U'0'] = Register{text, linewise};
  } else if (linewise || text.find('\n') != std::string::npos) {
    // From 8 down, so each register is copied up before it is overwritten; the old 9 is lost.
    for (char32_t d = U'8'; d >= U'1'; --d) {
      auto it = regs_.find(d);
      if (it != regs_.end()) regs_[d + 1] = it->second;
    }
    regs_[U'1'] = Register{text, linewise};
  } else {
    regs_[U'-'] = Register{text, linewise};
  }
  // Without a clipboard every yank and delete also lands in the unnamed
  // register.
  regs_[U'"'] = Register{std::move(text), linewise};
}

std::optional<Register> Editor::getReg(char32_t name) const {
  if (isUpper(name)) name = name - U'A' + U'a';
  if (name == U'*' || name == U'+') name = U'"';
  auto it = regs_.find(name);
  // Empty text counts as nothing unless it is linewise.
  if (it == regs_.end() || (!it->second.linewise && it->second.text.empty())) return std::nullopt;
  return it->second;
}

std::optional<Register> Editor::filledReg(char32_t name) {
  auto r = getReg(name);
  if (!r) {
    std::string shown;
    appendUtf8(shown, name);
    setMessage("E353: Nothing in register " + shown, true);
  }
  return r;
}

Mark Editor::markHere() const { return Mark{text_.id(static_cast<size_t>(cur_.line)), cur_.col}; }

// Gives none for a mark that is not set or whose line is gone. The column is returned as stored,
// not fitted to the line's present length.
std::optional<Pos> Editor::markPos(const Mark& m) const {
  if (m.id == 0) return std::nullopt;
  auto at = text_.find(m.id);
  if (!at) return std::nullopt;
  return Pos{static_cast<std::int64_t>(*at), m.col};
}

void Editor::setMessage(std::string text, bool error, bool file) {
  msg_ = std::move(text);
  err_ = error;
  msgFile_ = file;
}

// With "e", U+0301 and "x", one step on from column 0 gives 2, and one step back from 2 gives 0.
std::int64_t Editor::stepClusters(std::int64_t i, std::int64_t col, std::int64_t n, std::int64_t limit) const {
  const Line& l = lineAt(i);
  auto len = static_cast<std::int64_t>(l.size());
  auto joins = [&](std::int64_t c) {
    return c > 0 && c < len && l[static_cast<size_t>(c)] >= 0x300 && harbex::term::joinsBase(l[static_cast<size_t>(c)]);
  };
  if (n < 0) {
    for (; n < 0 && col > limit; ++n) {
      --col;
      while (col > limit && joins(col)) --col;
    }
    return col;
  }
  for (; n > 0 && col < limit; --n) {
    ++col;
    while (col < len && joins(col)) ++col;
  }
  // Skipping joining marks may run past limit.
  return std::min(col, limit);
}

void Editor::clampCursor() {
  cur_.line = std::clamp<std::int64_t>(cur_.line, 0, lineCount() - 1);
  // The line is clamped first because this bound depends on it. In a line of 5 characters the
  // column goes up to 4, or to 5 while inserting.
  std::int64_t max = inserting_ ? lineLen(cur_.line) : lastCol(cur_.line);
  cur_.col = std::clamp<std::int64_t>(cur_.col, 0, max);
}

std::int64_t Editor::firstNonBlank(std::int64_t i) const {
  const Line& l = lineAt(i);
  std::int64_t n = static_cast<std::int64_t>(l.size());
  for (std::int64_t c = 0; c < n; ++c)
    if (l[c] != U' ' && l[c] != U'\t') return c;
  // A line of blanks gives its last column, an empty one 0.
  return std::max<std::int64_t>(n - 1, 0);
}

Line Editor::indentOf(std::int64_t i) const {
  const Line& l = lineAt(i);
  size_t n = 0;
  while (n < l.size() && (l[n] == U' ' || l[n] == U'\t')) ++n;
  return n == l.size() ? l : Line::of(l.text(0, n));
}

void Editor::fileInfo() {
  std::int64_t n = lineCount();
  std::string text = name_.empty() ? quoted("[No Name]") : quoted(name_);
  if (modified()) text += " [Modified]";
  text += " " + std::to_string(n) + " line" + (n == 1 ? "" : "s") + " --" +
          std::to_string((cur_.line + 1) * 100 / n) + "%--";
  setMessage(std::move(text), false, true);
}

}  // namespace brask
