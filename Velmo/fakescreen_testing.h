// An in-memory screen for the editor's tests: a grid of cells, the cursor,
// and a queue of events; once the queue is empty the input has ended.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Velmo/line.h"

namespace velmo::testing {

class FakeScreen : public harbex::screen::Screen {
 public:
  FakeScreen(int cols, int rows, int colors = 16) : cols_(cols), rows_(rows) {
    shownCaps.colors = colors;
    cells_.assign(static_cast<size_t>(cols * rows), {});
  }

  harbex::screen::Caps shownCaps;
  std::deque<harbex::screen::Event> events;
  int flushes = 0;
  bool failFlush = false;
  // With keepFrames, the screen's text at every flush.
  bool keepFrames = false;
  std::vector<std::string> frames;
  int cursorX = 0, cursorY = 0;
  harbex::screen::Cursor cursorShape = harbex::screen::CursorHidden;

  harbex::screen::Caps caps() override { return shownCaps; }
  // What was put on the terminal's clipboard.
  std::vector<std::string> copied;
  void copyToClipboard(std::string_view text) override { copied.emplace_back(text); }
  harbex::Status flush() override {
    if (failFlush) return harbex::makeError("terminal lost");
    ++flushes;
    if (keepFrames) frames.push_back(screenText());
    return {};
  }
  harbex::Result<harbex::screen::Event> pollEvent() override {
    if (events.empty()) return harbex::makeError("end of input", harbex::ErrKind::Eof);
    auto ev = events.front();
    events.pop_front();
    if (ev.resize) {
      cols_ = ev.x;
      rows_ = ev.y;
      cells_.assign(static_cast<size_t>(cols_ * rows_), {});
    }
    return ev;
  }
  void setCell(int col, int row, const harbex::screen::Cell& cell) override {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    cells_[static_cast<size_t>(row * cols_ + col)] = cell;
  }
  void showCursor(int col, int row, harbex::screen::Cursor shape) override {
    cursorX = col;
    cursorY = row;
    cursorShape = shape;
  }
  std::pair<int, int> size() override { return {cols_, rows_}; }

  const harbex::screen::Cell& cell(int col, int row) const {
    return cells_[static_cast<size_t>(row * cols_ + col)];
  }
  // A row as text; the second cells of wide characters are left out.
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) {
      char32_t ch = cell(c, r).rune;
      // Rune 0 marks the second cell, so a row with wide characters gives fewer characters than
      // columns.
      if (ch == 0) continue;
      appendUtf8(s, ch);
    }
    return s;
  }
  std::string screenText() const {
    std::string s;
    // The last row ends in "\n" too, so 12 rows give 12 line ends.
    for (int r = 0; r < rows_; ++r) s += row(r) + "\n";
    return s;
  }
  // A resize event that the next poll applies.
  static harbex::screen::Event resizeTo(int cols, int rows) {
    harbex::screen::Event ev;
    ev.resize = true;
    ev.x = cols;
    ev.y = rows;
    return ev;
  }
  static harbex::screen::Event mouse(harbex::screen::MouseKind kind, int x, int y,
                                     harbex::screen::Mod mod = 0) {
    // Built as a key event with KeyMouse, then given the kind and the cell it happened on.
    harbex::screen::Event ev = harbex::screen::keyEvent(harbex::screen::KeyMouse, mod);
    ev.mouse = kind;
    ev.x = x;
    ev.y = y;
    return ev;
  }

 private:
  int cols_, rows_;
  std::vector<harbex::screen::Cell> cells_;
};

}  // namespace velmo::testing
