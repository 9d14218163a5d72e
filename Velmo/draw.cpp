// Drawing the editing screen: the menu bar, the framed window with its
// text and scroll bars, and the status line, through a few primitives
// that draw in palette slots.
#include <utf8proc.h>

#include <algorithm>
#include <cstdio>

#include "Harbex/term/width.h"
#include "Velmo/cp437.h"
#include "Velmo/editor.h"
#include "Velmo/menu.h"
#include "Velmo/path.h"
#include "Velmo/width.h"

namespace velmo {

using namespace harbex::screen;

namespace {

// Calls f for each character of UTF-8 text (bytes that are not UTF-8 show
// as U+FFFD).
template <class F>
void eachRune(std::string_view s, F&& f) {
  // nextUtf8 moves i forward, which is why the loop has no step of its own.
  for (size_t i = 0; i < s.size();) {
    char32_t c = nextUtf8(s, i);
    f(c == kNotUtf8 ? U'\uFFFD' : c);
  }
}

// How a character of the text shows in one cell.
char32_t shownChar(char32_t c) {
  // A 0 in a cell stands for the second half of a wide character, so a NUL in the text must not
  // reach the screen as 0.
  if (c == 0 || c == '\t') return ' ';
  return controlGlyph(c);
}

constexpr const char* kHint = "Velmo  <F1=Help> Press ESC to activate menus";
constexpr const char* kHintAlt = "Velmo  <F1=Help> Press ALT to activate menus";

}  // namespace

void Editor::setCell(int x, int y, char32_t r, int slot) {
  if (!scr || x < 0 || y < 0 || x >= ui.cols || y >= ui.rows) return;
  if (x >= ui.clipRight || y >= ui.clipBottom) return;
  scr->setCell(x, y, styled(ui.theme, slot, r));
}

void Editor::setCell(int x, int y, char32_t r, int slot, const std::array<char32_t, 4>& marks) {
  if (!scr || x < 0 || y < 0 || x >= ui.cols || y >= ui.rows) return;
  if (x >= ui.clipRight || y >= ui.clipBottom) return;
  Cell cell = styled(ui.theme, slot, r);
  for (char32_t m : marks) {
    if (m == 0 || !harbex::term::addMark(cell, m)) break;
  }
  scr->setCell(x, y, cell);
}

int Editor::put(int x, int y, std::string_view text, int slot, int end) {
  end = std::min(end, ui.cols);
  // The last character put, for the marks that join it.
  int lastX = -1;
  char32_t last = 0;
  std::array<char32_t, 4> marks{};
  eachRune(text, [&](char32_t c) {
    if (runeWidth(c) == 0) {
      auto free = std::find(marks.begin(), marks.end(), U'\0');
      if (lastX < 0 || free == marks.end()) return;
      *free = c;
      setCell(lastX, y, last, slot, marks);
      return;
    }
    lastX = -1;
    marks = {};
    if (x >= end) return;
    lastX = x;
    last = c;
    if (runeWidth(c) == 2) {
      // A wide character that would reach past the end shows as a blank.
      if (x + 1 < end) {
        setCell(x, y, c, slot);
        setCell(x + 1, y, 0, slot);
      } else {
        setCell(x, y, ' ', slot);
        last = ' ';
      }
      x += 2;
    } else {
      setCell(x, y, c, slot);
      x += 1;
    }
  });
  return x;
}

void Editor::fill(int x, int y, int w, int h, char32_t c, int slot) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) setCell(col, row, c, slot);
  }
}

void Editor::box(int x, int y, int w, int h, std::string_view text, int frameSlot,
                 int titleSlot) {
  if (w < 2 || h < 2) return;
  setCell(x, y, U'┌', frameSlot);
  setCell(x + w - 1, y, U'┐', frameSlot);
  setCell(x, y + h - 1, U'└', frameSlot);
  setCell(x + w - 1, y + h - 1, U'┘', frameSlot);
  fill(x + 1, y, w - 2, 1, U'─', frameSlot);
  fill(x + 1, y + h - 1, w - 2, 1, U'─', frameSlot);
  fill(x, y + 1, 1, h - 2, U'│', frameSlot);
  fill(x + w - 1, y + 1, 1, h - 2, U'│', frameSlot);
  if (!text.empty()) {
    // Appended piece by piece: g++ 12 takes " " + string for an
    // overlapping copy in release builds.
    std::string t(1, ' ');
    t.append(text).append(1, ' ');
    int len = 0;
    eachRune(t, [&](char32_t c) { len += runeWidth(c); });
    // A title longer than the frame is cut between its corners.
    len = std::min(len, w - 2);
    put(x + (w - len) / 2, y, t, titleSlot, x + (w - len) / 2 + len);
  }
}

