#include "Brask/layoutmarks.h"

#include <algorithm>

namespace brask {

namespace {

// Drops the marks that lie past character `same`: a mark depends only on
// the characters before it.
void keepUpTo(std::vector<LayoutMark>& marks, size_t same) {
  auto past = std::partition_point(marks.begin(), marks.end(),
                                   [&](const LayoutMark& m) { return static_cast<size_t>(m.index) <= same; });
  marks.erase(past, marks.end());
}

}  // namespace

void LayoutMarks::derived(const Line& a, const Line& b, size_t same) {
  for (Entry& e : entries_) {
    if (!e.line.sameStorage(a)) continue;
    e.line = b;
    keepUpTo(e.marks, same);
  }
}

LayoutMarks::Entry& LayoutMarks::entryFor(const Line& line, const LineLayout& layout) {
  for (Entry& e : entries_)
    if (e.line.sameStorage(line) && e.layout == layout) return e;
  // A line changed in another way (undo, a change of several lines): the
  // line laid out last in this way is most likely the one it was made
  // from, and its marks hold as far as the two lines agree.
  Entry* before = nullptr;
  for (Entry& e : entries_)
    if (e.layout == layout && (!before || e.used > before->used)) before = &e;
  std::vector<LayoutMark> marks;
  if (before && !before->marks.empty()) {
    marks = before->marks;
    keepUpTo(marks, Line::commonPrefix(before->line, line, static_cast<size_t>(marks.back().index)));
  }
  Entry fresh{line, layout, std::move(marks), 0};
  if (entries_.size() < kLines) {
    entries_.push_back(std::move(fresh));
    return entries_.back();
  }
  Entry& oldest = *std::min_element(entries_.begin(), entries_.end(),
                                    [](const Entry& a, const Entry& b) { return a.used < b.used; });
  oldest = std::move(fresh);
  return oldest;
}

LayoutMarks::Start LayoutMarks::start(const Line& line, const LineLayout& layout, Target target,
                                      std::int64_t at) {
  if (static_cast<std::int64_t>(line.size()) <= LineLayout::kMarkEvery) return {};
  Entry& e = entryFor(line, layout);
  e.used = ++clock_;
  auto before = [&](const LayoutMark& m) {
    switch (target) {
      case Target::Index: return m.index <= at;
      case Target::Cell: return m.place.cell <= at;
      case Target::Row: return m.place.row < at;
    }
    return false;
  };
  // Marks grow in index, cell and row alike.
  auto it = std::partition_point(e.marks.begin(), e.marks.end(), before);
  LayoutMark from = it == e.marks.begin() ? LayoutMark{} : *(it - 1);
  return Start{from, &e.marks};
}

}  // namespace brask
