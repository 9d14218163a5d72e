// Cursor motions and the selection.
#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/width.h"

namespace velmo {

void Editor::show() {
  if (wrapping()) {
    showWrapped();
    return;
  }
  topSub = 0;
  if (top > cy) top = cy;
  if (winH > 0 && cy >= top + winH) top = cy - winH + 1;
  if (left > cx) left = cx;
  if (winW > 0 && cx >= left + winW) left = cx - winW + 1;
}

// Rows are held to the text, but columns only to zero and up, since the cursor may stand to the
// right of a line's end.
void Editor::keepInText() {
  int64_t last = lastLine();
  cy = std::clamp<int64_t>(cy, 0, last);
  ay = std::clamp<int64_t>(ay, 0, last);
  top = std::clamp<int64_t>(top, 0, last);
  cx = std::max<int64_t>(cx, 0);
  ax = std::max<int64_t>(ax, 0);
  left = std::max<int64_t>(left, 0);
  want = std::max<int64_t>(want, 0);
}

// The anchor is taken only when an extending move starts a selection, and before cx and cy change;
// later extending moves keep it. want is left alone, so callers for which the new column should
// stick set it themselves afterwards.
void Editor::move(int64_t col, int64_t row, bool extend) {
  if (extend) {
    if (!sel) {
      sel = true;
      ax = cx;
      ay = cy;
    }
  } else {
    sel = false;
  }
  cx = std::max<int64_t>(col, 0);
  cy = std::max<int64_t>(std::min(row, lastLine()), 0);
  show();
}

// A column inside a tab or a wide character becomes that character's first column; one at or past
// the line's end stays as it is.
int64_t Editor::snap(int64_t row, int64_t col) const {
  if (col < lineWidth(row)) return colIndex(row, col).col;
  return col;
}

int64_t Editor::leftCol() const { return cx == 0 ? 0 : snap(cy, cx - 1); }

// The step adds the width of the character under the cursor to its first column, as a tab's width
// depends on where it starts. Past the line's end it is one column.
int64_t Editor::rightCol() const {
  ColPos p = colIndex(cy, cx);
  LineView l = line(cy);
  if (p.index >= l.size()) return cx + 1;
  return p.col + charWidth(l[p.index], p.col, tabStop);
}

std::pair<int64_t, int64_t> Editor::wordLeft() const {
  int64_t row = cy;
  size_t i = colIndex(cy, cx).index;
  for (;;) {
    LineView l = line(row);
    while (i > 0 && !wordCharAt(l, i - 1)) --i;
    // Here a word character stands just before i, so the word's start is on this line.
    if (i > 0) {
      while (i > 0 && wordCharAt(l, i - 1)) --i;
      return {indexCol(row, i), row};
    }
    if (row == 0) return {0, 0};
    --row;
    i = line(row).size();
  }
}

std::pair<int64_t, int64_t> Editor::wordRight() const {
  int64_t row = cy;
  LineView l = line(row);
  size_t i = colIndex(cy, cx).index;
  while (i < l.size() && wordCharAt(l, i)) ++i;
  for (;;) {
    while (i < l.size() && !wordCharAt(l, i)) ++i;
    if (i < l.size()) return {indexCol(row, i), row};
    // No further word: the motion ends at the end of the text.
    if (row == lastLine()) return {lineWidth(row), row};
    ++row;
    l = line(row);
    // Column 0 of a following line can itself be the answer, because the skip over the current
    // word is done only once, before the loop.
    i = 0;
  }
}

int64_t Editor::firstNonBlank(int64_t row) const {
  LineView l = line(row);
  size_t i = 0;
  while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
  return indexCol(row, i);
}

// The target column comes from want, not cx. With want 5, a line whose tab covers columns 0 to 7
// puts the cursor at 0, and the next plain line puts it back at 5.
void Editor::vertical(int64_t n, bool extend) {
  if (wrapping()) {
    verticalRows(n, extend);
    return;
  }
  int64_t row = std::clamp<int64_t>(cy + n, 0, lastLine());
  move(snap(row, want), row, extend);
}

void Editor::scroll(int64_t n) {
  top = std::clamp<int64_t>(top + n, 0, lastLine());
  topSub = 0;
  int64_t bottom = top + std::max<int64_t>(winH, 1) - 1;
  cy = std::clamp(cy, top, std::min(bottom, lastLine()));
  cx = snap(cy, want);
  sel = false;
  show();
}

void Editor::page(int64_t n, bool extend) {
  int64_t step = n * std::max<int64_t>(winH, 1);
  if (wrapping()) {
    // A window of rows, the cursor keeping its row in the window.
    int at = cursorWindowRow(windowRows());
    vertical(step, extend);
    if (at >= 0) topRowsAbove(at);
    return;
  }
  // Moving top by the same step as the cursor keeps the cursor's row in the window, except where
  // either meets an end of the text.
  top = std::clamp<int64_t>(top + step, 0, lastLine());
  vertical(step, extend);
}

void Editor::scrollSide(int64_t n) {
  if (wrapping()) return;  // nothing is out of sight to the side
  int64_t step = n * std::max<int64_t>(winW, 1);
  left = std::max<int64_t>(left + step, 0);
  cx = want = std::max<int64_t>(cx + step, 0);
  sel = false;
  show();
}

void Editor::gotoMark(int n) {
  // n must be a valid index into marks. The mark's row is limited below because the text may have
  // become shorter since it was set.
  const Mark& m = marks[static_cast<size_t>(n)];
  if (!m.set) return;
  move(m.x, std::min(m.y, lastLine()), false);
  want = cx;
}

void Editor::setMark(int n) { marks[static_cast<size_t>(n)] = {true, cx, cy}; }

// Selection

bool Editor::hasSel() const { return sel && (ax != cx || ay != cy); }

// The all flag alone is not enough: the anchor and the cursor must still span the whole text.
bool Editor::allSel() const {
  return all && sel && ax == 0 && ay == 0 && cy == lastLine() && cx == lineWidth(lastLine());
}

bool Editor::lineSel() const { return hasSel() && (ay != cy || allSel()); }

std::pair<int64_t, int64_t> Editor::selLines() const {
  if (allSel()) return {0, lastLine() + 1};
  return {std::min(ay, cy), std::max(ay, cy)};
}

// Valid only when both ends are on the cursor's line, as both columns are looked up there.
std::pair<size_t, size_t> Editor::selCols() const {
  return {colIndex(cy, std::min(ax, cx)).index, colIndex(cy, std::max(ax, cx)).index};
}

LineList Editor::selText(bool& lines) const {
  lines = lineSel();
  if (lines) {
    auto [a, b] = selLines();
    LineList l = buf.lines().slice(static_cast<size_t>(a), static_cast<size_t>(b - a));
    // A selection of lines ends in an empty line, so two selected lines give three entries, unlike
    // text from within a line.
    l.append(Line());
    return l;
  }
  auto [i, j] = selCols();
  LineList l;
  l.append(concat({line(cy).sub(i, j)}, tabStop));
  return l;
}

void Editor::selectAll() {
  sel = true;
  ax = ay = 0;
  cy = lastLine();
  cx = want = lineWidth(cy);
  all = true;
  show();
}

void Editor::deleteSel() {
  if (!hasSel()) {
    sel = false;
    return;
  }
  if (lineSel()) {
    auto [a, b] = selLines();
    spliceLines(a, b - a, LineList());
    cy = std::min(a, lastLine());
    cx = 0;
  } else {
    auto [i, j] = selCols();
    LineView l = line(cy);
    setLine(cy, concat({l.sub(0, i), l.sub(j)}, tabStop));
    cx = std::min(ax, cx);
  }
  sel = false;
  want = cx;
  show();
}

}  // namespace velmo