char32_t Editor::shown(int x, int y) const {
  int g = gutter();
  if (x < 1 || x > winW + g || y < 2 || y > winH + 1) return ' ';
  auto at = static_cast<size_t>(y - 2);
  RowSpan span = at < drawnRows.size() ? drawnRows[at] : windowRows()[at];
  if (x <= g) {
    std::string number = span.line >= 0 && span.sub == 0 ? lineNumberText(span.line) : "";
    return static_cast<size_t>(x - 1) < number.size() ? static_cast<char32_t>(number[static_cast<size_t>(x - 1)]) : U' ';
  }
  x -= g;
  int64_t row = span.line;
  if (row < 0) return ' ';
  int64_t col = span.from + x - 1;
  if (col >= span.to) return ' ';
  ColPos p = colIndex(row, col);
  LineView l = line(row);
  if (p.index >= l.size()) return ' ';
  char32_t c = l[p.index];
  if (p.col != col) return runeWidth(c) == 2 && p.col == col - 1 ? 0 : ' ';
  // A wide character needs both its cells in the window.
  if (runeWidth(c) == 2 && x == winW) return ' ';
  return shownChar(c);
}

void Editor::dimRun(int y, int from, int to, bool coveredLeft) {
  // A wide character cut by the run's left end: its first half is drawn
  // over by the box (a blank is all that can show), or it is dimmed whole.
  if (shown(from, y) == 0 && !coveredLeft) --from;
  for (int x = from; x <= to; ++x) {
    char32_t c = shown(x, y);
    if (c == 0) {
      if (x == from) setCell(x, y, ' ', SlotShadow);
      continue;
    }
    setCell(x, y, c, SlotShadow);
    if (runeWidth(c) == 2) {
      // Its second half is dimmed with it, even one cell past the run.
      setCell(++x, y, 0, SlotShadow);
    }
  }
}

void Editor::shadow(int x, int y, int w, int h) {
  // The window's rows, worked out once for every cell dimmed.
  drawnRows = windowRows();
  for (int row = y + 1; row < y + h; ++row) dimRun(row, x + w, x + w + 1, true);
  dimRun(y + h, x + 2, x + w + 1, false);
  drawnRows.clear();
}

int Editor::label(int x, int y, std::string_view text, int slot, int hotSlot) {
  bool hot = false;
  eachRune(text, [&](char32_t c) {
    if (c == '&' && !hot) {
      hot = true;
      return;
    }
    int s = hot && c != '&' ? hotSlot : slot;
    hot = false;
    if (x < ui.cols) {
      if (runeWidth(c) != 2) {
        setCell(x, y, c, s);
      } else if (x + 1 < std::min(ui.cols, ui.clipRight)) {
        setCell(x, y, c, s);
        setCell(++x, y, 0, s);
      } else {
        setCell(x++, y, ' ', s);
      }
    }
    ++x;
  });
  return x;
}

void Editor::layout() {
  if (!scr) return;
  auto [w, h] = scr->size();
  ui.cols = std::max(w, 20);
  ui.rows = std::max(h, 6);
  winW = ui.cols - 2;
  winH = ui.rows - 4;
  winW -= gutter();
}

