// Undo and redo: a step is recorded after each event that changed the
// text; typing, Backspace and Delete runs merge.
#include "Velmo/editor.h"

namespace velmo {

using harbex::screen::Event;

namespace {

// Shift may be held while typing a character, but with Ctrl or Alt the result is None, which never
// merges.
ChangeKind kindOf(const Event& ev) {
  using namespace harbex::screen;
  if (ev.key == KeyRune && !(ev.mod & (ModCtrl | ModAlt))) return ChangeKind::Type;
  if (ev.key == KeyBackspace && ev.mod == 0) return ChangeKind::Backspace;
  if (ev.key == KeyDelete && ev.mod == 0) return ChangeKind::Delete;
  return ChangeKind::None;
}

}  // namespace

Snapshot Editor::snapshot() const {
  Snapshot s;
  s.lines = buf.lines();
  s.cx = cx;
  s.cy = cy;
  s.top = top;
  s.left = left;
  s.id = undoLog.state;
  return s;
}

void Editor::recordUndo(Snapshot before, const Event& ev) {
  UndoState& u = undoLog;
  ChangeKind kind = kindOf(ev);
  // A run goes on only while the cursor is still where the last recorded event left it. On a
  // merge, before is dropped: the newest step already holds the text from the start of the run, so
  // one undo takes back the whole run.
  bool merge = kind != ChangeKind::None && kind == u.kind && before.cx == u.endX &&
               before.cy == u.endY && u.run < kMaxMergedEvents && !u.undo.empty();
  u.redo.clear();
  // A merged event gets a new id too, so text typed after a save in mid-run still differs from the
  // clean state.
  ++u.next;
  if (merge) {
    ++u.run;
  } else {
    u.run = 1;
    before.bytes = LineList::uniqueBytes(before.lines, buf.lines());
    u.bytes += before.bytes;
    u.undo.push_back(std::move(before));
    while (u.bytes > u.budget && u.undo.size() > 1) {
      u.bytes -= u.undo.front().bytes;
      u.undo.pop_front();
    }
  }
  u.state = u.next;
  u.kind = kind;
  u.endX = cx;
  u.endY = cy;
}

void Editor::restore(const Snapshot& s) {
  buf.setLines(s.lines);
  cx = s.cx;
  cy = s.cy;
  top = s.top;
  left = s.left;
  want = cx;
  sel = false;
  prefix = 0;
  undoLog.state = s.id;
  // Ids are compared, not text: save at id 5, type one character (id 6), undo, and id 5 is back,
  // so dirty is false.
  dirty = s.id != undoLog.clean;
  undoLog.kind = ChangeKind::None;
  keepInText();
  show();
}

void Editor::undo() {
  UndoState& u = undoLog;
  if (u.undo.empty()) return;
  // Taken before restore() overwrites the text and cursor. Redo snapshots are not counted in
  // u.bytes.
  Snapshot cur = snapshot();
  Snapshot s = std::move(u.undo.back());
  u.undo.pop_back();
  u.bytes -= s.bytes;
  undone = true;
  restore(s);
  u.redo.push_back(std::move(cur));
}

void Editor::redo() {
  UndoState& u = undoLog;
  if (u.redo.empty()) return;
  Snapshot cur = snapshot();
  Snapshot s = std::move(u.redo.back());
  u.redo.pop_back();
  undone = true;
  restore(s);
  // Measured after restore(), once buf holds the text that this step is compared with.
  cur.bytes = LineList::uniqueBytes(cur.lines, buf.lines());
  u.bytes += cur.bytes;
  u.undo.push_back(std::move(cur));
}

void Editor::markClean() { undoLog.clean = undoLog.state; }

void Editor::resetUndo() {
  UndoState& u = undoLog;
  u.undo.clear();
  u.redo.clear();
  u.bytes = 0;
  u.kind = ChangeKind::None;
  u.endX = u.endY = 0;
  u.run = 0;
  // Ids keep rising across a reset, so none from the old text is used again.
  ++u.next;
  u.state = u.clean = u.next;
}

}  // namespace velmo
