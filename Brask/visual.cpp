// Visual mode: a selection of characters (v), lines (V) or a block of
// screen cells (Ctrl-V) grown by motions and text objects, then handed to
// an operator. The whole of it runs inside one normal-mode command, so an
// operation on the selection is one undo step and "." repeats its keys.
#include <utf8proc.h>

#include <algorithm>

#include "Brask/editor.h"
#include "Brask/utf8.h"
#include "Harbex/strings.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using scr::ctrlCode;

// Gives 0 for a key that does not choose a kind of selection. A block is kept as 'b', not as its
// key, and the rest of the code compares against that.
char32_t kindOfKey(Code k) {
  if (k == 'v') return U'v';
  if (k == 'V') return U'V';
  if (k == ctrlCode('v')) return U'b';
  return 0;
}

char32_t flipCase(char32_t c) {
  auto u = static_cast<utf8proc_int32_t>(c);
  // Whatever is not an uppercase letter goes to upper case, which leaves characters without case
  // as they are.
  bool upper = utf8proc_category(u) == UTF8PROC_CATEGORY_LU;
  return static_cast<char32_t>(upper ? utf8proc_tolower(u) : utf8proc_toupper(u));
}

}  // namespace

bool Selection::covers(std::int64_t line, std::int64_t index, std::int64_t cell) const {
  if (line < start.line || line > end.line) return false;
  if (kind == U'V') return true;
  if (kind == U'b') return cell >= left && (toEnd || cell <= right);
  if (line == start.line && index < start.col) return false;
  if (line == end.line && index > end.col) return false;
  return true;
}

// Works the ends out anew from the anchor and the cursor on each call, whichever comes first. It
// gives nothing once visual_ is 0, so users take their copy before clearing that.
std::optional<Selection> Editor::selection() const {
  if (!visual_) return std::nullopt;
  Selection s;
  s.kind = visual_;
  Pos a = vAnchor_;
  a.line = std::clamp<std::int64_t>(a.line, 0, lineCount() - 1);
  s.start = std::min(a, cur_);
  s.end = std::max(a, cur_);
  if (visual_ == U'b') {
    auto cells = [&](Pos p) {
      std::int64_t first = screenCol(p.line, p.col);
      // A character covers the cells up to the start of the next one: a wide one at cell 4, with
      // the next at 6, gives 4 and 5. The maximum keeps the pair in order where the next column
      // adds no cell.
      return std::pair{first, std::max(first, screenCol(p.line, p.col + 1) - 1)};
    };
    auto [a0, a1] = cells(a);
    auto [c0, c1] = cells(cur_);
    s.left = std::min(a0, c0);
    s.right = std::max(a1, c1);
    s.toEnd = vToEnd_;
    // In a block the corners' columns are sorted apart from their lines: anchor {1, 7} and cursor
    // {3, 2} give start {1, 2} and end {3, 7}.
    s.start.col = std::min(a.col, cur_.col);
    s.end.col = std::max(a.col, cur_.col);
  }
  return s;
}

// Gives the half-open range of indices on one line that the block's cells take in. A line that
// ends inside the block runs to its length, and one that does not reach it gives {len, len}, which
// is empty.
std::pair<std::int64_t, std::int64_t> Editor::blockCols(std::int64_t line, const Selection& s) const {
  std::int64_t len = lineLen(line);
  std::int64_t a = -1, b = -1, lastIn = -1;
  walkFrom(lineAt(line), false, 0, LayoutMarks::Target::Cell, s.left, [&](std::int64_t i, char32_t, CellPlace p) {
    if (i >= len) return false;
    if (p.cell < s.left) return true;
    if (s.toEnd || p.cell <= s.right) {
      if (a < 0) a = i;
      lastIn = i;
      return true;
    }
    // Another call for the character last taken does not close the range. The first new character
    // beyond the right side does, and its index is the exclusive end.
    if (i != lastIn) {
      b = i;
      return false;
    }
    return true;
  });
  if (a < 0) return {len, len};
  return {a, b < 0 ? len : b};
}

