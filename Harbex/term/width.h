// How wide characters are on a terminal, and which ones the full-screen
// terminal draws as they are. Editors lay their text out with cellWidth, so
// that what they put in the cells and what the terminal shows agree.
#pragma once

#include "Harbex/screen/screen.h"

namespace harbex::term {

// The columns a terminal gives a character: 2 for wide ones (East Asian
// wide and full-width forms, most emoji), 0 for combining marks and other
// zero-width characters, 1 for the rest.
int terminalWidth(char32_t r);

// Whether the screen writes the character itself. Controls (C0, DEL, C1),
// surrogates, unassigned code points, values past U+10FFFF and zero-width
// characters cannot stand in a cell of their own; the screen draws "?"
// instead.
bool drawable(char32_t r);

// Whether the character belongs to the grapheme cluster of the character
// before it and takes no column of its own on a terminal: combining marks,
// variation selectors, the zero-width joiner and the other extending
// characters, Hangul vowels and final consonants. The editors draw it in
// the cell of its base (see Cell::marks), so e + U+0301 shows as one "é".
bool joinsBase(char32_t r);

// The cells a character takes on the screen: 0 for one that joins its
// base, 2 for a drawable wide character (its right cell holds rune 0), 1 for
// everything else.
int cellWidth(char32_t r);

// Adds a character that joins the cell's cluster (joinsBase) to its marks;
// false, with the cell unchanged, when it is no such character, the cell
// holds no drawable character to join, or its marks are full (a mark
// beyond them is not drawn).
bool addMark(screen::Cell& cell, char32_t mark);

// Whether the character belongs to a word for the editors' word motions:
// letters, decimal digits and "_".
bool isWordChar(char32_t r);

}  // namespace harbex::term
