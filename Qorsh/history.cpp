/*
 * Keeps last in step with the entries while lines are added, dropped from the front or removed.
 */
#include "Qorsh/history.h"

namespace qorsh {

void History::add(std::string_view line) {
  if (line.empty()) return;
  if (cmds.empty() || cmds.back() != line) {
    if (cmds.size() >= kMaxEntries) {
      cmds.erase(cmds.begin());
      if (last > 0) --last;
    }
    cmds.emplace_back(line);
  }
  // A recalled line run again keeps the position on its older entry.
  if (!valid(last) || cmds[last] != line) last = newest();
  reset = true;
}

void History::remove(int i) {
  if (!valid(i)) return;
  cmds.erase(cmds.begin() + i);
  if (last > i || last >= size()) --last;
  if (cmds.empty()) {
    last = -1;
    reset = false;
  }
}

}  // namespace qorsh