// Reads keys until the selection is dropped or an operator uses it up. Reselecting fails if there
// was no earlier selection or one of its marks cannot be found.
bool Editor::visual(char32_t kind, bool reselect) {
  if (reselect) {
    auto a = markPos(lastVisual_.anchor), c = markPos(lastVisual_.cursor);
    if (!lastVisual_.kind || !a || !c) return false;
    visual_ = lastVisual_.kind;
    vAnchor_ = *a;
    cur_ = *c;
    vToEnd_ = lastVisual_.toEnd;
    clampCursor();
  } else {
    visual_ = kind;
    vAnchor_ = cur_;
    vToEnd_ = false;
  }
  // Keeps the selection for "gv" by line id, which markPos later resolves. It reads visual_, so it
  // has to run before that is set to 0.
  auto remember = [&] {
    lastVisual_.kind = visual_;
    auto anchorLine = static_cast<size_t>(std::min(vAnchor_.line, lineCount() - 1));
    lastVisual_.anchor = Mark{text_.id(anchorLine), vAnchor_.col};
    lastVisual_.cursor = markHere();
    lastVisual_.toEnd = vToEnd_;
  };
  bool changed = false;
  for (;;) {
    Code k = keyMouse();
    if (inputError_) break;
    clearMessage();
    std::int64_t count = 0;
    char32_t reg = 0;
    readPrefix(k, count, reg);
    if (k == scr::kCodeEscape || k == ctrlCode('c')) break;
    if (char32_t nk = kindOfKey(k)) {
      // The key of the current kind ends the selection; another kind's key only converts it and
      // leaves both ends in place.
      if (nk == visual_) break;
      visual_ = nk;
      continue;
    }
    if (k == 'o' || (k == 'O' && visual_ != U'b')) {
      std::swap(vAnchor_, cur_);
      want_ = screenCol(cur_.line, cur_.col);
      continue;
    }
    if (k == 'O') {
      // Only the columns change places, so the cursor moves to the other corner on its own line.
      // That line may be shorter than the anchor's column, hence the clamp.
      std::swap(vAnchor_.col, cur_.col);
      clampCursor();
      want_ = screenCol(cur_.line, cur_.col);
      continue;
    }
    if (k == 'g') {
      Code next = key();
      if (next == 'v') {
        auto a = markPos(lastVisual_.anchor), c = markPos(lastVisual_.cursor);
        if (!lastVisual_.kind || !a || !c) continue;
        // The old selection is copied first because remember() overwrites it with the present one.
        // The two thus change places, and a second "gv" goes back.
        LastVisual now = lastVisual_;
        remember();
        visual_ = now.kind;
        vAnchor_ = *a;
        cur_ = *c;
        vToEnd_ = now.toEnd;
        clampCursor();
        continue;
      }
      // Not "gv": the key belongs to the motion "g" reads.
      queue_.push_front(next);
      // The key will be read from the queue again; left in the record, it would stand there twice
      // when "." repeats the command.
      if (!rec_.empty()) rec_.pop_back();
    }
    if (k == 'i' || k == 'a') {
      Code object = key();
      if (auto r = textObject(k, object, count)) {
        if (r->linewise) {
          // A linewise object turns a character selection into lines but leaves a block a block.
          if (visual_ == U'v') visual_ = U'V';
          vAnchor_ = Pos{r->start.line, 0};
          cur_ = Pos{r->end.line, 0};
        } else {
          // The object's end is exclusive while the cursor is part of the selection, so it steps
          // back by one. From column 0 it goes to the line break of the line above.
          Pos end = r->end;
          if (end.col > 0) {
            --end.col;
          } else if (end.line > r->start.line) {
            end = Pos{end.line - 1, lineLen(end.line - 1)};
          }
          // A selection already wider keeps its far end when the object
          // lies inside it.
          vAnchor_ = r->start;
          cur_ = end;
          if (visual_ == U'V') visual_ = U'v';
        }
      }
      continue;
    }
    if (k == ':') {
      // The selection must be read before visual_ is cleared, or there would be none to
      // dereference.
      Selection s = *selection();
      remember();
      visual_ = 0;
      cur_ = Pos{s.start.line, firstNonBlank(s.start.line)};
      std::string range = s.end.line > s.start.line ? ".,.+" + std::to_string(s.end.line - s.start.line) : ".";
      if (auto line = readLineWith(":", range)) ex(*line);
      return false;
    }
    switch (k) {
      case 'd': case 'x': case scr::kCodeDelete: case 'X': case 'D':
      case 'c': case 's': case 'C': case 'S': case 'R':
      case 'y': case 'Y': case '<': case '>': case '!':
      case '~': case 'u': case 'U': case 'J': case 'r':
      case 'p': case 'P': case 'I': case 'A': {
        // The operator works on this copy, so moving the cursor or clearing the mode does not
        // affect it.
        Selection s = *selection();
        remember();
        visual_ = 0;
        // Undo brings the cursor back to where the selection begins.
        cur_ = Pos{s.start.line, std::min(s.start.col, lastCol(s.start.line))};
        changed = visualOperate(k, reg, count, s);
        clampCursor();
        wantEnd_ = false;
        // Later vertical moves aim for this column, so it has to follow the operator's final
        // cursor.
        want_ = screenCol(cur_.line, cur_.col);
        return changed;
      }
      default: break;
    }
    if (isMotion(k)) {
      if (auto m = motion(k, count, 0)) {
        moveTo(*m);
        bool toEnd = k == '$' || k == scr::kCodeEnd;
        if (visual_ == U'b') vToEnd_ = toEnd;
        // "$" in a selection of characters takes the line break too, and
        // keeps taking it on the lines j and k go to.
        if (visual_ == U'v' && (toEnd || (m->keepWant && wantEnd_))) cur_.col = lineLen(cur_.line);
      }
    }
  }
  // Escape, a repeated mode key and failed input all leave through here. The clamp is needed
  // because "$" may have put the cursor on the line break.
  remember();
  visual_ = 0;
  clampCursor();
  return changed;
}

