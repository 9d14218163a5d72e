// The main loop: draw, wait for an event, handle it. Handling takes a
// snapshot first, so that a change can be recorded for Undo, or taken back
// in read-only mode.
#include <chrono>

#include "Velmo/editor.h"
#include "Velmo/help.h"
#include "Velmo/menu.h"

namespace velmo {

using namespace harbex::screen;

harbex::Status Editor::run() {
  if (!scr) return harbex::makeError("no terminal to edit on here");
  offerRecovery();
  // Whatever ends the loop but the user leaving keeps a last copy of the
  // changes.
  auto lost = [&](harbex::Status st) {
    saveRecovery(true);
    if (!st && st.error().is(harbex::ErrKind::Eof)) return harbex::Status{};
    return st;
  };
  auto idleSince = std::chrono::steady_clock::now();
  while (!quit) {
    draw();
    if (auto st = scr->flush(); !st) return lost(st);
    auto ev = scr->pollEvent();
    if (!ev) return lost(ev.error());
    if (ev->resize) {
      // A smaller window may have left the cursor outside it.
      layout();
      show();
      continue;
    }
    // Back after a while: the file may have been changed by someone else.
    // The key that woke the editor was pressed before the question showed;
    // a paste is text, and goes in after it.
    auto now = std::chrono::steady_clock::now();
    bool asked = now - idleSince >= reloadIdle && offerReload();
    idleSince = now;
    if (asked && ev->key != KeyPaste) continue;
    ui.message.clear();
    if (auto st = handle(*ev); !st) return lost(st);
    saveRecovery(false);
  }
  removeRecovery(file.name);
  return {};
}

harbex::Status Editor::handle(const Event& ev) {
  Snapshot before = snapshot();
  LineList clipBefore = clip;
  bool clipLineBefore = clipLine;
  uint64_t id = buf.id();
  uint64_t rev = buf.rev();
  harbex::Status st = dispatch(ev);
  // Whatever the event did, the cursor and the anchor are on lines that
  // exist: a selection's anchor may have been on lines it removed.
  keepInText();
  bool changed = buf.id() == id && buf.rev() != rev && !undone;
  if (changed && opts.readOnly) {
    restore(before);
    clip = std::move(clipBefore);
    clipLine = clipLineBefore;
    clipOut = false;
    undone = false;
    ui.message = "File is read-only";
    keepInText();
    return st;
  }
  if (changed) recordUndo(std::move(before), ev);
  if (changed && file.locked && !file.told) {
    file.told = true;
    ui.message = kLockedMessage;
  }
  undone = false;
  flushClip();
  return st;
}

harbex::Status Editor::dispatch(const Event& ev) {
  if (ev.key == KeyMouse) {
    if (ev.mouse == MousePress && ev.y == 0) {
      drag = Drag::None;
      prefix = 0;
      if (int m = menuAt(menus(), ui.cols, ev.x); m >= 0) return menuLoop(m, true);
      return {};
    }
    mouse(ev);
    return {};
  }
  if (ev.key == KeyPaste) {
    // A paste is text, whatever key was pending before it.
    prefix = 0;
    insertPaste(ev.text);
    return {};
  }
  if (!prefix) {
    if (auto start = menuKey(altLetter(ev, {}))) return menuLoop(start->menu, start->open);
  }
  if (ev.key == KeyF1 && ev.mod == 0) {
    helpFor(*this, "Getting Started");
    return {};
  }
  editKey(ev);
  return {};
}

}  // namespace velmo
