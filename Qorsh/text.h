// Small text helpers shared by the interpreter: Unicode-aware case mapping,
// blanks, UTF-8 stepping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qorsh {

// Simple (one code point to one code point) case mapping over UTF-8 text;
// bytes that are not valid UTF-8 are kept as they are.
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Lower-casing is one rule wherever the shell ignores case in text (FIND /I,
// SORT, wildcard matching): the simple mapping of each code point of valid
// UTF-8, every other byte unchanged. Runs of ASCII go eight bytes at a time.
int32_t lowerRune(int32_t c);
// Appends lower(s) to out.
void appendLower(std::string& out, std::string_view s);
// lower(a) compared with lower(b) byte by byte, without building either:
// negative, zero or positive.
int compareLower(std::string_view a, std::string_view b);
// The first eight bytes of lower(s), the first in the highest byte, zeros
// after its end: two texts whose prefixes differ compare as their prefixes.
uint64_t lowerPrefix(std::string_view s);
// Equal under simple case folding, code point by code point.
bool equalFold(std::string_view a, std::string_view b);
// Simple case folding of one code point.
int32_t foldRune(int32_t c);

// Decodes the code point at s[i]; sets len to its length in bytes. An invalid
// byte decodes as itself (as a value 0x80..0xFF marked negative: -byte) with
// length 1.
int32_t decodeRune(std::string_view s, size_t i, size_t& len);
void appendRune(std::string& out, int32_t c);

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
bool startsWithFold(std::string_view s, std::string_view prefix);

}  // namespace qorsh
