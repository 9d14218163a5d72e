/*
 * Gives characters up to U+10FF one cell and asks Harbex above that.
 */
#include "Velmo/width.h"

#include "Harbex/term/width.h"

namespace velmo {

int runeWidth(char32_t c) { return c <= 0x10FF ? 1 : harbex::term::cellWidth(c); }

}  // namespace velmo
