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

// Cells taken by the line number; textArea() subtracts the same width from the text.
constexpr int kGutter = 8;
using Target = LayoutMarks::Target;

scr::Cell textCell(char32_t r, scr::Attr attr = 0) {
  return scr::Cell{r, scr::ColorDefault, scr::ColorDefault, attr};
}

// The colour runs of the line being drawn, gone through in order of the
// characters; a marked character shows as marked only.
struct RunCursor {
  const std::vector<ColourRun>& runs;
  size_t at = 0;

  scr::Cell cell(char32_t r, std::int64_t index, scr::Attr marked) {
    scr::Cell c = textCell(r, marked);
    if (at >= runs.size()) return c;
    while (at < runs.size() && runs[at].start + runs[at].length <= index) ++at;
    if (marked || at >= runs.size() || runs[at].start > index) return c;
    c.fg = runs[at].fg;
    c.bg = runs[at].bg;
    c.attr = runs[at].attr;
    return c;
  }
};

}  // namespace

LineLayout Editor::layout(bool wrap, int width) const {
  return LineLayout(opt_.tabStop, opt_.list, wrap, width);
}

// Measures without wrapping. A column past the last character, as when appending, gives the cell
// where the walk ended.
std::int64_t Editor::screenCol(std::int64_t line, std::int64_t col) const {
  std::int64_t found = -1;
  CellPlace end = walkFrom(lineAt(line), false, 0, Target::Index, col, [&](std::int64_t i, char32_t, CellPlace p) {
    if (i < col) return true;
    found = p.cell;
    return false;
  });
  return found >= 0 ? found : end.cell;
}

// The reverse of screenCol: a cell inside a tab gives the tab's index, and a cell beyond the text
// gives the last column.
std::int64_t Editor::colAtScreen(std::int64_t line, std::int64_t cell) const {
  std::int64_t found = -1;
  std::int64_t len = lineLen(line);
  // Cells come in order, so the character that lays out the cell covers it.
  walkFrom(lineAt(line), false, 0, Target::Cell, cell, [&](std::int64_t i, char32_t, CellPlace p) {
    // Anything laid out at or after len is no character of the line, so it must not be returned as
    // a column.
    if (i >= len) return false;
    if (p.cell < cell) return true;
    found = i;
    return false;
  });
  return found >= 0 ? found : lastCol(line);
}

// Without a screen the size is taken as 80 by 24, which leaves 23 text rows above the status line.
// Width and height are at least 1, so callers can divide a tiny screen without a zero.
TextArea Editor::textArea() const {
  auto [w, h] = screen_ ? screen_->size() : std::pair<int, int>{80, 24};
  TextArea a;
  a.gutter = opt_.number ? kGutter : 0;
  a.width = std::max(1, w - a.gutter);
  a.height = std::max(1, h - 1);
  return a;
}

// Counts rows only up to cap, so a huge line costs no more than the caller needs to know. A result
// equal to cap means "this many or more".
std::int64_t Editor::lineHeight(std::int64_t line, int width, std::int64_t cap) const {
  if (!opt_.wrap) return 1;
  const Line& l = lineAt(line);
  CellPlace end =
      walkFrom(l, true, width, Target::Row, cap, [&](std::int64_t, char32_t, CellPlace p) { return p.row < cap; });
  // When inserting after a last row that is exactly full, the cursor needs a row of its own: 80
  // cells at width 80 count as 2 rows. cursorPlace() puts the cursor there.
  bool atEnd = line == cur_.line && inserting_ && cur_.col >= static_cast<std::int64_t>(l.size());
  std::int64_t rows = end.row + 1 + (atEnd && !l.empty() && end.col >= width ? 1 : 0);
  return std::min(rows, cap);
}