// Each code point is replaced by exactly one other, so lengths and columns stay valid throughout.
// The limits are cut to the line length, which keeps a selected line break out of it.
void Editor::mapSelection(const Selection& s, const std::function<char32_t(char32_t)>& fn) {
  for (std::int64_t i = s.start.line; i <= s.end.line; ++i) {
    std::int64_t len = lineLen(i), a = 0, b = len;
    if (s.kind == U'b') {
      std::tie(a, b) = blockCols(i, s);
    } else if (s.kind == U'v') {
      if (i == s.start.line) a = std::min(s.start.col, len);
      if (i == s.end.line) b = std::min(s.end.col + 1, len);
    }
    if (a >= b) continue;
    std::u32string text = lineAt(i).text();
    bool differs = false;
    for (auto j = static_cast<size_t>(a); j < static_cast<size_t>(b); ++j) {
      char32_t c = fn(text[j]);
      differs = differs || c != text[j];
      text[j] = c;
    }
    // A line that comes out the same is not written back.
    if (differs) setLine(i, Line::of(text));
  }
}

void Editor::setBlockReg(char32_t name, std::string text, bool yank) {
  bool hasBreak = text.find('\n') != std::string::npos;
  setReg(name, text, false, yank);
  regs_[U'"'].block = true;
  // A capital letter appends to a register, and the joined text is not treated as a block.
  if (name >= U'A' && name <= U'Z') {
    regs_[U'"'].block = false;
    return;
  }
  // Finds the register besides the unnamed one that needs the mark: a named one keeps it, a yank
  // uses 0, and a deletion uses 1 if it spans lines and "-" if not. This has to agree with where
  // setReg stores the text.
  char32_t own = (name >= U'a' && name <= U'z') || name == U'*' || name == U'+' ? name
                 : yank                                                         ? U'0'
                 : hasBreak                                                     ? U'1'
                                                                                : U'-';
  if (own != U'*' && own != U'+') regs_[own].block = true;
}

