// Drawing: the text area with wrapped or sideways-scrolled lines, the
// number gutter, the filler rows and the status line; the view arithmetic
// and the scrolling commands. Only the lines on screen are turned into
// cells.
#include <algorithm>

#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask {

namespace {

namespace scr = harbex::screen;

constexpr int kGutter = 8;

scr::Cell textCell(char32_t r, scr::Attr attr = 0) {
  return scr::Cell{r, scr::ColorDefault, scr::ColorDefault, attr};
}

}  // namespace

LineCells Editor::cellsOf(std::int64_t line) const {
  LineCells lc;
  const Line& l = lineAt(line);
  lc.starts.reserve(l.size() + 1);
  lc.cells.reserve(l.size() + 1);
  auto ts = static_cast<size_t>(opt_.tabStop);
  for (size_t i = 0; i < l.size(); ++i) {
    lc.starts.push_back(static_cast<std::int64_t>(lc.cells.size()));
    char32_t c = l[i];
    if (c == U'\t' && !opt_.list) {
      do lc.cells.push_back(U' ');
      while (lc.cells.size() % ts != 0);
    } else {
      appendRuneCells(lc.cells, c);
    }
  }
  lc.starts.push_back(static_cast<std::int64_t>(lc.cells.size()));
  if (opt_.list) lc.cells.push_back(U'$');
  return lc;
}

std::int64_t Editor::colAtScreen(std::int64_t line, std::int64_t cell) const {
  LineCells lc = cellsOf(line);
  auto len = static_cast<std::int64_t>(lc.starts.size()) - 1;
  for (std::int64_t c = 0; c < len; ++c)
    if (cell < lc.starts[c + 1]) return c;
  return std::max<std::int64_t>(len - 1, 0);
}

TextArea Editor::textArea() const {
  auto [w, h] = screen_ ? screen_->Size() : std::pair<int, int>{80, 24};
  TextArea a;
  a.gutter = opt_.number ? kGutter : 0;
  a.width = std::max(1, w - a.gutter);
  a.height = std::max(1, h - 1);
  return a;
}

namespace {

// The cell the cursor stands on: the first cell of its character, or the
// last cell of a tab's spaces outside insert mode.
std::int64_t cursorCellIn(const LineCells& lc, std::int64_t col, bool inserting, bool list,
                          bool onTab) {
  auto len = static_cast<std::int64_t>(lc.starts.size()) - 1;
  col = std::clamp<std::int64_t>(col, 0, len);
  if (!inserting && !list && onTab && col < len) return lc.starts[col + 1] - 1;
  return lc.starts[col];
}

}  // namespace

std::int64_t Editor::lineHeight(std::int64_t line, int width) const {
  if (!opt_.wrap) return 1;
  LineCells lc = cellsOf(line);
  bool atEnd = line == cur_.line && inserting_ && cur_.col >= lineLen(line);
  return wrapRows(lc.cells, width, atEnd).rows;
}

std::int64_t Editor::cursorRowInLine(int width) const {
  if (!opt_.wrap) return 0;
  LineCells lc = cellsOf(cur_.line);
  const Line& l = lineAt(cur_.line);
  bool onTab = cur_.col < static_cast<std::int64_t>(l.size()) && l[static_cast<size_t>(cur_.col)] == U'\t';
  std::int64_t cc = cursorCellIn(lc, cur_.col, inserting_, opt_.list, onTab);
  WrapLayout wl = wrapRows(lc.cells, width, cc >= static_cast<std::int64_t>(lc.cells.size()));
  return wl.row[static_cast<size_t>(cc)];
}

void Editor::scrollToCursor() {
  TextArea a = textArea();
  std::int64_t n = lineCount();
  top_ = std::clamp<std::int64_t>(top_, 0, n - 1);
  if (cur_.line < top_) top_ = cur_.line;
  if (top_ != cur_.line) topRow_ = 0;
  // Every line takes a row at least, so the top is never further above.
  if (cur_.line - top_ >= a.height) top_ = cur_.line - a.height + 1;
  std::int64_t rows = 0;
  for (std::int64_t i = top_; i <= cur_.line; ++i) rows += lineHeight(i, a.width);
  while (rows > a.height && top_ < cur_.line) {
    rows -= lineHeight(top_, a.width);
    ++top_;
    topRow_ = 0;
  }
  if (top_ != cur_.line) return;
  // The cursor line alone is taller than the area: scroll within it so the
  // cursor stays on screen.
  std::int64_t r = cursorRowInLine(a.width);
  std::int64_t h = lineHeight(cur_.line, a.width);
  topRow_ = std::min(topRow_, std::max<std::int64_t>(0, h - a.height));
  if (r < topRow_) topRow_ = r;
  if (r >= topRow_ + a.height) topRow_ = r - a.height + 1;
}

