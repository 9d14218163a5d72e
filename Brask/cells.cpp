/*
 * Turns characters into runs of cells and fits those runs to a width. appendRuneCells decides the
 * form of a character, and the text functions here build on it. They share one convention: a 0
 * cell is the right half of the wide character before it, which wrapping, joining marks and
 * shortening rely on to keep the halves together.
 */
#include "Brask/cells.h"

#include <string>

#include "Brask/utf8.h"
#include "Harbex/term/width.h"

namespace brask {

namespace {

using harbex::screen::Attr;
using harbex::screen::Cell;
using harbex::screen::ColorDefault;

char32_t hexDigit(unsigned v) { return v < 10 ? U'0' + v : U'a' + (v - 10); }

Cell cellOf(char32_t r, Attr attr) { return Cell{r, ColorDefault, ColorDefault, attr}; }

}  // namespace

void appendRuneCells(std::vector<char32_t>& out, char32_t c) {
  if (c < 32) {
    out.push_back(U'^');
    // Tab, 9, gives 73, "I"; NUL gives "@", so a control character never leaves a 0 cell that
    // would pass for a right half.
    out.push_back(c + 64);
  } else if (c == 127) {
    out.push_back(U'^');
    out.push_back(U'?');
  } else if ((c >= 0x80 && c <= 0x9f) || isRawByte(c)) {
    unsigned b = isRawByte(c) ? c - kRawByteBase : c;
    out.push_back(U'<');
    out.push_back(hexDigit(b >> 4));
    out.push_back(hexDigit(b & 15));
    out.push_back(U'>');
  } else if (c >= 0x1100 && harbex::term::cellWidth(c) == 2) {
    out.push_back(c);
    out.push_back(0);
  } else {
    out.push_back(c);
  }
}

void appendTextCells(std::vector<char32_t>& runes, std::vector<Cell>& cells, char32_t c, Attr attr) {
  if (c >= 0x300 && harbex::term::joinsBase(c)) {
    // Steps back over a right half, so that the mark lands on the wide character itself. If there
    // is no base or addMark refuses, the character gets cells of its own below.
    size_t base = cells.size();
    while (base > 0 && cells[base - 1].rune == 0) --base;
    if (base > 0 && harbex::term::addMark(cells[base - 1], c)) return;
  }
  size_t from = runes.size();
  appendRuneCells(runes, c);
  for (size_t k = from; k < runes.size(); ++k) cells.push_back(cellOf(runes[k], attr));
}

// Has to follow the cases of appendRuneCells: a form changed there needs its width changed here.
int runeWidth(char32_t c) {
  if (c < 32 || c == 127) return 2;
  if ((c >= 0x80 && c <= 0x9f) || isRawByte(c)) return 4;
  if (c < 0x1100) return 1;
  return harbex::term::cellWidth(c);
}

WrapLayout wrapRows(const std::vector<char32_t>& cells, int width, bool cursorAtEnd) {
  WrapLayout w;
  size_t n = cells.size();
  w.row.resize(n + 1);
  w.col.resize(n + 1);
  std::int64_t r = 0, c = 0;
  for (size_t i = 0; i < n;) {
    int need = (cells[i] != 0 && i + 1 < n && cells[i + 1] == 0) ? 2 : 1;
    // With width 4, a wide character after three narrow ones would need 3 + 2 = 5 columns, so it
    // starts the next row. The test c > 0 avoids an empty row when even a whole row is too narrow.
    if (c > 0 && c + need > width) {
      ++r;
      c = 0;
    }
    for (int k = 0; k < need; ++k) {
      w.row[i + k] = r;
      w.col[i + k] = c + k;
    }
    c += need;
    i += static_cast<size_t>(need);
  }
  // Four cells at width 4 put the end at row 1, column 0; without cursorAtEnd it stays at row 0,
  // column 4, just past the edge.
  if (cursorAtEnd && n > 0 && c >= width) {
    ++r;
    c = 0;
  }
  w.row[n] = r;
  w.col[n] = c;
  w.rows = r + 1;
  return w;
}

std::vector<char32_t> numberCells(std::int64_t n, int gutter) {
  std::string digits = std::to_string(n);
  std::vector<char32_t> out;
  // 42 in a gutter of 6 gets 6 - 2 - 2 = 2 spaces before it; a number too long gets none and makes
  // the result wider than the gutter.
  for (int pad = gutter - 2 - static_cast<int>(digits.size()); pad > 0; --pad) out.push_back(U' ');
  for (char d : digits) out.push_back(static_cast<char32_t>(d));
  out.push_back(U' ');
  out.push_back(U' ');
  return out;
}

// From n = 4 on, cells must hold at least n - 1 cells, or the indexes below run outside it.
std::vector<Cell> shorten(const std::vector<Cell>& cells, int n, bool fromLeft, Attr attr) {
  if (n < 4) return std::vector<Cell>(cells.begin(), cells.begin() + std::max(0, std::min<int>(n, static_cast<int>(cells.size()))));
  std::vector<Cell> out;
  auto size = static_cast<std::int64_t>(cells.size());
  if (fromLeft) {
    out.push_back(cellOf(U'<', attr));
    std::int64_t from = size - (n - 1);
    for (std::int64_t i = from; i < size; ++i) {
      Cell c = cells[i];
      // The cut fell inside a wide character: a space takes the place of its right half and keeps
      // the width at n.
      if (i == from && c.rune == 0) c = cellOf(U' ', attr);
      out.push_back(c);
    }
    return out;
  }
  // For n = 10 the head is 3 and the tail 4, with three dots between; an odd cell goes to the
  // tail.
  int head = (n - 3) / 2;
  int tail = n - 3 - head;
  for (int i = 0; i < head; ++i) out.push_back(cells[i]);
  // A wide character cut in half at the end of the head becomes a space.
  if (head > 0 && cells[head - 1].rune != 0 && head < size && cells[head].rune == 0)
    out.back() = cellOf(U' ', attr);
  for (int i = 0; i < 3; ++i) out.push_back(cellOf(U'.', attr));
  for (std::int64_t i = size - tail; i < size; ++i) {
    Cell c = cells[i];
    if (i == size - tail && c.rune == 0) c = cellOf(U' ', attr);
    out.push_back(c);
  }
  return out;
}

std::vector<char32_t> textCells(std::u32string_view text) {
  std::vector<char32_t> out;
  for (char32_t c : text) {
    if (c == U'\t') {
      // A tab gives at least one space: 7 after one cell, 8 when already at a multiple of 8.
      do out.push_back(U' ');
      while (out.size() % 8 != 0);
    } else {
      appendRuneCells(out, c);
    }
  }
  return out;
}

}  // namespace brask
