/*
 * Gives characters below U+0300 one cell directly and asks the terminal layer about the rest.
 */
#include "Velmo/width.h"

#include "Harbex/term/width.h"

namespace velmo {

int runeWidth(char32_t c) { return c < 0x300 ? 1 : harbex::term::cellWidth(c); }

}  // namespace velmo
