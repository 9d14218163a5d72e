// The command history of the prompt: the last 50 lines run, oldest first,
// with the position the history keys move.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

class History {
 public:
  static constexpr size_t kMaxEntries = 50;

  // Stores a line that was run. Empty lines are not kept, and a line equal
  // to the newest entry is not stored twice. Afterwards the position stands
  // on the line, so the next step back shows it again.
  void add(std::string_view line);
  // Drops entry i; the position follows the entries that remain.
  void remove(int i);

  bool empty() const { return cmds.empty(); }
  int size() const { return static_cast<int>(cmds.size()); }
  int newest() const { return size() - 1; }
  bool valid(int i) const { return i >= 0 && i < size(); }
  // The entry at the position, or nothing.
  const std::string* current() const { return valid(last) ? &cmds[last] : nullptr; }

  std::vector<std::string> cmds;
  int last = -1;       // the position, -1 when there is none
  bool reset = false;  // the position stands exactly on last
};

}  // namespace qorsh
