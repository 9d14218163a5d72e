// Code page 437, the character set of the IBM PC: the characters of its
// upper 128 bytes, and the glyphs it shows for the control codes.
#pragma once

#include <cstdint>
#include <optional>

namespace velmo {

// The character a byte stands for in a code page 437 file: bytes below 128
// are themselves (control codes stay control characters).
char32_t cp437Char(unsigned char b);

// The byte that holds c in code page 437, if any. The control-code glyphs
// (U+263A and the like) have none.
std::optional<unsigned char> cp437Byte(char32_t c);

// How a control character (U+0001 to U+001F, U+007F) is shown: the PC glyph
// of that code. Any other character is returned as it is.
char32_t controlGlyph(char32_t c);

}  // namespace velmo
