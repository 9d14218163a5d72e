// Display widths of characters, the word-character test that the cursor
// motions use, and the lower case that searches and hot letters compare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Harbex/term/width.h"
#include "Harbex/unicode.h"

namespace velmo {

// Cells a character takes on the screen: the terminal layer's cell width,
// so that the editor's columns and the terminal's agree (2 for the wide
// East Asian characters, all above U+10FF; 0 for combining marks and the
// other characters drawn in the cell of the character before them; 1 for
// everything else, control characters included).
int runeWidth(char32_t c);

// A tab stop of 0 or less counts as 8.
inline int64_t effectiveTabStop(int64_t tabStop) { return tabStop > 0 ? tabStop : 8; }

// Cells of c when it starts at column col: a tab reaches the next tab stop.
inline int64_t charWidth(char32_t c, int64_t col, int64_t tabStop) {
  if (c == '\t') {
    int64_t t = effectiveTabStop(tabStop);
    return t - col % t;
  }
  return c < 0x300 ? 1 : runeWidth(c);
}

// Letters, decimal digits and "_" make words; everything else separates.
using harbex::term::isWordChar;

// Whether character i of a line belongs to a word: a word character, or a
// mark that joins one (the "é" of e + U+0301 is a letter whole). Only a few
// marks are looked back over, so that a run of them costs no more than
// other text.
template <class Text>
bool wordCharAt(const Text& l, size_t i) {
  for (int k = 0; k < 8 && i > 0 && l[i] >= 0x300 && runeWidth(l[i]) == 0; ++k) --i;
  return isWordChar(l[i]);
}

// The lower-case form of c (c itself when it has none).
inline char32_t lowerRune(char32_t c) {
  return static_cast<char32_t>(harbex::lowerRune(static_cast<int32_t>(c)));
}

}  // namespace velmo
