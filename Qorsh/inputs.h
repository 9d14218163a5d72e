// The inputs of the text filters: the files their operands name, or the
// shell's standard input when there is none.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/io.h"

namespace qorsh {

class Shell;
class LineOutput;

struct TextInput {
  // The name to show: the operand as typed when it names one file, the
  // file's shell path (shortened by the current directory) when it came
  // from a wildcard or a folder; empty for standard input.
  std::string name;
  // Nothing matched the operand (name is then the operand as typed).
  bool missing = false;
  std::string hostPath;               // empty for standard input
  harbex::Reader* reader = nullptr;   // null when missing
  // Reads may wait for a writer (standard input): output collected so far
  // should be written first.
  bool mayWait = false;
};

// Calls action for each input in order: standard input when there are no
// operands; otherwise, per operand, every file it stands for or one missing
// input (a file that cannot be opened counts as missing). Stops early when
// action returns false, or when Ctrl+C ends the wait of an open.
void forEachInput(Shell& sh, const std::vector<std::string>& operands,
                  const std::function<bool(const TextInput&)>& action);

// Hands the lines of one input to each, a run of whole lines at a time (see
// LineScanner), writing out's collected output first whenever a read may
// wait. Stops, and returns false, when each does, when output failed, or on
// Ctrl+C; a read that fails otherwise is reported and ends the input.
bool forEachRun(Shell& sh, const TextInput& input, LineOutput& out,
                const std::function<bool(std::string_view)>& each);

}  // namespace qorsh
