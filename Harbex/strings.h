// Small string helpers shared across the libraries.
#pragma once

#include <string_view>
#include <vector>

namespace harbex {

// The pieces of s between the separators; n separators give n + 1 pieces.
inline std::vector<std::string_view> splitOn(std::string_view s, char sep) {
  std::vector<std::string_view> pieces;
  for (;;) {
    size_t i = s.find(sep);
    pieces.push_back(s.substr(0, i));
    if (i == std::string_view::npos) return pieces;
    s.remove_prefix(i + 1);
  }
}

}  // namespace harbex
