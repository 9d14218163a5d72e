// Terminal descriptions: the names of a terminal type, its numeric
// capabilities and its string capabilities (escape sequences, some of them
// parameter strings).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace harbex::term {

struct Terminfo {
  std::vector<std::string> names;
  std::unordered_map<std::string, int> numbers;
  std::unordered_map<std::string, std::string> strings;

  // The string capability, or "" when the description lacks it.
  const std::string& stringOf(const std::string& name) const;
};

// The built-in description of an ANSI/VT100 terminal; each call makes a
// fresh record.
Terminfo ansiTerminfo();

}  // namespace harbex::term