std::pair<std::int64_t, std::int64_t> Editor::visibleLines() {
  scrollToCursor();
  TextArea a = textArea();
  std::int64_t rows = lineHeight(top_, a.width) - topRow_;
  std::int64_t bottom = top_;
  for (std::int64_t i = top_ + 1; i < lineCount(); ++i) {
    rows += lineHeight(i, a.width);
    if (rows > a.height) break;
    bottom = i;
  }
  return {top_, bottom};
}

std::pair<std::int64_t, std::int64_t> Editor::visibleLinesFrom(std::int64_t start) {
  TextArea a = textArea();
  std::int64_t rows = lineHeight(start, a.width);
  std::int64_t bottom = start;
  for (std::int64_t i = start + 1; i < lineCount(); ++i) {
    rows += lineHeight(i, a.width);
    if (rows > a.height) break;
    bottom = i;
  }
  return {start, bottom};
}

void Editor::drawRow(int row, int width, const std::vector<char32_t>& cells, int gutter,
                     const std::vector<char32_t>& gutterCells, scr::Attr attr) {
  int x = 0;
  for (; x < gutter && x < width; ++x)
    screen_->SetCell(x, row, textCell(x < static_cast<int>(gutterCells.size()) ? gutterCells[x] : U' '));
  for (size_t i = 0; i < cells.size() && x < width; ++i, ++x) screen_->SetCell(x, row, textCell(cells[i], attr));
  for (; x < width; ++x) screen_->SetCell(x, row, textCell(U' '));
}

void Editor::render() {
  if (!screen_) return;
  auto [w, h] = screen_->Size();
  if (w <= 0 || h <= 0) return;
  scrollToCursor();
  TextArea a = textArea();
  const Line& curLine = lineAt(cur_.line);
  bool onTab = cur_.col < static_cast<std::int64_t>(curLine.size()) &&
               curLine[static_cast<size_t>(cur_.col)] == U'\t';
  if (!opt_.wrap) {
    std::int64_t cc = cursorCellIn(cellsOf(cur_.line), cur_.col, inserting_, opt_.list, onTab);
    if (cc < left_) left_ = cc;
    if (cc >= left_ + a.width) left_ = cc - a.width + 1;
  }
  const std::vector<char32_t> none;
  int row = 0, curX = 0, curY = 0;
  std::int64_t line = top_;
  for (; line < lineCount() && row < a.height; ++line) {
    LineCells lc = cellsOf(line);
    bool isCur = line == cur_.line;
    std::int64_t cc = isCur ? cursorCellIn(lc, cur_.col, inserting_, opt_.list, onTab) : -1;
    auto ncells = static_cast<std::int64_t>(lc.cells.size());
    std::vector<char32_t> gutter = opt_.number ? numberCells(line + 1, kGutter) : none;
    if (!opt_.wrap) {
      std::vector<char32_t> shown;
      for (std::int64_t i = left_; i < ncells && i < left_ + a.width; ++i)
        shown.push_back(i == left_ && lc.cells[i] == 0 ? U' ' : lc.cells[i]);
      drawRow(row, w, shown, a.gutter, gutter);
      if (isCur) {
        curX = a.gutter + static_cast<int>(cc - left_);
        curY = row;
      }
      ++row;
      continue;
    }
    WrapLayout wl = wrapRows(lc.cells, a.width, isCur && cc >= ncells);
    std::int64_t skip = line == top_ ? topRow_ : 0;
    std::int64_t rows = wl.rows - skip;
    if (row + rows > a.height && line != top_) break;
    int shownRows = static_cast<int>(std::min<std::int64_t>(rows, a.height - row));
    std::vector<std::vector<char32_t>> out(static_cast<size_t>(shownRows));
    for (std::int64_t i = 0; i < ncells; ++i) {
      std::int64_t r = wl.row[i] - skip;
      if (r < 0 || r >= shownRows) continue;
      auto& cells = out[static_cast<size_t>(r)];
      auto c = static_cast<size_t>(wl.col[i]);
      if (cells.size() <= c) cells.resize(c + 1, U' ');
      cells[c] = lc.cells[i];
    }
    for (int r = 0; r < shownRows; ++r)
      drawRow(row + r, w, out[static_cast<size_t>(r)], a.gutter, r == 0 && skip == 0 ? gutter : none);
    if (isCur) {
      curX = a.gutter + static_cast<int>(wl.col[cc]);
      curY = row + static_cast<int>(wl.row[cc] - skip);
    }
    row += shownRows;
  }
  // A line that does not fit shows as at signs; below the text, tildes.
  char32_t filler = line < lineCount() ? U'@' : U'~';
  for (; row < a.height; ++row) drawRow(row, w, {filler}, 0, none);
  int promptX = 0;
  drawStatus(w, h - 1, promptX);
  bool onPrompt = cmdActive_;
  if (onPrompt) {
    curX = promptX;
    curY = h - 1;
  }
  screen_->ShowCursor(std::min(w - 1, curX), curY,
                      inserting_ || onPrompt ? scr::CursorUnderline : scr::CursorBlock);
  (void)screen_->Flush();
}

