#include "Brask/layoutmarks.h"

#include <gtest/gtest.h>

namespace brask {
namespace {

using Target = LayoutMarks::Target;

// A long line with every kind of character: tabs, wide ones, controls.
std::u32string mixedText(size_t n) {
  std::u32string s;
  const std::u32string pieces[] = {U"abc", U"\t", U"\u4e2d", U"\x01", U"de", U"\u00e9f"};
  for (size_t i = 0; s.size() < n; ++i) s += pieces[(i * 7) % 6];
  s.resize(n);
  return s;
}

// The place of the first cell a plain walk from the start gives for a
// target, and the same through the marks.
CellPlace placeOf(const Line& l, const LineLayout& layout, Target t, std::int64_t at, LayoutMarks* marks) {
  std::optional<CellPlace> found;
  auto fn = [&](std::int64_t i, char32_t, CellPlace p) {
    bool hit = t == Target::Index ? i >= at : t == Target::Cell ? p.cell >= at : p.row >= at;
    if (hit) found = p;
    return !hit;
  };
  CellPlace end = marks ? walkLine(*marks, l, layout, t, at, fn) : layout.walk(l, fn);
  return found.value_or(end);
}

void expectSame(const Line& l, LayoutMarks& marks, const char* what) {
  for (LineLayout layout : {LineLayout(8, false, false, 0), LineLayout(4, false, true, 7), LineLayout(8, true, true, 9)}) {
    for (Target t : {Target::Index, Target::Cell, Target::Row}) {
      for (std::int64_t at : {0, 1000, 1023, 1024, 1025, 2999, 3001, 4500, 9000, 20000}) {
        CellPlace want = placeOf(l, layout, t, at, nullptr);
        CellPlace got = placeOf(l, layout, t, at, &marks);
        EXPECT_EQ(std::tie(got.cell, got.row, got.col), std::tie(want.cell, want.row, want.col))
            << what << " target " << static_cast<int>(t) << " at " << at;
      }
    }
  }
}

TEST(LayoutMarks, WalksFromMarksAgreeWithWalksFromTheStart) {
  LayoutMarks marks;
  Line l = Line::of(mixedText(5000));
  expectSame(l, marks, "fresh");
  expectSame(l, marks, "marks known");
  // A change reported with where it begins, and one found by comparing.
  Line typed = Line::spliced(l, 3000, 3000, U"\t\u4e2d");
  marks.derived(l, typed, 3000);
  expectSame(typed, marks, "typed");
  Line early = Line::spliced(typed, 1500, 1502, U"x");
  expectSame(early, marks, "changed early");
  // Back to an older line, as undo does.
  expectSame(l, marks, "undone");
}

}  // namespace
}  // namespace brask
