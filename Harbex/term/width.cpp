/*
 * Decides how many columns a character takes and whether it is drawn, joined to its base or part
 * of a word, from utf8proc's tables with ranges checked first. The other width functions build on
 * terminalWidth, except cellWidth, which repeats the rules with a single table lookup and so has
 * to change along with them.
 */
#include "Harbex/term/width.h"

#include <utf8proc.h>

namespace harbex::term {

int terminalWidth(char32_t r) {
  if (r >= 0x20 && r < 0x7f) return 1;
  if (r > 0x10ffff) return 1;
  // Hangul vowels and final consonants join the syllable before them.
  if ((r >= 0x1160 && r <= 0x11ff) || (r >= 0xd7b0 && r <= 0xd7ff)) return 0;
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(r));
  return w < 0 ? 0 : (w > 2 ? 2 : w);
}

bool drawable(char32_t r) {
  if (r >= 0x20 && r < 0x7f) return true;
  // The first test covers both control ranges, as printable ASCII has already returned.
  if (r < 0xa0 || r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) return false;
  if (utf8proc_category(static_cast<utf8proc_int32_t>(r)) == UTF8PROC_CATEGORY_CN) return false;
  return terminalWidth(r) > 0;
}

namespace {

bool joiningClass(int boundclass) {
  switch (boundclass) {
    case UTF8PROC_BOUNDCLASS_EXTEND:
    case UTF8PROC_BOUNDCLASS_ZWJ:
    case UTF8PROC_BOUNDCLASS_SPACINGMARK:
    case UTF8PROC_BOUNDCLASS_V:
    case UTF8PROC_BOUNDCLASS_T: return true;
    default: return false;
  }
}

}  // namespace

bool joinsBase(char32_t r) {
  if (r < 0x300 || r > 0x10ffff) return false;
  return joiningClass(utf8proc_get_property(static_cast<utf8proc_int32_t>(r))->boundclass) &&
         terminalWidth(r) == 0;
}

int cellWidth(char32_t r) {
  // As joinsBase, drawable and terminalWidth decide, with one look at the
  // character's properties: editors ask this of every character they lay
  // out.
  if (r < 0x300 || r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) return 1;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(r));
  bool jamo = (r >= 0x1160 && r <= 0x11ff) || (r >= 0xd7b0 && r <= 0xd7ff);
  int w = jamo ? 0 : p->charwidth;
  // A zero-width character that joins nothing, such as U+200B, still needs a cell for its "?".
  if (w == 0) return joiningClass(p->boundclass) ? 0 : 1;
  return w >= 2 && p->category != UTF8PROC_CATEGORY_CN ? 2 : 1;
}

bool addMark(screen::Cell& cell, char32_t mark) {
  if (!joinsBase(mark) || cell.rune == 0 || !drawable(cell.rune)) return false;
  // Marks fill from the front and 0 means free, so they keep their order.
  for (char32_t& m : cell.marks) {
    if (m == 0) {
      m = mark;
      return true;
    }
  }
  return false;
}

bool isWordChar(char32_t r) {
  if (r == '_') return true;
  // Setting bit 0x20 folds capitals: 'A' (0x41) becomes 'a' (0x61), while '@' (0x40) becomes 0x60,
  // just below the range.
  if (r < 0x80) return (r >= '0' && r <= '9') || ((r | 0x20) >= 'a' && (r | 0x20) <= 'z');
  if (r > 0x10FFFF) return false;
  // Combining marks are in none of these categories, so U+0301 alone is no word character.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND: return true;
    default: return false;
  }
}

}  // namespace harbex::term
