// How text becomes screen cells: the screen form of every character
// (control characters as ^X, raw bytes and C1 controls in hexadecimal, wide
// characters over two cells), the wrapping of a line's cells onto rows, and
// the shortening of a status message that does not fit.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Harbex/term/width.h"

namespace brask {

// The screen form of one character: one to four cells; the right half of a
// wide character is a 0 cell. Widths are the terminal layer's, so what is
// drawn and what the terminal shows agree: on its own, a combining or
// zero-width character takes a cell of its own, where the terminal shows
// "?"; in a line of text (LineLayout) a character that joins its base
// (term::joinsBase) is drawn in the base's cell instead.
void appendRuneCells(std::vector<char32_t>& out, char32_t c);
int runeWidth(char32_t c);

// Appends the screen form of c to runes and the same cells, with attr, to
// cells; a character that joins its base goes into the cell of the last
// character instead, and adds no cell.
void appendTextCells(std::vector<char32_t>& runes, std::vector<harbex::screen::Cell>& cells, char32_t c,
                     harbex::screen::Attr attr = 0);

// What LineLayout::walk gives for a character that joins the cell before
// it: this bit with the character, at the place of its base's first cell.
constexpr char32_t kJoinedMark = 0x80000000;
inline bool isJoinedMark(char32_t r) { return (r & kJoinedMark) != 0; }

// Where each position of a line's cells goes when wrapped at `width`.
struct WrapLayout {
  std::int64_t rows = 1;
  std::vector<std::int64_t> row;  // for every cell and the end position
  std::vector<std::int64_t> col;
};
// cursorAtEnd: a cursor after the last character needs a place, so a line
// whose last row is full gets one more, empty row.
WrapLayout wrapRows(const std::vector<char32_t>& cells, int width, bool cursorAtEnd);

// The text area: screen width minus the gutter, screen height minus the
// status row (each at least 1).
struct TextArea {
  int width = 1;
  int height = 1;
  int gutter = 0;
};

// The gutter of a line number: the number right-aligned in gutter - 2
// places, then two spaces.
std::vector<char32_t> numberCells(std::int64_t n, int gutter);

// Cells of a status text, cut to n cells: from the left ("<" and the end) or
// in the middle ("start...end"); the cells put in carry attr.
std::vector<harbex::screen::Cell> shorten(const std::vector<harbex::screen::Cell>& cells, int n,
                                          bool fromLeft, harbex::screen::Attr attr);

// Cells of a line of output (tabs to the next multiple of 8 cells).
std::vector<char32_t> textCells(std::u32string_view text);

}  // namespace brask

#include <algorithm>

#include "Brask/line.h"

namespace brask {

// Where one cell of a line goes: its index among the line's cells, and
// its row and column when wrapped.
struct CellPlace {
  std::int64_t cell = 0;
  std::int64_t row = 0;
  std::int64_t col = 0;
};

// A point a walk over a line's layout can start from: a character index and
// the place its first cell would take. Everything after it depends only on
// the characters before it, so a mark stays true for a line that differs
// only after it.
struct LayoutMark {
  std::int64_t index = 0;
  CellPlace place;
};

// Lays out the cells of a line one by one, without building them all: a
// tab becomes spaces to the next tab stop (or ^I in list form, which also
// ends the line with a "$"), other characters their screen form; with wrap,
// cells go onto rows of `width`, and a wide character is never split.
class LineLayout {
 public:
  // Walks remember a mark every this many characters (see LayoutMarks).
  static constexpr std::int64_t kMarkEvery = 1024;

  LineLayout(std::int64_t tabStop, bool list, bool wrap, int width)
      : tabStop_(tabStop), list_(list), wrap_(wrap), width_(wrap ? width : 0) {}
  bool operator==(const LineLayout&) const = default;

  // Calls fn(char index, cell rune, place) for every cell in order (the "$"
  // of list form has the index of the end position); fn returns false to
  // stop. A character that joins the character before it takes no cell: fn
  // gets kJoinedMark | c at the place of that character's first cell. Returns the place after the last cell laid out, which is the end
  // position when the walk was not stopped.
  //
  // The walk begins at `from`. When `marks` is given (holding the marks at
  // 0, kMarkEvery, 2 * kMarkEvery... as far as known), every mark the walk
  // passes beyond them is added.
  template <class F>
  CellPlace walk(const Line& line, F&& fn, LayoutMark from = {},
                 std::vector<LayoutMark>* marks = nullptr) const {
    CellPlace p = from.place;
    // Where the last character's first cell went (none yet: cell -1).
    CellPlace base{-1, 0, 0};
    std::vector<char32_t> form;
    auto put = [&](std::int64_t index, size_t from) {
      for (size_t j = from; j < form.size(); ++j) {
        int need = (form[j] != 0 && j + 1 < form.size() && form[j + 1] == 0) ? 2 : 1;
        if (wrap_ && p.col > 0 && p.col + need > width_) {
          ++p.row;
          p.col = 0;
        }
        if (j == from) base = p;
        for (int k = 0; k < need; ++k) {
          if (!fn(index, form[j + static_cast<size_t>(k)], CellPlace{p.cell + k, p.row, p.col + k}))
            return false;
        }
        p.cell += need;
        p.col += need;
        j += static_cast<size_t>(need - 1);
      }
      return true;
    };
    auto n = static_cast<std::int64_t>(line.size());
    for (std::int64_t i = from.index; i < n;) {
      if (marks && i % kMarkEvery == 0 && static_cast<std::int64_t>(marks->size()) == i / kMarkEvery)
        marks->push_back(LayoutMark{i, p});
      std::int64_t stop = std::min(n, (i / kMarkEvery + 1) * kMarkEvery);
      for (; i < stop; ++i) {
        char32_t c = line[static_cast<size_t>(i)];
        if (c >= 0x20 && c < 0x7f) {  // the common case: one cell, itself
          if (wrap_ && p.col >= width_ && p.col > 0) {
            ++p.row;
            p.col = 0;
          }
          if (!fn(i, c, p)) return p;
          base = p;
          ++p.cell;
          ++p.col;
          continue;
        }
        if (c >= 0x300 && harbex::term::joinsBase(c)) {
          if (base.cell >= 0 && !fn(i, kJoinedMark | c, base)) return p;
          continue;
        }
        form.clear();
        if (c == U'\t' && !list_)
          form.assign(static_cast<size_t>(tabStop_ - p.cell % tabStop_), U' ');
        else
          appendRuneCells(form, c);
        if (!put(i, 0)) return p;
      }
    }
    if (list_) {
      form.assign(1, U'$');
      CellPlace end = p;
      if (wrap_ && end.col >= width_) end = CellPlace{end.cell, end.row + 1, 0};
      if (!put(n, 0)) return end;
      return end;
    }
    return p;
  }

 private:
  std::int64_t tabStop_;
  bool list_;
  bool wrap_;
  int width_;
};

}  // namespace brask
