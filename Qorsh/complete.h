// Tab completion at the prompt: file names, command names and variable
// names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

class Shell;

// The complete lines that Tab offers for the text before the cursor, in
// order of the lower-cased completed words:
// - inside an unclosed %name reference (or !name with delayed expansion),
//   the variables whose names start with it, ignoring case, closed;
// - otherwise the last word completed by each matching entry of its
//   directory and, when the word is a command's name without a path, by the
//   built-in commands and the programs that typing it would find (current
//   directory, then PATH, with the PATHEXT extensions).
// Nothing when nothing matches or the directories cannot be read.
std::vector<std::string> completions(const Shell& sh, std::string_view before);

}  // namespace qorsh
