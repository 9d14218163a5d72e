// Several files open at once: File > Open keeps the earlier ones, F6 and
// the File menu's list switch between them, Close closes one. Each keeps
// its own text, cursor, undo and recovery copy; the clip, the search and
// the settings are shared.
#include <algorithm>
#include <utility>

#include "Velmo/editor.h"

namespace velmo {

void Editor::switchTo(size_t i) {
  if (i >= others.size()) return;
  // The changes of the file put aside are kept on disk before it goes.
  saveRecovery(true);
  Document& d = others[i];
  using std::swap;
  swap(buf, d.buf);
  swap(cx, d.cx);
  swap(cy, d.cy);
  swap(want, d.want);
  swap(top, d.top);
  swap(left, d.left);
  swap(topSub, d.topSub);
  swap(sel, d.sel);
  swap(all, d.all);
  swap(dirty, d.dirty);
  swap(ax, d.ax);
  swap(ay, d.ay);
  swap(marks, d.marks);
  swap(file, d.file);
  swap(undoLog, d.undoLog);
  swap(rec, d.rec);
  prefix = 0;
  wantFor = -1;
  // The file edited before comes first in the list.
  Document now = std::move(others[i]);
  others.erase(others.begin() + static_cast<ptrdiff_t>(i));
  others.insert(others.begin(), std::move(now));
  layout();
  show();
}

void Editor::nextFile() {
  // Round the list: the oldest next, so that F6 visits every file.
  if (!others.empty()) switchTo(others.size() - 1);
}

bool Editor::switchToOpen(const std::string& path) {
  if (!file.name.empty() && path == file.name) return true;
  for (size_t i = 0; i < others.size(); ++i) {
    if (others[i].file.name == path) {
      switchTo(i);
      return true;
    }
  }
  return false;
}

bool Editor::putAside() {
  if (file.name.empty() && !dirty && buf.size() == 1 && buf[0].size() == 0) return false;
  Document d;
  d.buf = Buffer(nextBufferId_++);
  others.insert(others.begin(), std::move(d));
  switchTo(0);
  // Undo ids go on from the ones handed out before.
  undoLog.next = others.front().undoLog.next;
  return true;
}

void Editor::cmdClose() {
  if (!askSave()) return;
  // Changes given up are not kept for a later session (switching away
  // would keep a copy of them).
  dirty = false;
  removeRecovery(file.name);
  if (others.empty()) {
    newFile();
    return;
  }
  switchTo(0);
  others.erase(others.begin());
}

bool Editor::askSaveOthers() {
  std::vector<uint64_t> asked{buf.id()};
  for (;;) {
    size_t i = 0;
    while (i < others.size() &&
           (!others[i].dirty ||
            std::find(asked.begin(), asked.end(), others[i].buf.id()) != asked.end())) {
      ++i;
    }
    if (i == others.size()) return true;
    // Shown while it is asked about.
    switchTo(i);
    asked.push_back(buf.id());
    if (!askSave()) return false;
  }
}

}  // namespace velmo
