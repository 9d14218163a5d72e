// The host's check of the text being edited: Search, Check Batch File
// hands it the text as it would be saved and lists what it found in a
// dialog that goes to the finding chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class Editor;

struct CheckFinding {
  int64_t line = 0;    // from 1
  int64_t column = 0;  // from 1, in characters of the line
  std::string rule;    // the name of what was broken
  std::string text;    // what is wrong
};

// Checks a text under the file's name (empty for Untitled); the findings in
// order of line and column.
using Checker = std::function<std::vector<CheckFinding>(const std::string& name, std::string_view text)>;

// A finding as the dialog lists it: "LINE:COL: text [rule]".
std::string findingRow(const CheckFinding& f);

// Search, Check Batch File: the findings in a list; Enter (or Go To) puts
// the cursor on the chosen one's line and column. Without findings a
// message box says so.
void cmdCheck(Editor& e);

}  // namespace velmo