CellPlace Editor::cursorPlace(bool wrap, int width) const {
  const Line& l = lineAt(cur_.line);
  auto len = static_cast<std::int64_t>(l.size());
  std::int64_t col = std::clamp<std::int64_t>(cur_.col, 0, len);
  // Outside insert mode the cursor stands on the last cell of a tab.
  bool lastCell = !inserting_ && !opt_.list && col < len && l[static_cast<size_t>(col)] == U'\t';
  std::optional<CellPlace> found;
  CellPlace end = walkFrom(l, wrap, width, Target::Index, col, [&](std::int64_t i, char32_t, CellPlace p) {
    if (i < col) return true;
    // The walk visits a tab once per cell. With lastCell set, found is overwritten until the next
    // character comes; otherwise the first cell is kept.
    if (i > col || (found && !lastCell)) return false;
    found = p;
    return true;
  });
  if (found) return *found;
  // Past the end of a full row the cursor goes to the start of the next one, in step with the
  // extra row in lineHeight().
  if (wrap && len > 0 && end.col >= width) return CellPlace{end.cell, end.row + 1, 0};
  return end;
}

// Moves the top as little as needed to show the cursor line. topRow_, the rows of the top line
// hidden above the screen, has a meaning only while the cursor line is the top one, so it is reset
// in the other cases.
void Editor::scrollToCursor() {
  TextArea a = textArea();
  std::int64_t n = lineCount();
  std::int64_t cap = a.height + 1;
  top_ = std::clamp<std::int64_t>(top_, 0, n - 1);
  if (cur_.line < top_) top_ = cur_.line;
  if (top_ != cur_.line) topRow_ = 0;
  // Every line takes a row at least, so the top is never further above.
  if (cur_.line - top_ >= a.height) top_ = cur_.line - a.height + 1;
  // At most a.height lines remain between top and cursor, so even a jump across a large buffer
  // measures only a screenful.
  std::int64_t rows = 0;
  for (std::int64_t i = top_; i <= cur_.line; ++i) rows += lineHeight(i, a.width, cap);
  // Lines leave at the top until the cursor line fits whole or is itself the top line.
  while (rows > a.height && top_ < cur_.line) {
    rows -= lineHeight(top_, a.width, cap);
    ++top_;
    topRow_ = 0;
  }
  if (top_ != cur_.line || !opt_.wrap) return;
  // The cursor line alone is taller than the area: scroll within it so the
  // cursor stays on screen.
  std::int64_t r = cursorPlace(true, a.width).row;
  // One row beyond the current view is enough to tell whether the line still fills it.
  std::int64_t h = lineHeight(cur_.line, a.width, topRow_ + a.height + 1);
  // Pulls the view back when the line has become shorter: 30 rows in an area of 23 allow at most 7
  // hidden rows.
  topRow_ = std::min(topRow_, std::max<std::int64_t>(0, h - a.height));
  if (r < topRow_) topRow_ = r;
  // Puts the cursor on the bottom row: row 30 in an area of 23 hides 8 rows and shows 8 to 30.
  if (r >= topRow_ + a.height) topRow_ = r - a.height + 1;
}

// Scrolls first, so asking for the visible lines can change top_ and topRow_.
std::pair<std::int64_t, std::int64_t> Editor::visibleLines() {
  scrollToCursor();
  return visibleFrom(top_, topRow_);
}

std::pair<std::int64_t, std::int64_t> Editor::visibleLinesFrom(std::int64_t start) {
  return visibleFrom(start, 0);
}

// The last line returned is one that fits whole. The start line is always included, even when it
// is taller than the area.
std::pair<std::int64_t, std::int64_t> Editor::visibleFrom(std::int64_t start, std::int64_t skip) {
  TextArea a = textArea();
  std::int64_t cap = a.height + 1;
  // The hidden rows are added to the cap because they are subtracted again; otherwise a scrolled
  // line would be counted too short.
  std::int64_t rows = lineHeight(start, a.width, cap + skip) - skip;
  std::int64_t bottom = start;
  for (std::int64_t i = start + 1; i < lineCount(); ++i) {
    rows += lineHeight(i, a.width, cap);
    if (rows > a.height) break;
    bottom = i;
  }
  return {start, bottom};
}

