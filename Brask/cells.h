// How text becomes screen cells: the screen form of every character
// (control characters as ^X, raw bytes and C1 controls in hexadecimal, wide
// characters over two cells), the wrapping of a line's cells onto rows, and
// the shortening of a status message that does not fit.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Harbex/screen/screen.h"

namespace brask {

// The cells a terminal gives a character: 2 for wide characters, else 1.
// Combining and zero-width characters get a cell of their own, which the
// terminal layer draws without shifting the rest of the row.
int cellWidth(char32_t c);

// The screen form of one character: one to four cells; the right half of a
// wide character is a 0 cell.
void appendRuneCells(std::vector<char32_t>& out, char32_t c);
int runeWidth(char32_t c);

// The cells of a line, and for every code point the index of its first
// cell, plus one more entry (the end position) holding the total.
struct LineCells {
  std::vector<char32_t> cells;
  std::vector<std::int64_t> starts;
};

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
