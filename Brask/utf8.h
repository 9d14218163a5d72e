// UTF-8 to and from code points, for register text and messages. Raw bytes
// of a file (code points U+10FF80 to U+10FFFF) are ordinary code points
// here; only the file format turns them back into single bytes.
#pragma once

#include <string>
#include <string_view>

namespace brask {

// The first code point that stands for a raw byte of a file: a byte b that
// is not valid UTF-8 is held as kRawByteBase + b (b from 0x80 to 0xFF).
constexpr char32_t kRawByteBase = 0x10FF00;
inline bool isRawByte(char32_t c) { return c >= kRawByteBase + 0x80 && c <= 0x10FFFF; }

void appendUtf8(std::string& out, char32_t c);
void appendUtf8(std::string& out, std::u32string_view text);
std::string toUtf8(std::u32string_view text);
// Invalid bytes become U+FFFD.
std::u32string fromUtf8(std::string_view text);

// Whether every byte is below 0x80.
bool isAscii(std::string_view text);

// The code point at text[i] and its length in bytes; an invalid sequence
// gives -1 and length 1.
int decodeUtf8At(std::string_view text, size_t i, size_t& len);

// The text double-quoted, with quotes, control characters, characters that
// do not print and invalid bytes escaped (\", \n, \t, \x01, \u200b ...).
// A backslash stays one: file names on Windows are full of them.
std::string quoted(std::string_view text);

}  // namespace brask
