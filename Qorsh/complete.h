// Tab completion of file names at the prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

class Shell;

// The complete lines that Tab offers for the text before the cursor: the
// last word completed by each matching entry of its directory, in order of
// their lower-cased names. Nothing when the directory cannot be read.
std::vector<std::string> completions(const Shell& sh, std::string_view before);

}  // namespace qorsh
