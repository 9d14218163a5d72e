// The main loop: draw, wait for an event, handle it. Handling takes a
// snapshot first, so that a change can be recorded for Undo, or taken back
// in read-only mode.
#include "Velmo/editor.h"
#include "Velmo/menu.h"

namespace velmo {

using namespace harbex::screen;

namespace {

// Keys that belong to the menu bar: a lone Alt press, Alt and a menu
// title's letter, Esc and F10.
bool isMenuKey(const Event& ev) {
  if (ev.key == KeyAltTap) return true;
  if ((ev.key == KeyEscape || ev.key == KeyF10) && ev.mod == 0) return true;
  if (ev.key != KeyRune || !(ev.mod & ModAlt) || (ev.mod & ModCtrl)) return false;
  char32_t c = ev.rune >= 'A' && ev.rune <= 'Z' ? ev.rune + 32 : ev.rune;
  for (const Menu& m : menus()) {
    if (hotOf(m.label) == c) return true;
  }
  return false;
}

}  // namespace

harbex::Status Editor::run() {
  if (!scr) return harbex::makeError("no terminal to edit on here");
  while (!quit) {
    draw();
    if (auto st = scr->flush(); !st) return st;
    auto ev = scr->pollEvent();
    if (!ev) {
      if (ev.error().is(harbex::ErrKind::Eof)) return {};
      return ev.error();
    }
    if (ev->resize) {
      // A smaller window may have left the cursor outside it.
      layout();
      show();
      continue;
    }
    ui.message.clear();
    if (auto st = handle(*ev); !st) {
      if (st.error().is(harbex::ErrKind::Eof)) return {};
      return st;
    }
  }
  return {};
}

harbex::Status Editor::handle(const Event& ev) {
  Snapshot before = snapshot();
  LineList clipBefore = clip;
  bool clipLineBefore = clipLine;
  uint64_t id = buf.id();
  uint64_t rev = buf.rev();
  harbex::Status st = dispatch(ev);
  bool changed = buf.id() == id && buf.rev() != rev && !undone;
  if (changed && opts.readOnly) {
    restore(before);
    clip = std::move(clipBefore);
    clipLine = clipLineBefore;
    clipOut = false;
    undone = false;
    ui.message = "File is read-only";
    return st;
  }
  if (changed) recordUndo(std::move(before), ev);
  undone = false;
  flushClip();
  return st;
}

harbex::Status Editor::dispatch(const Event& ev) {
  if (ev.key == KeyMouse) {
    mouse(ev);
    return {};
  }
  if (ev.key == KeyPaste) {
    // A paste is text, whatever key was pending before it.
    prefix = 0;
    insertPaste(ev.text);
    return {};
  }
  if (!prefix && isMenuKey(altLetter(ev, {}))) {
    // The menus open here.
    return {};
  }
  if (ev.key == KeyF1) return {};  // Help opens here.
  editKey(ev);
  return {};
}

}  // namespace velmo
