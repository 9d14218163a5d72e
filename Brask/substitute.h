// The replacement text of a substitution.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Brask/pattern.h"

namespace brask {

// Every "~" not escaped by a backslash becomes the previous replacement;
// escapes are copied whole, so an escaped tilde stays escaped.
std::string expandTilde(std::string_view rep, std::string_view previous);

// Appends to out the text that replaces one match of the UTF-8 text: "&"
// and "\0" to "\9" are the match and its groups, "\u" "\l" change the next
// character's case and "\U" "\L" all that follows (until "\E" or "\e"),
// "\r" breaks the line, "\n" is a NUL and "\t" a tab; any other escaped
// character is itself.
void expandRep(std::u32string_view rep, std::string_view text, const std::vector<Pattern::Span>& groups,
               std::string& out);

}  // namespace brask
