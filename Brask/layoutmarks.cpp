#include "Brask/layoutmarks.h"

#include <algorithm>

namespace brask {

size_t LayoutMarks::commonPrefix(const Line& a, const Line& b, size_t limit) {
  Compared& c = compared_;
  if (!(c.a.sameStorage(a) && c.b.sameStorage(b) && c.limit >= limit)) {
    // Compared as far as either line goes, for the next layout's sake.
    size_t all = std::max(limit, std::min(a.size(), b.size()));
    c = Compared{a, b, all, Line::commonPrefix(a, b, all)};
  }
  return std::min(c.same, limit);
}

void LayoutMarks::derived(const Line& a, const Line& b, size_t same) {
  compared_ = Compared{a, b, std::min(a.size(), b.size()), same};
}

LayoutMarks::Entry& LayoutMarks::entryFor(const Line& line, const LineLayout& layout) {
  for (Entry& e : entries_)
    if (e.line.sameStorage(line) && e.layout == layout) return e;
  // The line laid out last in this way is most likely the one this line was
  // made from: its marks hold as far as the two lines agree.
  Entry* before = nullptr;
  for (Entry& e : entries_)
    if (e.layout == layout && (!before || e.used > before->used)) before = &e;
  std::vector<LayoutMark> marks;
  if (before && !before->marks.empty()) {
    auto known = static_cast<size_t>(before->marks.back().index);
    size_t same = commonPrefix(before->line, line, known);
    for (const LayoutMark& m : before->marks) {
      if (static_cast<size_t>(m.index) > same) break;
      marks.push_back(m);
    }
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
