// Unicode text in UTF-8: stepping over code points, simple case mapping and
// case folding, and the folded keys that names are compared by. Bytes that
// are not valid UTF-8 are kept as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harbex {

// The one UTF-8 codec of the program. Valid UTF-8 is the shortest form of a
// code point up to U+10FFFF that is no surrogate. A byte that does not begin
// such a sequence is one unit of its own, length 1, and the next byte is
// looked at afresh: an invalid byte is never merged with what follows.

// Decodes the code point at s[i]; sets len to its length in bytes. An invalid
// byte decodes as itself (as a value 0x80..0xFF marked negative: -byte) with
// length 1.
int32_t decodeRune(std::string_view s, size_t i, size_t& len);
// Appends the UTF-8 form of c; a negative c (an invalid byte from
// decodeRune) appends that byte.
void appendRune(std::string& out, int32_t c);

// Where an invalid byte must become a character: U+FFFD.
constexpr char32_t kReplacementChar = 0xFFFD;

// The length of the sequence that a lead byte begins: 1 for ASCII, 2 to 4,
// 0 for a byte that begins none.
size_t utf8SequenceLength(unsigned char lead);
// Whether the bytes from s[i] to the end begin a valid sequence that more
// bytes could still complete (reading in pieces waits for them).
bool utf8Unfinished(std::string_view s, size_t i);
// The index of the first byte at or after `from` that is not valid UTF-8
// (s.size() when all are); runs of ASCII go eight bytes at a time.
size_t firstInvalidUtf8(std::string_view s, size_t from = 0);

// Simple (one code point to one code point) case mapping.
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// Lower-casing is one rule wherever case is ignored in text (FIND /I, SORT,
// wildcard matching): the simple mapping of each code point of valid UTF-8,
// every other byte unchanged. Runs of ASCII go eight bytes at a time.
int32_t lowerRune(int32_t c);
// Appends lower(s) to out.
void appendLower(std::string& out, std::string_view s);
// lower(a) compared with lower(b) byte by byte, without building either:
// negative, zero or positive.
int compareLower(std::string_view a, std::string_view b);
// The first eight bytes of lower(s), the first in the highest byte, zeros
// after its end: two texts whose prefixes differ compare as their prefixes.
uint64_t lowerPrefix(std::string_view s);
// Simple case folding of one code point.
int32_t foldRune(int32_t c);
// Equal under simple case folding, code point by code point.
bool equalFold(std::string_view a, std::string_view b);
bool startsWithFold(std::string_view s, std::string_view prefix);
// The text with every code point folded: two texts that are equalFold have
// the same key, so it can index a map of names that ignores case.
std::string foldKey(std::string_view s);

}  // namespace harbex
