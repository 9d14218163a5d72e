// FINDSTR's search strings as RE2 expressions.
#pragma once

#include <string>
#include <string_view>

namespace qorsh {

struct FindstrExpr {
  std::string pattern;
  // The search string is not valid UTF-8: the expression is meant for RE2's
  // Latin-1 mode, where every byte stands for one character.
  bool latin1 = false;
};

// A search string in FINDSTR's expression syntax: ".", "*", "^" and "$"
// keep their meaning, "[" up to the next "]" is a character class as
// written, a backslash makes the next character literal (a backslash at the
// very end is dropped), and every other character stands for itself. A "*"
// with nothing to repeat (at the start, or after another "*") stands for
// itself too.
FindstrExpr findstrRegexp(std::string_view text);
// A search string in which every character stands for itself.
FindstrExpr findstrLiteral(std::string_view text);

}  // namespace qorsh
