// The host's check of the text being edited: ":check" hands it the buffer
// as it would be written and lists what it found; ":cnext" and
// ":cprevious" go from one finding to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brask {

struct CheckFinding {
  std::int64_t line = 0;    // from 1
  std::int64_t column = 0;  // from 1, in characters of the line
  std::string rule;         // the name of what was broken
  std::string text;         // what is wrong
};

// Checks a text under the buffer's name (empty for a buffer without one);
// the findings in order of line and column.
using Checker = std::function<std::vector<CheckFinding>(const std::string& name, std::string_view text)>;

// How ":check" lists a finding: "LINE:COL: text [rule]".
std::string findingLine(const CheckFinding& f);

}  // namespace brask
