#include "Velmo/width.h"

#include <utf8proc.h>

#include "Harbex/term/width.h"

namespace velmo {

int runeWidth(char32_t c) { return c <= 0x10FF ? 1 : harbex::term::cellWidth(c); }

char32_t lowerRune(char32_t c) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

}  // namespace velmo
