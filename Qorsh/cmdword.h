// The command word of a simple command: where it ends in the command's
// text, as the built-in lookup and the program search see it.
#pragma once

#include <string_view>
#include <utility>

namespace qorsh {

// The word and the rest after it, both parts of text (the rest keeps the
// character that ended the word). Both empty when the text is blank.
// On POSIX a text that begins with "/", "./" or "../" names a program by its
// host path: the word runs up to the first blank outside double quotes
// (/usr/bin/make, ./configure), where the slash would otherwise end it
// before it began.
std::pair<std::string_view, std::string_view> splitCommandWord(std::string_view text);

// Whether a command word, or the text it begins, starts like a host path.
bool isHostPathWord(std::string_view text);

}  // namespace qorsh