// Each line gives one row, an empty one if it does not reach the block, so rows and lines stay
// matched. All text is collected before the first cut.
void Editor::takeBlock(const Selection& s, char32_t reg, bool yank) {
  std::string text;
  for (std::int64_t i = s.start.line; i <= s.end.line; ++i) {
    auto [a, b] = blockCols(i, s);
    if (i > s.start.line) text += '\n';
    appendUtf8(text, lineAt(i).text(static_cast<size_t>(a), static_cast<size_t>(b - a)));
  }
  setBlockReg(reg, std::move(text), yank);
  if (yank) return;
  for (std::int64_t i = s.start.line; i <= s.end.line; ++i) {
    auto [a, b] = blockCols(i, s);
    if (a < b) spliceLine(i, static_cast<size_t>(a), static_cast<size_t>(b), U"");
  }
}

bool Editor::putBlock(const Register& r, std::int64_t count, bool before) {
  // Checked before anything is touched, so a refusal leaves the text as it was.
  if (static_cast<std::uint64_t>(count) * r.text.size() > kMaxPut) {
    setMessage("E1240: Resulting text too long", true);
    return false;
  }
  std::vector<std::u32string> rows;
  for (std::string_view row : harbex::splitOn(r.text, '\n')) rows.push_back(fromUtf8(row));
  size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  std::int64_t col = cur_.col;
  // An empty line has no character to put after, so the column stays 0.
  if (!before && lineLen(cur_.line) > 0) ++col;
  std::int64_t cell = screenCol(cur_.line, col);
  std::int64_t top = cur_.line;
  // With five lines, the top at 3 and four rows, 3 + 4 - 5 = 2 empty lines are added at the end.
  auto missing = top + static_cast<std::int64_t>(rows.size()) - lineCount();
  if (missing > 0) replaceLines(lineCount(), lineCount(), std::vector<Line>(static_cast<size_t>(missing)));
  for (size_t i = 0; i < rows.size(); ++i) {
    std::int64_t line = top + static_cast<std::int64_t>(i);
    std::u32string add;
    std::int64_t endCell = screenCol(line, lineLen(line));
    std::int64_t at;
    if (endCell < cell) {
      add.assign(static_cast<size_t>(cell - endCell), U' ');
      at = lineLen(line);
    } else {
      at = line == top ? col : colAtScreen(line, cell);
      // A target cell just past the last character needs the column after it, or the row would go
      // in front of that character.
      if (at == lastCol(line) && screenCol(line, at) < cell) ++at;
    }
    bool after = at < lineLen(line);
    for (std::int64_t n = 0; n < count; ++n) {
      add += rows[i];
      // Short rows are filled up only if something follows them, so no blanks trail at the end of
      // a line. With rows "ab" and "c", "c" gets one blank before the text after it.
      if (after || n + 1 < count) add.append(width - rows[i].size(), U' ');
    }
    spliceLine(line, static_cast<size_t>(at), static_cast<size_t>(at), add);
  }
  cur_ = Pos{top, col};
  return true;
}

