// The command word of a simple command: where it ends in the command's
// text, as the built-in lookup and the program search see it.
#pragma once

#include <string_view>
#include <utility>

namespace qorsh {

// The word and the rest after it, both parts of text (the rest keeps the
// character that ended the word). Both empty when the text is blank.
std::pair<std::string_view, std::string_view> splitCommandWord(std::string_view text);

}  // namespace qorsh
