// Several files open at once: File > Open keeps the earlier ones, F6 and
// the File menu's list switch between them, Close closes one. Each keeps
// its own text, cursor, undo and recovery copy; the clip, the search and
// the settings are shared.
#include <algorithm>
#include <utility>

#include "Velmo/editor.h"

namespace velmo {

namespace {

template <class T>
void swapField(T& a, T& b) {
  using std::swap;
  swap(a, b);
}

}  // namespace

void Editor::switchTo(size_t i) {
  if (i >= others.size()) return;
  // The changes of the file put aside are kept on disk before it goes.
  saveRecovery(true);
  Document& d = others[i];
  swapField(buf, d.buf);
  swapField(cx, d.cx);
  swapField(cy, d.cy);
  swapField(want, d.want);
  swapField(top, d.top);
  swapField(left, d.left);
  swapField(topSub, d.topSub);
  swapField(sel, d.sel);
  swapField(all, d.all);
  swapField(dirty, d.dirty);
  swapField(ax, d.ax);
  swapField(ay, d.ay);
  swapField(marks, d.marks);
  swapField(file, d.file);
  swapField(undoLog, d.undoLog);
  swapField(rec, d.rec);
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
