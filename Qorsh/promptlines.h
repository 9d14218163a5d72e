// Entries at the prompt that run over several lines: a line that ends
// inside an open parenthesised block, or in a caret that escapes its line
// end, goes on with the next line typed after "More? ".
#pragma once

#include <string_view>

namespace qorsh {

// What the prompt shows before each line that continues an entry.
inline constexpr std::string_view kMorePrompt = "More? ";

// Whether the entry typed so far (its lines joined with line feeds, as the
// batch reader joins them) needs another line before it can run.
bool entryContinues(std::string_view entry);

}  // namespace qorsh