std::string Editor::title() const {
  std::string t;
  if (file.name.empty()) {
    t = "Untitled";
  } else {
    eachRune(lastPart(file.name), [&](char32_t c) {
      appendUtf8(t, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
    });
  }
  if (opts.readOnly) t += " (READ-ONLY)";
  return t;
}

void Editor::draw() {
  // Comes first because the drawing below relies on ui.cols, ui.rows, winW and winH.
  layout();
  drawMenuBar(-1, false);
  drawWindow();
  std::string hint = scr && scr->caps().altTap ? kHintAlt : kHint;
  drawRef(ui.message.empty() ? hint : ui.message, true);
  placeCursor();
}

void Editor::drawMenuBar(int selected, bool active) {
  fill(0, 0, ui.cols, 1, ' ', SlotMenu);
  std::vector<Menu> ms = menus();
  std::vector<int> xs = menuX(ms, ui.cols);
  for (size_t i = 0; i < ms.size(); ++i) {
    bool lit = static_cast<int>(i) == selected;
    int slot = lit ? SlotMenuLit : SlotMenu;
    int x = xs[i];
    // The blank cells on both sides of a label take its slot too, so the highlight is two cells
    // wider than the text.
    setCell(x, 0, ' ', slot);
    if (active) {
      x = label(x + 1, 0, ms[i].label, slot, lit ? SlotMenuLitHot : SlotMenuHot);
    } else {
      x = put(x + 1, 0, plainLabel(ms[i].label), slot);
    }
    setCell(x, 0, ' ', slot);
  }
}

void Editor::drawWindow() {
  box(0, 1, ui.cols, ui.rows - 2, title(), SlotFrame, SlotTitle);
  // Worked out once for the whole window, and only for this drawing.
  drawnRows = windowRows();
  for (int i = 0; i < winH; ++i) drawLine(i);
  drawnRows.clear();
  if (settings.scrollBars) drawScrollBars();
}

void Editor::drawLine(int i) {
  int y = i + 2;
  RowSpan span = static_cast<size_t>(i) < drawnRows.size() ? drawnRows[static_cast<size_t>(i)]
                                                           : windowRows()[static_cast<size_t>(i)];
  int64_t row = span.line;
  int64_t left = span.from;
  int g = gutter();
  if (g > 0) {
    // The number on a line's first row only.
    std::string number = row >= 0 && span.sub == 0 ? lineNumberText(row) : std::string();
    fill(1, y, g, 1, ' ', SlotFrame);
    put(1, y, number, SlotFrame, 1 + g);
  }
  if (row < 0) {
    fill(1 + g, y, static_cast<int>(winW), 1, ' ', SlotText);
    return;
  }
  // The row's cells from the character covering column left; 0 marks the
  // second cell of a wide character.
  LineView l = line(row);
  ColPos start = colIndex(row, left);
  int64_t end = left + winW;
  std::vector<char32_t> cells;
  // Characters that join the cluster of the cell before them: that cell's
  // index, and the character.
  std::vector<std::pair<size_t, char32_t>> joined;
  int64_t col = start.col;
  for (size_t k = start.index; k < l.size() && col < end; ++k) {
    char32_t c = l[k];
    int64_t w = charWidth(c, col, tabStop);
    if (w == 0) {
      size_t base = cells.size();
      if (base > 0 && cells[base - 1] == 0) --base;
      if (base > 0) joined.emplace_back(base - 1, c);
      continue;
    }
    if (c == '\t') {
      cells.insert(cells.end(), static_cast<size_t>(w), U' ');
    } else {
      cells.push_back(shownChar(c));
      if (w == 2) cells.push_back(0);
    }
    col += w;
  }
  bool lines = lineSel();
  bool chars = !lines && hasSel() && row == cy;
  auto [selA, selB] = selLines();
  bool rowSelected = lines && row >= selA && row < selB;
  int64_t lo = std::min(ax, cx), hi = std::max(ax, cx);
  for (int64_t j = 0; j < winW; ++j) {
    int64_t c = left + j;
    size_t idx = static_cast<size_t>(c - start.col);
    char32_t r = idx < cells.size() && c < span.to ? cells[idx] : U' ';
    bool selected = rowSelected || (chars && c >= lo && c < hi);
    int slot = selected ? SlotSelected : SlotText;
    int x = static_cast<int>(j) + 1 + g;
    if (r == 0) {
      if (j == 0) setCell(x, y, ' ', slot);
      continue;
    }
    bool wide = idx + 1 < cells.size() && cells[idx + 1] == 0;
    if (wide && j == winW - 1) r = ' ';
    std::array<char32_t, 4> marks{};
    size_t m = 0;
    for (auto it = std::lower_bound(joined.begin(), joined.end(), std::pair<size_t, char32_t>{idx, 0});
         it != joined.end() && it->first == idx && m < marks.size() && r == cells[idx]; ++it)
      marks[m++] = it->second;
    setCell(x, y, r, slot, marks);
    if (wide && j < winW - 1) setCell(x + 1, y, 0, slot);
  }
}

// The column that stands for the right end of the horizontal bar. It is at least 255, so hThumb
// never divides by zero and the thumb moves gently on short lines.
int Editor::hMax() const {
  int64_t w = lineWidth(cy);
  return w < 256 ? 255 : static_cast<int>(std::min<int64_t>(w, 1 << 30));
}

int Editor::hThumb() const {
  int64_t m = hMax();
  // Gives 0 to cols - 5, an offset into the track. With 40 columns and cx = 300 on a short line,
  // cx is held to 255 and the result is 35.
  return static_cast<int>((ui.cols - 5) * std::min<int64_t>(m, cx) / m);
}

int Editor::vThumbRow() const {
  int64_t n = lastLine();
  // A text of one line would divide by zero. Otherwise the first line maps to row 3 and the last
  // to rows - 4, the ends of the track.
  if (n == 0) return 3;
  return 3 + static_cast<int>(cy * (ui.rows - 7) / n);
}

void Editor::drawScrollBars() {
  int cols = ui.cols, rows = ui.rows;
  setCell(cols - 1, 2, U'↑', SlotScrollBar);
  setCell(cols - 1, rows - 3, U'↓', SlotScrollBar);
  fill(cols - 1, 3, 1, rows - 6, U'░', SlotScrollBar);
  // With 6 rows the track has no cells, so there is no place for a thumb.
  if (rows >= 7) setCell(cols - 1, vThumbRow(), U'■', SlotThumb);
  setCell(1, rows - 2, U'←', SlotScrollBar);
  setCell(cols - 2, rows - 2, U'→', SlotScrollBar);
  fill(2, rows - 2, cols - 4, 1, U'░', SlotScrollBar);
  if (cols >= 5) setCell(2 + hThumb(), rows - 2, U'■', SlotThumb);
}

void Editor::drawRef(std::string_view text, bool withPosition) {
  int y = ui.rows - 1;
  fill(0, y, ui.cols, 1, ' ', SlotStatus);
  if (!withPosition) {
    put(1, y, text, SlotStatus);
    return;
  }
  char pos[48];
  std::snprintf(pos, sizeof pos, "%05lld:%03lld", static_cast<long long>(cy + 1),
                static_cast<long long>(cx + 1));
  int x = ui.cols - 1 - static_cast<int>(std::string_view(pos).size());
  // A file the user may not write says so beside the position.
  int end = x - 2;
  if (file.locked) {
    // The long mark where at least seven cells of the text stay.
    constexpr std::string_view kLong = "Read-only";
    std::string_view mark = end - 2 - static_cast<int>(kLong.size()) >= 7 ? kLong : "R/O";
    int at = std::max(end - 1 - static_cast<int>(mark.size()), 1);
    put(at, y, mark, SlotStatus, x - 2);
    end = std::max(at - 1, 1);
  }
  // Changes not yet saved are marked left of that.
  if (dirty) {
    constexpr std::string_view kLong = "Modified";
    std::string_view mark = end - 2 - static_cast<int>(kLong.size()) >= 7 ? kLong : "*";
    int at = std::max(end - 1 - static_cast<int>(mark.size()), 1);
    put(at, y, mark, SlotStatus, end);
    end = std::max(at - 1, 1);
  }
  // On a narrow screen the text gives way to the position.
  put(1, y, text, SlotStatus, end);
  put(x, y, pos, SlotStatus);
  setCell(x - 2, y, U'│', SlotStatus);
}

void Editor::placeCursor() {
  if (!scr) return;
  if (wrapping()) {
    std::vector<RowSpan> rows = windowRows();
    int i = cursorWindowRow(rows);
    int64_t from = i >= 0 ? rows[static_cast<size_t>(i)].from : 0;
    scr->showCursor(static_cast<int>(cx - from + 1 + gutter()), std::max(i, 0) + 2,
                    i < 0 ? CursorHidden : over ? CursorBlock : CursorUnderline);
    return;
  }
  scr->showCursor(static_cast<int>(cx - left + 1 + gutter()), static_cast<int>(cy - top + 2),
                  over ? CursorBlock : CursorUnderline);
}

}  // namespace velmo