std::vector<ColourRun> Editor::lineColours(std::int64_t line) {
  if (!colourer_ || !opt_.syntax) return {};
  const Line& l = lineAt(line);
  if (l.empty() || static_cast<std::int64_t>(l.size()) > kMaxColouredLine) return {};
  ColourCache& c = colourCache_;
  // Runs found under another file name are dropped, since the colourer is given the name as well
  // as the text.
  if (c.name != name_) {
    c.name = name_;
    c.before.clear();
    c.drawn.clear();
  }
  // Lines that share storage with one drawn in the last coloured frame reuse its runs, so the
  // colourer runs only for changed or newly shown lines. Both paths add to drawn, which keeps the
  // runs for the next frame.
  for (auto& [seen, runs] : c.before) {
    if (seen.sameStorage(l)) {
      c.drawn.emplace_back(l, runs);
      return runs;
    }
  }
  std::vector<ColourRun> runs = colourer_(name_, l.text());
  c.drawn.emplace_back(l, runs);
  return runs;
}

// Writes the full width, gutter, then cells, then blanks, so nothing of the previous frame stays
// on the row. Missing gutter cells become blanks.
void Editor::drawRow(int row, int width, const std::vector<char32_t>& cells, int gutter,
                     const std::vector<char32_t>& gutterCells, scr::Attr attr,
                     const std::vector<scr::Attr>* attrs) {
  int x = 0;
  for (; x < gutter && x < width; ++x)
    screen_->setCell(x, row, textCell(x < static_cast<int>(gutterCells.size()) ? gutterCells[x] : U' '));
  for (size_t i = 0; i < cells.size() && x < width; ++i, ++x)
    screen_->setCell(x, row, textCell(cells[i], attrs && i < attrs->size() ? attr | (*attrs)[i] : attr));
  for (; x < width; ++x) screen_->setCell(x, row, textCell(U' '));
}

// The same row filling for cells that already carry their colours.
void Editor::drawRow(int row, int width, const std::vector<scr::Cell>& cells, int gutter,
                     const std::vector<char32_t>& gutterCells) {
  int x = 0;
  for (; x < gutter && x < width; ++x)
    screen_->setCell(x, row, textCell(x < static_cast<int>(gutterCells.size()) ? gutterCells[x] : U' '));
  for (size_t i = 0; i < cells.size() && x < width; ++i, ++x) screen_->setCell(x, row, cells[i]);
  for (; x < width; ++x) screen_->setCell(x, row, textCell(U' '));
}