// Lets the user type on the first line, then copies what was added to the others. Inserting skips
// lines that end before the block's left side; appending pads them instead.
bool Editor::blockInsert(const Selection& s, bool append, bool change, char32_t reg) {
  std::vector<std::int64_t> cols;
  std::vector<bool> skip;
  std::int64_t want = s.right + 1;
  for (std::int64_t i = s.start.line; i <= s.end.line; ++i) {
    auto [a, b] = blockCols(i, s);
    bool shorter = screenCol(i, lineLen(i)) < s.left;
    if (append) {
      cols.push_back(s.toEnd ? lineLen(i) : b);
      skip.push_back(false);
    } else {
      cols.push_back(a);
      skip.push_back(shorter);
    }
  }
  // The columns were measured before this cut. Each is where the cut begins on its line, so they
  // still hold after it.
  if (change) takeBlock(s, reg, false);
  // Appending after a block pads the lines that end before its right side.
  auto pad = [&](std::int64_t line, std::int64_t& col) {
    if (!append || s.toEnd) return;
    std::int64_t endCell = screenCol(line, lineLen(line));
    if (col >= lineLen(line) && endCell < want) {
      // With the right side at cell 5, a line that ends at cell 3 gets three blanks, so the text
      // starts at cell 6.
      std::u32string spaces(static_cast<size_t>(want - endCell), U' ');
      spliceLine(line, static_cast<size_t>(lineLen(line)), static_cast<size_t>(lineLen(line)), spaces);
      col = lineLen(line);
    }
  };
  std::int64_t first = s.start.line;
  pad(first, cols[0]);
  if (skip[0]) {
    // The first line is too short: the insertion goes nowhere but is typed.
    cols[0] = lineLen(first);
  }
  cur_ = Pos{first, cols[0]};
  // Measured after the padding, which must not be counted as typed text.
  std::int64_t lines = lineCount(), before = lineLen(first);
  insert(1, append ? U'a' : U'i');
  if (inputError_) return true;
  // Typing a line break changes the line count, and then nothing is copied to the other lines.
  if (lineCount() == lines && lineLen(first) > before && !skip[0]) {
    std::u32string typed =
        lineAt(first).text(static_cast<size_t>(cols[0]), static_cast<size_t>(lineLen(first) - before));
    for (std::int64_t i = first + 1; i <= s.end.line; ++i) {
      auto k = static_cast<size_t>(i - first);
      if (skip[k]) continue;
      pad(i, cols[k]);
      std::int64_t at = std::min(cols[k], lineLen(i));
      spliceLine(i, static_cast<size_t>(at), static_cast<size_t>(at), typed);
    }
  }
  cur_ = Pos{first, cols[0]};
  return true;
}

bool Editor::replaceSelection(const Selection& s, char32_t reg) {
  char32_t name = reg ? reg : U'"';
  auto r = filledReg(name);
  if (!r) return false;
  // A copy, because the deletion below stores the removed text in a register and may overwrite
  // this one.
  Register saved = *r;
  // Has to be known before the deletion. With every line gone one empty line remains, and the new
  // lines must replace it instead of going in front of it.
  bool all = s.kind == U'V' && s.start.line == 0 && s.end.line == lineCount() - 1;
  visualOperate('d', 0, 1, s);
  if (saved.block) return putBlock(saved, 1, true);
  if (s.kind == U'V') {
    std::string text = saved.text;
    // The final line break would otherwise split off an extra empty line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<Line> lines;
    for (std::string_view l : harbex::splitOn(text, '\n')) lines.push_back(Line::of(fromUtf8(l)));
    std::int64_t at = std::min(s.start.line, lineCount());
    if (all)
      replaceLines(0, 1, std::move(lines));
    else
      replaceLines(at, at, std::move(lines));
    cur_ = Pos{at, firstNonBlank(at)};
    return true;
  }
  Pos at = cur_;
  if (saved.linewise) {
    // Whole lines put in place of characters start on a line of their own, hence the break in
    // front.
    insertText(at, "\n" + saved.text);
    cur_ = Pos{at.line + 1, firstNonBlank(at.line + 1)};
    return true;
  }
  Pos after = insertText(at, saved.text);
  // Text within one line leaves the cursor on its last character, longer text at its beginning.
  if (saved.text.find('\n') == std::string::npos)
    cur_ = Pos{after.line, std::max<std::int64_t>(after.col - 1, 0)};
  else
    cur_ = at;
  return true;
}

