// An editor on a fake screen, for the editor's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "Velmo/editor.h"
#include "Velmo/fakescreen_testing.h"

namespace velmo::testing {

using harbex::screen::Event;
using harbex::screen::keyEvent;
using harbex::screen::runeEvent;

inline Event ctrl(char32_t letter, harbex::screen::Mod more = 0) {
  return runeEvent(letter, harbex::screen::ModCtrl | more);
}
inline Event alt(char32_t c) { return runeEvent(c, harbex::screen::ModAlt); }
inline Event key(harbex::screen::Key k, harbex::screen::Mod mod = 0) { return keyEvent(k, mod); }

// The selection as (line, first column, end column); (-1, 0, 0) without.
inline std::tuple<int64_t, int64_t, int64_t> selected(const Editor& ed) {
  if (!ed.hasSel() || ed.ay != ed.cy) return {-1, 0, 0};
  return {ed.cy, std::min(ed.ax, ed.cx), std::max(ed.ax, ed.cx)};
}

struct EditorRig {
  explicit EditorRig(std::string_view text = "", Options opts = {}, int cols = 40, int rows = 12,
                     std::shared_ptr<Files> files = nullptr)
      : screen(std::make_unique<FakeScreen>(cols, rows)),
        ed(std::make_unique<Editor>(screen.get(), std::move(files), std::move(opts))) {
    // Goes through takeText, so a test starts unmodified, with the cursor at 0,0 and no selection.
    ed->setText(text);
    ed->layout();
  }

  // Handles events as the main loop does.
  EditorRig& press(std::initializer_list<Event> evs) {
    for (const Event& ev : evs) {
      ed->ui.message.clear();
      (void)ed->handle(ev);
    }
    return *this;
  }
  EditorRig& type(std::u32string_view s) {
    for (char32_t c : s) press({runeEvent(c)});
    return *this;
  }
  EditorRig& at(int64_t col, int64_t row) {
    ed->cx = ed->want = col;
    ed->cy = row;
    ed->sel = false;
    return *this;
  }
  // Queues events for what reads the screen later (a dialog, a message
  // box), without handling them now.
  EditorRig& queue(std::initializer_list<Event> evs) {
    screen->events.insert(screen->events.end(), evs.begin(), evs.end());
    return *this;
  }
  EditorRig& queueText(std::string_view s) {
    for (char c : s) screen->events.push_back(runeEvent(static_cast<unsigned char>(c)));
    return *this;
  }
  // Whether any frame flushed so far showed text (screen->keepFrames on).
  bool everShown(std::string_view text) const {
    for (const std::string& f : screen->frames) {
      if (f.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string text() const { return ed->text(); }
  std::pair<int64_t, int64_t> cursor() const { return {ed->cx, ed->cy}; }
  // Draws the editing screen and returns it as text.
  std::string drawn() {
    ed->draw();
    return screen->screenText();
  }

  // Declared before ed because the editor holds a plain pointer to it: built first, destroyed
  // last.
  std::unique_ptr<FakeScreen> screen;
  std::unique_ptr<Editor> ed;
};

}  // namespace velmo::testing
