// Soft wrap and the line-number column. A wrapped line takes as many rows
// of the window as its width needs, broken before the character that would
// not fit; the cursor moves by those rows with Up and Down.
#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/width.h"

namespace velmo {

int Editor::gutter() const {
  if (!settings.lineNumbers) return 0;
  int digits = static_cast<int>(std::to_string(lastLine() + 1).size());
  int cells = std::max(digits, 3) + 1;
  // The text keeps at least eight columns.
  return ui.cols - 2 - cells >= 8 ? cells : 0;
}

std::string Editor::lineNumberText(int64_t row) const {
  std::string n = std::to_string(row + 1);
  int cells = gutter();
  if (static_cast<int>(n.size()) >= cells) return n.substr(n.size() - static_cast<size_t>(cells - 1)) + " ";
  return std::string(static_cast<size_t>(cells - 1) - n.size(), ' ') + n + " ";
}

std::vector<int64_t> Editor::wrapStarts(int64_t row) const {
  std::vector<int64_t> starts{0};
  if (!wrapping() || winW <= 0) return starts;
  LineView l = line(row);
  int64_t width = lineWidth(row);
  if (l.plain()) {
    for (int64_t s = winW; s < width; s += winW) starts.push_back(s);
  } else {
    int64_t col = 0;
    for (size_t i = 0; i < l.size(); ++i) {
      int64_t w = charWidth(l[i], col, tabStop);
      // A character wider than a row stays whole at its row's start.
      if (col + w > starts.back() + winW && col > starts.back()) starts.push_back(col);
      col += w;
    }
  }
  // The cursor past the end of its line: more (blank) rows hold it.
  if (row == cy) {
    while (cx >= starts.back() + winW && cx >= width) starts.push_back(starts.back() + winW);
  }
  return starts;
}

int Editor::rowOfCol(const std::vector<int64_t>& starts, int64_t col) {
  auto it = std::upper_bound(starts.begin(), starts.end(), col);
  return static_cast<int>(std::max<ptrdiff_t>(it - starts.begin() - 1, 0));
}

std::vector<Editor::RowSpan> Editor::windowRows() const {
  std::vector<RowSpan> rows;
  auto n = static_cast<size_t>(std::max<int64_t>(winH, 0));
  rows.reserve(n);
  if (!wrapping()) {
    for (size_t i = 0; i < n; ++i) {
      int64_t row = top + static_cast<int64_t>(i);
      rows.push_back({row > lastLine() ? -1 : row, left, INT64_MAX, 0});
    }
    return rows;
  }
  int64_t row = top;
  int64_t sub = topSub;
  while (rows.size() < n && row <= lastLine()) {
    std::vector<int64_t> starts = wrapStarts(row);
    sub = std::clamp<int64_t>(sub, 0, static_cast<int64_t>(starts.size()) - 1);
    for (auto k = static_cast<size_t>(sub); k < starts.size() && rows.size() < n; ++k) {
      int64_t to = k + 1 < starts.size() ? starts[k + 1] : INT64_MAX;
      rows.push_back({row, starts[k], to, static_cast<int>(k)});
    }
    ++row;
    sub = 0;
  }
  while (rows.size() < n) rows.push_back({});
  return rows;
}

int Editor::cursorWindowRow(const std::vector<RowSpan>& rows) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].line == cy && cx >= rows[i].from && cx < rows[i].to) return static_cast<int>(i);
  }
  return -1;
}

void Editor::showWrapped() {
  left = 0;
  int64_t csub = rowOfCol(wrapStarts(cy), cx);
  topSub = std::clamp<int64_t>(topSub, 0, static_cast<int64_t>(wrapStarts(top).size()) - 1);
  if (cy < top || (cy == top && csub < topSub)) {
    top = cy;
    topSub = csub;
    return;
  }
  if (winH <= 0) return;
  // Rows from the window's first to the cursor's, counted up to a window.
  int64_t d = 0;
  for (int64_t row = top; row < cy && d < winH; ++row) {
    d += static_cast<int64_t>(wrapStarts(row).size()) - (row == top ? topSub : 0);
  }
  d += csub - (cy == top ? topSub : 0);
  if (d < winH) return;
  // The window ends with the cursor's row.
  topRowsAbove(winH - 1);
}

void Editor::topRowsAbove(int64_t above) {
  int64_t row = cy, sub = rowOfCol(wrapStarts(cy), cx);
  while (above > sub && row > 0) {
    above -= sub + 1;
    --row;
    sub = static_cast<int64_t>(wrapStarts(row).size()) - 1;
  }
  top = row;
  topSub = std::max<int64_t>(sub - above, 0);
}

void Editor::verticalRows(int64_t n, bool extend) {
  std::vector<int64_t> starts = wrapStarts(cy);
  int sub = rowOfCol(starts, cx);
  if (wantFor != want) {
    // A horizontal motion set want on this line: its place within its row.
    wantX = want - starts[static_cast<size_t>(rowOfCol(starts, want))];
    wantFor = want;
  }
  int64_t row = cy;
  for (int64_t k = 0; k < std::abs(n); ++k) {
    if (n > 0) {
      if (sub + 1 < static_cast<int>(starts.size())) {
        ++sub;
      } else if (row < lastLine()) {
        ++row;
        starts = wrapStarts(row);
        sub = 0;
      } else {
        break;
      }
    } else {
      if (sub > 0) {
        --sub;
      } else if (row > 0) {
        --row;
        starts = wrapStarts(row);
        sub = static_cast<int>(starts.size()) - 1;
      } else {
        break;
      }
    }
  }
  auto s = static_cast<size_t>(sub);
  int64_t col = starts[s] + wantX;
  // Not past the row into the next one of the same line.
  if (s + 1 < starts.size() && col >= starts[s + 1]) col = starts[s + 1] - 1;
  move(snap(row, col), row, extend);
}

}  // namespace velmo
