// Marks in the layout of the few long lines laid out last, so that drawing
// and moving on a line of millions of characters walk only from a mark near
// where they look, not from the start of the line. A changed line takes
// over the marks of the line it was made from as far as the two agree, so
// typing at the end of a long line does not lay it out again.
#pragma once

#include <cstdint>
#include <vector>

#include "Brask/cells.h"
#include "Brask/line.h"

namespace brask {

class LayoutMarks {
 public:
  // Where a walk wants to look: at a character, a cell, or a row (every
  // cell of that row).
  enum class Target { Index, Cell, Row };
  struct Start {
    LayoutMark from;
    std::vector<LayoutMark>* marks = nullptr;  // to extend while walking
  };

  // The last known mark before the target, for a walk of `line` laid out
  // by `layout`. Short lines are always walked from their start.
  Start start(const Line& line, const LineLayout& layout, Target target, std::int64_t at);
  // Line b replaces line a, from which it differs only from character
  // `same` on: it takes over a's marks without comparing the two, and a is
  // let go.
  void derived(const Line& a, const Line& b, size_t same);

 private:
  static constexpr size_t kLines = 8;
  struct Entry {
    Line line;
    LineLayout layout;
    std::vector<LayoutMark> marks;
    std::uint64_t used = 0;
  };
  Entry& entryFor(const Line& line, const LineLayout& layout);

  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

// Walks a line's layout from the last known mark before the target.
template <class F>
CellPlace walkLine(LayoutMarks& marks, const Line& line, const LineLayout& layout,
                   LayoutMarks::Target target, std::int64_t at, F&& fn) {
  LayoutMarks::Start s = marks.start(line, layout, target, at);
  return layout.walk(line, fn, s.from, s.marks);
}

}  // namespace brask
