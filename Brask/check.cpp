// ":check", ":cnext" and ":cprevious": the host's findings in the text,
// listed in the pager, and the cursor taken from one to the next.
#include "Brask/check.h"

#include <algorithm>

#include "Brask/excall.h"

namespace brask {

using harbex::makeError;
using harbex::Status;

std::string findingLine(const CheckFinding& f) {
  return std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.text + " [" + f.rule + "]";
}

namespace {

Status noArgument(const Editor::ExCall& c) {
  if (c.arg.empty()) return {};
  return makeError("E488: Trailing characters: " + c.arg);
}

}  // namespace

Status Editor::exCheck(ExCall& c) {
  if (!checks_.checker) return makeError("E319: Sorry, the command is not available in this version");
  if (Status s = noArgument(c); !s) return s;
  // The text as it would be written, changes not yet written included.
  checks_.found = checks_.checker(name_, text());
  checks_.at.clear();
  checks_.current = -1;
  for (const CheckFinding& f : checks_.found) {
    auto line = static_cast<size_t>(std::clamp<std::int64_t>(f.line, 1, lineCount()) - 1);
    checks_.at.push_back(Mark{text_.id(line), std::max<std::int64_t>(f.column, 1) - 1});
    c.out->push_back(findingLine(f));
  }
  if (checks_.found.empty()) setMessage("No findings");
  return {};
}

Status Editor::exCnext(ExCall& c) {
  if (Status s = noArgument(c); !s) return s;
  return goToFinding(1);
}

Status Editor::exCprevious(ExCall& c) {
  if (Status s = noArgument(c); !s) return s;
  return goToFinding(-1);
}

Status Editor::goToFinding(std::int64_t step) {
  auto count = static_cast<std::int64_t>(checks_.found.size());
  if (count == 0) return makeError("E42: No Errors");
  std::int64_t next = checks_.current + step;
  if (next < 0 || next >= count) return makeError("E553: No more items");
  checks_.current = next;
  const CheckFinding& f = checks_.found[static_cast<size_t>(next)];
  const Mark& m = checks_.at[static_cast<size_t>(next)];
  // A finding whose line was deleted stays at its line number.
  Pos p = markPos(m).value_or(Pos{std::clamp<std::int64_t>(f.line, 1, lineCount()) - 1, m.col});
  prevMark_ = markHere();
  cur_ = p;
  moved();
  CheckFinding shown = f;
  shown.line = p.line + 1;
  setMessage("(" + std::to_string(next + 1) + " of " + std::to_string(count) + ") " + findingLine(shown));
  return {};
}

}  // namespace brask
