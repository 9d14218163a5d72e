// One ex command as the command line parsed it, for the files that hold the
// commands (ex.cpp, excmds.cpp, substitute.cpp, global.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Brask/editor.h"

namespace brask {

struct Editor::Range {
  std::int64_t first = 0, last = 0;  // 1-based
  int count = 0;                     // addresses given: 0, 1 or 2
};

// One row of the command table. The order decides between commands that
// share a prefix.
struct Editor::ExCommand {
  const char* name;
  const char* shortest;
  harbex::Status (Editor::*run)(ExCall&);
};

struct Editor::ExCall {
  std::string_view line;  // the whole command line
  std::string name;       // the command's full name
  Editor::Range* range;
  std::string arg;
  bool force = false;
  bool inGlobal = false;
  std::vector<std::string>* out;
};

}  // namespace brask
