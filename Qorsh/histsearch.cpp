/*
 * Scans the history from the newest line backwards, ignoring case in findOlder and matching
 * exactly in suggestionFor.
 */
#include "Qorsh/histsearch.h"

#include <algorithm>

#include "Harbex/unicode.h"

namespace qorsh {

int findOlder(const std::vector<std::string>& lines, std::string_view query, int before) {
  std::string needle = harbex::lower(query);
  // before may lie outside the list: 99 with 5 lines starts at index 4, and 0 or less finds
  // nothing.
  for (int i = std::min(before, static_cast<int>(lines.size())) - 1; i >= 0; --i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    if (harbex::lower(line).find(needle) != std::string::npos) return i;
  }
  return -1;
}

std::string suggestionFor(const std::vector<std::string>& lines, std::string_view typed) {
  if (typed.empty()) return "";
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    // A line equal to typed is skipped, as it has nothing to add.
    if (it->size() > typed.size() && it->starts_with(typed)) return it->substr(typed.size());
  }
  return "";
}

}  // namespace qorsh
