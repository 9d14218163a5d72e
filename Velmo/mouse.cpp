// The mouse in the editing window: placing the cursor, selecting by
// dragging, the wheel, and the scroll bars.
#include <algorithm>

#include "Velmo/editor.h"

namespace velmo {

using namespace harbex::screen;

// Text starts at screen row 2, right of the gutter, so that first cell gives line top and column
// left. Without wrapping, y is limited to the text and not to the window: a drag above the window
// gives a line before top, and move then scrolls to it.
std::pair<int64_t, int64_t> Editor::textAt(int x, int y) const {
  x = std::max(x - gutter(), 1);
  if (wrapping()) {
    std::vector<RowSpan> rows = windowRows();
    auto i = static_cast<size_t>(std::clamp<int64_t>(y - 2, 0, std::max<int64_t>(winH - 1, 0)));
    if (i >= rows.size() || rows[i].line < 0) {
      // Below the text: its last row.
      int64_t last = lastLine();
      std::vector<int64_t> starts = wrapStarts(last);
      return {snap(last, starts.back() + x - 1), last};
    }
    const RowSpan& r = rows[i];
    // A position right of a wrapped row stays on the row's last column and does not run on into
    // the next row.
    int64_t col = std::min(r.from + x - 1, r.to - 1);
    return {snap(r.line, col), r.line};
  }
  int64_t row = std::clamp<int64_t>(top + y - 2, 0, lastLine());
  int64_t col = std::max<int64_t>(left + x - 1, 0);
  return {snap(row, col), row};
}

// The press decides what later drag events act on; drag holds that choice until the release or the
// next press.
void Editor::mouse(const Event& ev) {
  switch (ev.mouse) {
    case MousePress: {
      drag = Drag::None;
      prefix = 0;
      if (ev.y == 0) return;  // the menu bar
      if (ev.x >= 1 && ev.x <= winW + gutter() && ev.y >= 2 && ev.y <= winH + 1) {
        auto [col, row] = textAt(ev.x, ev.y);
        move(col, row, ev.mod & ModShift);
        // Up and down motions after the click keep to the clicked column.
        want = cx;
        drag = Drag::Text;
        return;
      }
      if (settings.scrollBars) pressScrollBar(ev.x, ev.y);
      return;
    }
    case MouseDrag: dragTo(ev); return;
    case MouseRelease: drag = Drag::None; return;
    case MouseWheelUp:
    case MouseWheelDown:
      prefix = 0;
      scroll(ev.mouse == MouseWheelUp ? -3 : 3);
      return;
  }
}

void Editor::dragTo(const Event& ev) {
  int cols = ui.cols, rows = ui.rows;
  switch (drag) {
    case Drag::None: return;
    case Drag::Text: {
      auto [col, row] = textAt(ev.x, ev.y);
      move(col, row, true);
      break;
    }
    case Drag::VThumb: {
      // This also keeps the divisor rows - 7 at 1 or more.
      if (rows - 6 < 2) return;
      int64_t r = std::min(rows - 7, ev.y - 3);
      int64_t row = r <= 0 ? 0 : lastLine() * r / (rows - 7);
      move(snap(row, want), row, false);
      break;
    }
    case Drag::HThumb: {
      if (cols - 4 < 2) return;
      int64_t c = std::min(cols - 5, ev.x - 2);
      int64_t col = c <= 0 ? 0 : hMax() * c / (cols - 5);
      move(col, cy, false);
      break;
    }
  }
  want = cx;
}

// The first and last cells of each bar move by one; between them, the thumb starts a drag and the
// cells on either side of it move by a whole window.
void Editor::pressScrollBar(int x, int y) {
  int cols = ui.cols, rows = ui.rows;
  if (x == cols - 1 && y >= 2 && y <= rows - 3) {
    if (y == 2) {
      scroll(-1);
    } else if (y == rows - 3) {
      scroll(1);
    } else if (rows >= 7 && y == vThumbRow()) {
      drag = Drag::VThumb;
    } else if (rows >= 7 && y < vThumbRow()) {
      page(-1, false);
    } else {
      page(1, false);
    }
    return;
  }
  if (y == rows - 2 && x >= 1 && x <= cols - 2) {
    if (x == 1 || x == cols - 2) {
      left = std::max<int64_t>(left + (x == 1 ? -1 : 1), 0);
      // The cursor follows into the columns now in sight: left 10 with winW 70 allows 10 to 79.
      cx = want = std::clamp(cx, left, left + std::max<int64_t>(winW, 1) - 1);
      sel = false;
    } else if (x == 2 + hThumb()) {
      drag = Drag::HThumb;
    } else if (x < 2 + hThumb()) {
      scrollSide(-1);
    } else {
      scrollSide(1);
    }
  }
}

}  // namespace velmo
