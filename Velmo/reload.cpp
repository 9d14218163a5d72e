// Telling the user about the file on disk: what a save wrote, and a file
// that someone else changed while the editor had no changes of its own.
#include <algorithm>

#include "Velmo/editor.h"

namespace velmo {

namespace {

// 1234567 as "1,234,567".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

bool sameVersion(const harbex::FileInfo& a, const harbex::FileInfo& b) {
  return a.size == b.size && a.modTime == b.modTime;
}

}  // namespace

std::string savedMessage(const LineList& lines, const Format& fmt) {
  uint64_t n = lines.size();
  // An empty last line is a line of the file only when a line end follows
  // it (an empty new file is written as no bytes at all).
  bool ended = fmt.finalNL && !(fmt.fresh && n == 1 && lines[0].size() == 0);
  if (n > 0 && lines[n - 1].size() == 0 && !ended) --n;
  return "Saved " + grouped(n) + (n == 1 ? " line" : " lines");
}

bool Editor::offerReload() {
  if (dirty || !files || file.name.empty() || !file.known) return false;
  if (!changedOnDisk(file.name)) return false;
  auto info = files->stat(file.name);
  if (!info || (file.declined && sameVersion(*file.declined, *info))) return false;
  ButtonId id = msgBox("", {"The file was changed on disk by another program.", "Load it again?"},
                       {"&Yes", "&No"});
  if (id != "yes") {
    file.declined = *info;
    return true;
  }
  auto block = files->readFile(file.name);
  if (!block) {
    msgBox("", {describe(block.error())}, kOkHelp);
    return true;
  }
  // The cursor stays where it was, as far as the new text reaches.
  int64_t row = cy, col = cx, first = top;
  std::string name = file.name;
  takeText(decodeFile(*block, tabStop));
  file.declined.reset();
  noteStat(name);
  noteLocked(name);
  cy = std::min(row, lastLine());
  cx = want = snap(cy, col);
  top = std::min(first, cy);
  show();
  ui.message = "Loaded again: " + grouped(buf.size()) + (buf.size() == 1 ? " line" : " lines");
  return true;
}

}  // namespace velmo