void Editor::render(bool flush) {
  if (!screen_) return;
  auto [w, h] = screen_->size();
  if (w <= 0 || h <= 0) return;
  // Has to come before cursorPlace() and the drawing loop, which rely on top_ and topRow_ being
  // settled.
  scrollToCursor();
  TextArea a = textArea();
  CellPlace cursor = cursorPlace(opt_.wrap, a.width);
  if (!opt_.wrap) {
    // Scrolls sideways just far enough: cursor cell 100 at width 80 makes left_ 21, which puts the
    // cursor in the last column.
    if (cursor.cell < left_) left_ = cursor.cell;
    if (cursor.cell >= left_ + a.width) left_ = cursor.cell - a.width + 1;
  }
  const std::vector<char32_t> none;
  // The runs of the last frame become the ones to look up, and older ones go. If that frame
  // coloured nothing, the earlier runs are kept.
  if (!colourCache_.drawn.empty()) {
    colourCache_.before = std::move(colourCache_.drawn);
    colourCache_.drawn.clear();
  }
  TextMarks marks = textMarks();
  const bool marking = marks.any();
  int row = 0, curX = 0, curY = 0;
  std::int64_t line = top_;
  for (; line < lineCount() && row < a.height; ++line) {
    bool isCur = line == cur_.line;
    if (marks.pattern) marksForLine(marks, line);
    std::vector<char32_t> gutter = opt_.number ? numberCells(line + 1, kGutter) : none;
    const Line& l = lineAt(line);
    const std::vector<ColourRun> runs = lineColours(line);
    RunCursor colour{runs};
    if (!opt_.wrap) {
      std::vector<scr::Cell> shown;
      walkFrom(l, false, 0, Target::Cell, left_, [&](std::int64_t i, char32_t r, CellPlace p) {
        // A joined mark takes no cell of its own but is added to one already shown. The left edge
        // is tested first, because a negative distance would turn into a huge index.
        if (isJoinedMark(r)) {
          auto at = static_cast<size_t>(p.cell - left_);
          if (p.cell >= left_ && at < shown.size()) harbex::term::addMark(shown[at], r & ~kJoinedMark);
          return true;
        }
        if (p.cell >= left_ + a.width) return false;
        if (p.cell >= left_) {
          // A zero rune in the first column has no cell before it on this row, so a blank is drawn
          // instead.
          shown.push_back(colour.cell(p.cell == left_ && r == 0 ? U' ' : r, i,
                                      marking ? marks.at(line, i, p.cell) : scr::Attr{0}));
        }
        return true;
      });
      // An empty line has no cell to mark, so one reversed blank shows that it is selected.
      if (marks.sel && l.empty() && left_ == 0 && marks.sel->covers(line, 0, 0)) {
        shown.push_back(textCell(U' ', scr::AttrReverse));
      }
      drawRow(row, w, shown, a.gutter, gutter);
      if (isCur) {
        curX = a.gutter + static_cast<int>(cursor.cell - left_);
        curY = row;
      }
      ++row;
      continue;
    }
    std::int64_t skip = line == top_ ? topRow_ : 0;
    std::int64_t avail = a.height - row;
    // One row more than fits is enough to notice that the line is too tall.
    std::int64_t rows = lineHeight(line, a.width, skip + avail + 1) - skip;
    // A line that would be cut off at the bottom is left out, and the filler takes its rows. The
    // top line is the exception and is drawn as far as it goes, or a very tall line could never be
    // seen.
    if (rows > avail && line != top_) break;
    int shownRows = static_cast<int>(std::min(rows, avail));
    std::vector<std::vector<scr::Cell>> out(static_cast<size_t>(shownRows));
    walkFrom(l, true, a.width, Target::Row, skip, [&](std::int64_t i, char32_t r, CellPlace p) {
      // Rows count from the start of the line, so with 8 hidden rows, row 8 lands on the first row
      // drawn.
      std::int64_t at = p.row - skip;
      if (at >= shownRows) return false;
      if (at >= 0) {
        auto& cells = out[static_cast<size_t>(at)];
        auto c = static_cast<size_t>(p.col);
        if (isJoinedMark(r)) {
          if (c < cells.size()) harbex::term::addMark(cells[c], r & ~kJoinedMark);
          return true;
        }
        // A character may land beyond the cells filled so far; the gap becomes blanks.
        if (cells.size() <= c) cells.resize(c + 1, textCell(U' '));
        cells[c] = colour.cell(r, i, marking ? marks.at(line, i, p.cell) : scr::Attr{0});
      }
      return true;
    });
    if (marks.sel && l.empty() && shownRows > 0 && marks.sel->covers(line, 0, 0)) {
      out[0] = {textCell(U' ', scr::AttrReverse)};
    }
    // The number stands only beside the line's first row; continued rows, and a top line scrolled
    // within, get an empty gutter.
    for (int r = 0; r < shownRows; ++r)
      drawRow(row + r, w, out[static_cast<size_t>(r)], a.gutter, r == 0 && skip == 0 ? gutter : none);
    if (isCur) {
      curX = a.gutter + static_cast<int>(cursor.col);
      curY = row + static_cast<int>(cursor.row - skip);
    }
    row += shownRows;
  }
  // A line that does not fit shows as at signs; below the text, tildes.
  char32_t filler = line < lineCount() ? U'@' : U'~';
  for (; row < a.height; ++row) drawRow(row, w, std::vector<char32_t>{filler}, 0, none);
  int promptX = 0;
  drawStatus(w, h - 1, promptX);
  // An open prompt takes the cursor from the text, so this waits until drawStatus() has set
  // promptX.
  if (cmdActive_) {
    curX = promptX;
    curY = h - 1;
  }
  screen_->showCursor(std::min(w - 1, curX), curY,
                      inserting_ || cmdActive_ ? scr::CursorUnderline : scr::CursorBlock);
  if (flush) (void)screen_->flush();
}

