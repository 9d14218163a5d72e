// Editing operations. Each builds new lines and stores them; no line is
// changed in place.
#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/width.h"

namespace velmo {

namespace {

// The index after the character at i and the marks that join it: what a
// deletion or an overtyping takes as one.
size_t clusterEnd(const LineView& l, size_t i) {
  // Starting past i takes at least one character, even where i itself holds a mark. In e, U+0301,
  // a, index 0 gives 2.
  size_t end = i + 1;
  while (end < l.size() && runeWidth(l[end]) == 0) ++end;
  return end;
}

}  // namespace

// The cursor may stand past the end of a line; blanks fill the gap so that an edit lands at its
// column. Width 3 and col 5 add two blanks; a line that already reaches col is left alone.
LineView Editor::padTo(int64_t row, int64_t col) {
  int64_t w = lineWidth(row);
  if (w < col) setLine(row, concat({line(row), spaces(col - w).view()}, tabStop));
  return line(row);
}

void Editor::typeRune(char32_t c) {
  if (hasSel()) deleteSel();
  sel = false;
  LineView l = padTo(cy, cx);
  ColPos p = colIndex(cy, cx);
  std::u32string one(1, c);
  // Overtyping drops the character under the cursor with its marks; at the end of the line there
  // is nothing to drop, so it inserts.
  size_t rest = over && p.index < l.size() ? clusterEnd(l, p.index) : p.index;
  setLine(cy, concat({l.sub(0, p.index), LineView(one), l.sub(rest)}, tabStop));
  // Counted from p.col, not cx, because the cursor may stand inside a wide character or a tab, and
  // the new text goes in at that character's start.
  cx = want = p.col + charWidth(c, p.col, tabStop);
  show();
}

void Editor::insertText(const LineList& pieces) {
  if (pieces.empty()) return;
  LineView l = padTo(cy, cx);
  size_t i = colIndex(cy, cx).index;
  size_t n = pieces.size();
  LineView last = pieces[n - 1];
  // Where the cursor ends, as a character index: a single piece follows the i characters before
  // it, while the last of several starts its own line.
  size_t endIndex = (n == 1 ? i : 0) + last.size();
  if (n == 1) {
    setLine(cy, concat({l.sub(0, i), last, l.sub(i)}, tabStop));
  } else {
    LineList ins = pieces;
    Line head = concat({l.sub(0, i), pieces[0]}, tabStop);
    Line tail = concat({last, l.sub(i)}, tabStop);
    ins.replace(0, std::move(head));
    ins.replace(n - 1, std::move(tail));
    spliceLines(cy, 1, ins);
  }
  cy += static_cast<int64_t>(n) - 1;
  // The index becomes a column only once the line is stored, since a tab's width depends on what
  // precedes it.
  cx = indexCol(cy, endIndex);
  show();
}

void Editor::enter() {
  if (hasSel()) deleteSel();
  sel = false;
  LineView l = line(cy);
  size_t i = colIndex(cy, cx).index;
  size_t lead = 0;
  while (lead < l.size() && l[lead] == ' ') ++lead;
  // Only blanks left of the cursor count. Splitting four blanks and "ab" at column 2 indents by 2,
  // and the two blanks carried over keep "ab" at column 4.
  int64_t indent = static_cast<int64_t>(std::min(lead, i));
  std::vector<Line> two;
  two.push_back(concat({l.sub(0, i)}, tabStop));
  two.push_back(concat({spaces(indent).view(), l.sub(i)}, tabStop));
  spliceLines(cy, 1, std::move(two));
  ++cy;
  cx = want = indent;
  show();
}

void Editor::splitHere() {
  LineView l = line(cy);
  size_t i = colIndex(cy, cx).index;
  std::vector<Line> two;
  two.push_back(concat({l.sub(0, i)}, tabStop));
  two.push_back(concat({l.sub(i)}, tabStop));
  spliceLines(cy, 1, std::move(two));
}

void Editor::backspace() {
  if (hasSel()) {
    deleteSel();
    return;
  }
  sel = false;
  // Past the end of the text there is nothing to delete, so only the cursor moves.
  if (cx > 0 && cx > lineWidth(cy)) {
    --cx;
  } else if (cx > 0) {
    LineView l = line(cy);
    ColPos p = colIndex(cy, cx - 1);
    setLine(cy, concat({l.sub(0, p.index), l.sub(clusterEnd(l, p.index))}, tabStop));
    cx = p.col;
  } else if (cy > 0) {
    // Measured before the splice: the old end of the upper line is where the two join.
    int64_t w = lineWidth(cy - 1);
    Line joined = concat({line(cy - 1), line(cy)}, tabStop);
    std::vector<Line> one;
    one.push_back(std::move(joined));
    spliceLines(cy - 1, 2, std::move(one));
    --cy;
    cx = w;
  }
  want = cx;
  show();
}

void Editor::del() {
  if (hasSel()) {
    deleteSel();
    return;
  }
  LineView l = line(cy);
  ColPos p = colIndex(cy, cx);
  if (p.index < l.size()) {
    setLine(cy, concat({l.sub(0, p.index), l.sub(clusterEnd(l, p.index))}, tabStop));
  } else if (cy < lastLine()) {
    // Padding first brings the next line's text up to the cursor's column, even past the end of
    // this line.
    LineView padded = padTo(cy, cx);
    Line joined = concat({padded, line(cy + 1)}, tabStop);
    std::vector<Line> one;
    one.push_back(std::move(joined));
    spliceLines(cy, 2, std::move(one));
  }
}

void Editor::cutLine() {
  sel = false;
  clip = buf.lines().slice(static_cast<size_t>(cy), 1);
  // The empty last piece stands for the line break, so insertText puts what follows the cursor on
  // a line of its own.
  clip.append(Line());
  clipLine = true;
  clipOut = true;
  // The text keeps at least one line, so a lone line is emptied, not removed.
  if (lastLine() == 0) {
    setLine(0, Line());
  } else {
    spliceLines(cy, 1, LineList());
  }
  cy = std::min(cy, lastLine());
  cx = want = 0;
  show();
}

void Editor::cutToEnd() {
  sel = false;
  LineView l = line(cy);
  size_t i = colIndex(cy, cx).index;
  clip = LineList();
  clip.append(concat({l.sub(i)}, tabStop));
  clipLine = false;
  clipOut = true;
  setLine(cy, concat({l.sub(0, i)}, tabStop));
}

// With the cursor on the first o of "foo  bar", "oo" and both blanks go, leaving "fbar". Off a
// word, one character goes with the blanks after it.
void Editor::deleteWordRest() {
  sel = false;
  LineView l = line(cy);
  size_t i = colIndex(cy, cx).index;
  if (i >= l.size()) return;
  size_t j = i;
  if (wordCharAt(l, j)) {
    while (j < l.size() && wordCharAt(l, j)) ++j;
  } else {
    ++j;
  }
  while (j < l.size() && l[j] == ' ') ++j;
  setLine(cy, concat({l.sub(0, i), l.sub(j)}, tabStop));
}

void Editor::tab() {
  if (hasSel()) {
    indent(1);
    return;
  }
  // With stops every 8 columns, column 3 gives 5 and column 8 gives a full 8. It is worked out
  // before the loop because typeRune moves cx.
  int64_t n = effectiveTab() - cx % effectiveTab();
  if (over) {
    cx = want = cx + n;
    show();
    return;
  }
  for (int64_t k = 0; k < n; ++k) typeRune(' ');
}

void Editor::indent(int dir) {
  bool lines = lineSel();
  auto [a, b] = lines ? selLines() : std::pair<int64_t, int64_t>{cy, cy + 1};
  int64_t t = effectiveTab();
  for (int64_t row = a; row < b; ++row) {
    LineView l = line(row);
    if (dir >= 1) {
      // Empty lines stay empty rather than gain trailing blanks.
      if (!l.empty()) setLine(row, concat({spaces(t).view(), l}, tabStop));
    } else {
      size_t n = 0;
      while (n < l.size() && static_cast<int64_t>(n) < t && l[n] == ' ') ++n;
      if (n > 0) setLine(row, concat({l.sub(n)}, tabStop));
    }
  }
  if (!lines) {
    cx = want = std::max<int64_t>(cx + dir * t, 0);
    show();
  }
}

void Editor::nextLineStart() {
  sel = false;
  cy = std::min(cy + 1, lastLine());
  cx = want = 0;
  show();
}

}  // namespace velmo