void Editor::drawStatus(int width, int row, int& cursorX) {
  std::string_view text;
  scr::Attr attr = 0;
  if (cmdActive_) {
    text = cmdline_;
  } else if (!msg_.empty()) {
    text = msg_;
    attr = err_ ? scr::AttrReverse : 0;
  } else if (inserting_) {
    text = "-- INSERT --";
    attr = scr::AttrBold;
  }
  std::vector<char32_t> runes;
  for (char32_t c : fromUtf8(text)) appendRuneCells(runes, c);
  std::vector<scr::Cell> cells;
  cells.reserve(runes.size());
  for (char32_t r : runes) cells.push_back(textCell(r, attr));
  auto n = static_cast<int>(cells.size());
  if (cmdActive_ && n >= width) {
    cells.erase(cells.begin(), cells.end() - std::max(width - 1, 0));
  } else if (n > width - 1) {
    cells = shorten(cells, width - 1, msgFile_, attr);
  }
  int x = 0;
  for (; x < static_cast<int>(cells.size()) && x < width; ++x) {
    scr::Cell c = cells[static_cast<size_t>(x)];
    if (x == 0 && c.rune == 0) c.rune = U' ';
    screen_->SetCell(x, row, c);
  }
  cursorX = std::min(width - 1, static_cast<int>(cells.size()));
  for (; x < width; ++x) screen_->SetCell(x, row, textCell(U' '));
}

void Editor::scrollPages(std::int64_t n) {
  TextArea a = textArea();
  std::int64_t page = a.height < 3 ? 1 : a.height - 2;
  std::int64_t last = lineCount() - 1;
  topRow_ = 0;
  if (n > 0) {
    if (top_ >= last) return;
    top_ = std::min(last, top_ + n * page);
    cur_ = Pos{top_, firstNonBlank(top_)};
    return;
  }
  if (top_ == 0) return;
  top_ = std::max<std::int64_t>(0, top_ + n * page);
  auto [from, bottom] = visibleLinesFrom(top_);
  if (bottom < cur_.line) cur_ = Pos{bottom, firstNonBlank(bottom)};
}

void Editor::scrollHalf(std::int64_t count, bool down) {
  if (count > 0) scroll_ = count;
  std::int64_t amount = scroll_ > 0 ? scroll_ : std::max(1, textArea().height / 2);
  std::int64_t last = lineCount() - 1;
  if (down) {
    if (cur_.line >= last) return;
    top_ = std::min(last, top_ + amount);
    cur_.line = std::min(last, cur_.line + amount);
  } else {
    if (cur_.line == 0) return;
    top_ = std::max<std::int64_t>(0, top_ - amount);
    cur_.line = std::max<std::int64_t>(0, cur_.line - amount);
  }
  topRow_ = 0;
  cur_.col = firstNonBlank(cur_.line);
}

void Editor::scrollLines(std::int64_t n) {
  top_ = std::clamp<std::int64_t>(top_ + n, 0, lineCount() - 1);
  topRow_ = 0;
  auto [first, last] = visibleLinesFrom(top_);
  cur_.line = std::clamp(cur_.line, first, last);
  cur_.col = colForWant(cur_.line);
}

}  // namespace brask