// One thing shows at a time, in this order: the prompt, a message, then the mode.
void Editor::drawStatus(int width, int row, int& cursorX) {
  std::string_view text;
  std::string mode;
  scr::Attr attr = 0;
  if (cmdActive_) {
    text = cmdline_;
  } else if (!msg_.empty()) {
    text = msg_;
    attr = err_ ? scr::AttrReverse : 0;
  } else if (inserting_) {
    text = replacing_ ? "-- REPLACE --" : "-- INSERT --";
    attr = scr::AttrBold;
  } else if (visual_) {
    text = visual_ == U'v' ? "-- VISUAL --" : visual_ == U'V' ? "-- VISUAL LINE --" : "-- VISUAL BLOCK --";
    attr = scr::AttrBold;
  }
  if (recording_ && !cmdActive_ && msg_.empty()) {
    // Text is a view, so the joined string lives in mode, declared outside this block, and is
    // built before text is pointed at it.
    mode = std::string(text) + "recording @";
    appendUtf8(mode, recording_);
    text = mode;
  }
  std::vector<char32_t> runes;
  std::vector<scr::Cell> cells;
  for (char32_t c : fromUtf8(text)) appendTextCells(runes, cells, c, attr);
  auto n = static_cast<int>(cells.size());
  // A long prompt keeps its tail, where typing happens: at width 80 the last 79 cells stay and the
  // cursor gets the final one. Other text goes through shorten() to fit the same 79.
  if (cmdActive_ && n >= width) {
    cells.erase(cells.begin(), cells.end() - std::max(width - 1, 0));
  } else if (n > width - 1) {
    cells = shorten(cells, width - 1, msgFile_, attr);
  }
  int x = 0;
  for (; x < static_cast<int>(cells.size()) && x < width; ++x) {
    scr::Cell c = cells[static_cast<size_t>(x)];
    // Cutting the front can leave a zero rune in the first column, which is drawn as a blank.
    if (x == 0 && c.rune == 0) c.rune = U' ';
    screen_->setCell(x, row, c);
  }
  cursorX = std::min(width - 1, static_cast<int>(cells.size()));
  for (; x < width; ++x) screen_->setCell(x, row, textCell(U' '));
}

// A page is two rows less than the area, 21 of 23, so some text stays in view. Forward, the cursor
// goes to the new top line; backward, it moves only if it would be below the last visible line.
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
  // A count is remembered and used by later calls without one; until then the amount is half the
  // area, 11 of 23 rows.
  if (count > 0) scroll_ = count;
  std::int64_t amount = scroll_ > 0 ? scroll_ : std::max(1, textArea().height / 2);
  std::int64_t last = lineCount() - 1;
  if (down) {
    if (cur_.line >= last) return;
    // Top and cursor move by the same amount, so the cursor keeps its distance from the top unless
    // one of them meets an end of the buffer.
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

// The cursor stays on its line while that is visible and is otherwise pulled to the nearest
// visible one. Clamping top_ first keeps the start line valid for visibleLinesFrom().
void Editor::scrollLines(std::int64_t n) {
  top_ = std::clamp<std::int64_t>(top_ + n, 0, lineCount() - 1);
  topRow_ = 0;
  auto [first, last] = visibleLinesFrom(top_);
  cur_.line = std::clamp(cur_.line, first, last);
  cur_.col = colForWant(cur_.line);
}

}  // namespace brask