// Reduces the keys to a few operators, turns the inclusive selection into a half-open range, and
// runs the operator. A yank returns false because the text is unchanged.
bool Editor::visualOperate(Code op, char32_t reg, std::int64_t count, const Selection& given) {
  Selection s = given;
  bool block = s.kind == U'b';
  // The whole-line forms: D X Y C S R take whole lines, or a block to the
  // line ends.
  if (op == 'D' || op == 'X' || op == 'Y' || op == 'C' || op == 'S' || op == 'R') {
    // D, X, Y and C stretch a block to the line ends, while S and R drop the block and take whole
    // lines.
    if (block && op != 'S' && op != 'R') {
      s.toEnd = true;
    } else {
      s.kind = U'V';
      block = false;
    }
    op = op == 'Y' ? 'y' : (op == 'D' || op == 'X') ? 'd' : 'c';
  }
  if (op == 'x' || op == scr::kCodeDelete) op = 'd';
  if (op == 's') op = 'c';
  bool linewise = s.kind == U'V';
  Pos a = s.start, b = s.end;
  if (linewise) {
    a.col = 0;
    b.col = 0;
  } else if (!block) {
    // On a line of three characters, an end at column 2 becomes 3. An end at column 3 takes in the
    // line break and so becomes the start of the next line; the last line has no break to take.
    if (b.col >= lineLen(b.line)) {
      if (b.line < lineCount() - 1)
        b = Pos{b.line + 1, 0};
      else
        b.col = lineLen(b.line);
    } else {
      ++b.col;
    }
  }
  switch (op) {
    case '<':
    case '>': shift(s.start.line, s.end.line, std::max<std::int64_t>(count, 1), op == '>'); return true;
    case '!': return filterOperator(s.start.line, s.end.line);
    case '~':
    case 'u':
    case 'U':
      mapSelection(s, [op](char32_t c) {
        auto u = static_cast<utf8proc_int32_t>(c);
        if (op == 'u') return static_cast<char32_t>(utf8proc_tolower(u));
        if (op == 'U') return static_cast<char32_t>(utf8proc_toupper(u));
        return flipCase(c);
      });
      // The block's first column on this line comes from its screen cells, as start.col may be the
      // index from the other corner's line.
      cur_ = block ? Pos{s.start.line, blockCols(s.start.line, s).first} : a;
      return true;
    case 'r': {
      Code k = key();
      // After Ctrl-V the next key is the character itself. Escape, a key without a character and a
      // line break all cancel.
      if (k == ctrlCode('v')) k = key();
      auto c = scr::runeOf(k);
      if (k == scr::kCodeEscape || !c || *c == U'\n' || *c == U'\r') return false;
      mapSelection(s, [c](char32_t) { return *c; });
      cur_ = block ? Pos{s.start.line, blockCols(s.start.line, s).first} : a;
      return true;
    }
    case 'J':
      cur_ = Pos{s.start.line, 0};
      // A selection within one line still joins it with the next.
      return join(std::max<std::int64_t>(s.end.line - s.start.line + 1, 2));
    case 'p':
    case 'P': return replaceSelection(s, reg);
    case 'I':
    case 'A':
      if (block) return blockInsert(s, op == 'A', false);
      if (op == 'I') {
        cur_ = linewise ? Pos{a.line, firstNonBlank(a.line)} : a;
        insert(1, U'i');
      } else {
        std::int64_t len = lineLen(s.end.line);
        // The selection's end is inclusive, so the text goes one further, but not past the line
        // when the break was selected.
        cur_ = Pos{s.end.line, linewise ? len : std::min(s.end.col + 1, len)};
        insert(1, U'a');
      }
      return true;
    default: break;
  }
  if (block) {
    if (op == 'c') return blockInsert(s, false, true, reg);
    // Read before the block is cut, when the line still holds its cells.
    std::int64_t left = blockCols(s.start.line, s).first;
    takeBlock(s, reg, op == 'y');
    cur_ = Pos{s.start.line, left};
    return op == 'd';
  }
  if (op == 'y') {
    setReg(reg, textOf(a, b, linewise), linewise, true);
    // Taking whole lines keeps the selection's starting column as far as the line allows.
    cur_ = linewise ? Pos{a.line, std::min(given.start.col, lastCol(a.line))} : a;
    return false;
  }
  if (op == 'd')
    cutText(reg, a, b, linewise);
  else  // c
    changeText(reg, a, b, linewise);
  return true;
}

}  // namespace brask
