// Small text helpers shared by the interpreter: blanks, quotes, ASCII
// letters and digits, numbers, and the Unicode case mapping of the host
// layer under the interpreter's names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Harbex/result.h"
#include "Harbex/unicode.h"

namespace qorsh {

using harbex::appendLower;
using harbex::appendRune;
using harbex::compareLower;
using harbex::decodeRune;
using harbex::equalFold;
using harbex::foldKey;
using harbex::foldRune;
using harbex::lower;
using harbex::lowerPrefix;
using harbex::lowerRune;
using harbex::startsWithFold;
using harbex::upper;

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline std::string_view trimLeftBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}
inline std::string_view trimRightBlanks(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && isBlank(s[n - 1])) --n;
  return s.substr(0, n);
}
inline std::string_view trimBlanks(std::string_view s) { return trimRightBlanks(trimLeftBlanks(s)); }
// Without all its leading and trailing double quotes.
std::string_view trimQuotes(std::string_view s);
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Decimal, 0x hexadecimal or 0-prefixed octal, with an optional sign.
harbex::Result<int64_t> parseNumber(std::string_view text);

}  // namespace qorsh
