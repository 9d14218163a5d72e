/*
 * Tests the line tree against plain vectors of ids. The text of a line is derived from its id, so
 * a walk over the tree can tell whether lines and ids are still paired correctly. Edits go through
 * replace(), and the results are checked for shape, for content and for leaving older trees as
 * they were.
 */
#include "Brask/linetree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace brask {
namespace {

Line lineOf(LineId id) { return Line::ofLatin1("l" + std::to_string(id)); }

// A tree of n lines with ids first, first + 1, ...
LineTree treeOf(size_t n, LineId first = 1) {
  LineTree::Builder b;
  for (size_t i = 0; i < n; ++i) b.add(lineOf(first + i), first + i);
  return b.finish();
}

// Also checks each line's text against its id, so an edit that shifted lines and ids against each
// other would fail here.
std::vector<LineId> idsOf(const LineTree& t) {
  std::vector<LineId> out;
  t.forEach(0, t.size(), [&](const Line& l, LineId id) {
    EXPECT_EQ(l, lineOf(id));
    out.push_back(id);
    return true;
  });
  return out;
}

// The lines are made from the ids, which gives both spans the equal length that replaced()
// requires.
LineTree replace(const LineTree& t, size_t a, size_t b, std::vector<LineId> ids) {
  std::vector<Line> lines;
  for (LineId id : ids) lines.push_back(lineOf(id));
  return t.replaced(a, b, lines, ids);
}

std::vector<LineId> iota(LineId first, size_t n) {
  std::vector<LineId> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = first + i;
  return v;
}

TEST(LineTree, ReplacesRangesOfEverySize) {
  struct Case {
    size_t lines;     // initial tree of ids 1..lines
    size_t a, b;      // replaced range
    size_t inserted;  // new lines, ids from 1000000
  };
  // Some cases change the height. Replacing all but the last of 100000 lines leaves 4 lines, so
  // the tree shrinks to a single leaf; putting 20000 lines near the end of 5000 splits the root's
  // kids over four nodes and adds a level.
  for (const Case& c : std::initializer_list<Case>{
           {0, 0, 0, 1},            // first line of an empty tree
           {1, 0, 1, 0},            // the only line deleted
           {10, 3, 3, 2},           // insert inside one leaf
           {10, 10, 10, 1},         // append
           {1000, 0, 1000, 0},      // everything deleted
           {1000, 100, 900, 0},     // most of it deleted across leaves
           {1000, 120, 130, 0},     // a few deleted across a leaf boundary
           {1000, 500, 500, 5000},  // a big insertion in the middle
           {100000, 0, 99999, 3},   // all but the last replaced
           {100000, 50000, 50001, 1},
           {5000, 4990, 5000, 20000},
       }) {
    SCOPED_TRACE(testing::Message() << c.lines << " [" << c.a << "," << c.b << ") +" << c.inserted);
    LineTree before = treeOf(c.lines);
    std::vector<LineId> want = iota(1, c.lines);
    std::vector<LineId> ins = iota(1000000, c.inserted);
    want.erase(want.begin() + c.a, want.begin() + c.b);
    want.insert(want.begin() + c.a, ins.begin(), ins.end());
    LineTree after = replace(before, c.a, c.b, ins);
    EXPECT_TRUE(after.valid());
    EXPECT_EQ(idsOf(after), want);
    EXPECT_EQ(idsOf(before), iota(1, c.lines));  // the old tree is untouched
    // The step limits the id and index checks to about 50 positions in large trees.
    for (size_t i = 0; i < want.size(); i += 1 + want.size() / 50) {
      EXPECT_EQ(after.id(i), want[i]);
      EXPECT_EQ(after.find(want[i]), i);
    }
  }
}

TEST(LineTree, RandomEditsMatchAPlainList) {
  // A fixed seed makes a failing step repeatable.
  std::mt19937 rng(7);
  LineTree t = treeOf(3000);
  std::vector<LineId> model = iota(1, 3000);
  // Starts above the initial ids and just grows, so no id occurs twice and find() has one right
  // answer.
  LineId next = 100000;
  std::vector<std::pair<LineTree, std::vector<LineId>>> snapshots;
  for (int step = 0; step < 3000; ++step) {
    size_t n = model.size();
    // Can equal n, which makes the edit an append.
    size_t a = n ? rng() % (n + 1) : 0;
    // About one edit in ten spans up to 399 lines, enough to cross several leaves; the others
    // touch at most 2. Insertions below follow the same pattern, with up to 299 lines.
    size_t span = (rng() % 10 == 0) ? rng() % 400 : rng() % 3;
    size_t b = std::min(n, a + span);
    size_t k = (rng() % 10 == 0) ? rng() % 300 : rng() % 3;
    std::vector<LineId> ins = iota(next, k);
    next += k;
    t = replace(t, a, b, ins);
    model.erase(model.begin() + a, model.begin() + b);
    model.insert(model.begin() + a, ins.begin(), ins.end());
    ASSERT_TRUE(t.valid()) << "step " << step;
    ASSERT_EQ(t.size(), model.size());
    if (step % 300 == 0) snapshots.emplace_back(t, model);
    if (!model.empty()) {
      size_t probe = rng() % model.size();
      ASSERT_EQ(t.find(model[probe]), probe);
    }
  }
  EXPECT_EQ(idsOf(t), model);
  // Compared after all the edits, so a later edit that altered a shared node would show up here.
  for (auto& [tree, ids] : snapshots) EXPECT_EQ(idsOf(tree), ids);
  // This id lies in the gap between the initial ids, up to 3000, and the inserted ones, from
  // 100000.
  EXPECT_EQ(t.find(99999), std::nullopt);
}

TEST(LineTree, AnEditCopiesOnlyItsPath) {
  LineTree big = treeOf(1000000);
  // A million lines fill 8929 leaves, which go under 140 nodes, then 3, then the root: four
  // levels.
  EXPECT_LE(big.height(), 4);
  LineTree edited = replace(big, 500000, 500001, {7777777});
  EXPECT_EQ(edited.height(), big.height());
  // Lines outside the changed leaf are shared, not copied.
  EXPECT_TRUE(edited.line(0).sameStorage(big.line(0)));
  EXPECT_EQ(edited.id(500000), 7777777u);
  EXPECT_EQ(big.id(500000), 500001u);
}

TEST(LineTree, WalksFromTheMiddleAndStops) {
  LineTree t = treeOf(1000);
  std::vector<LineId> seen;
  // The end lies past the last line and is cut off there; index 995 holds id 996, which leaves
  // five lines.
  t.forEach(995, 2000, [&](const Line&, LineId id) {
    seen.push_back(id);
    return true;
  });
  EXPECT_EQ(seen, iota(996, 5));
  seen.clear();
  t.forEach(10, 1000, [&](const Line&, LineId id) {
    seen.push_back(id);
    // Returns false on the third line, which is still recorded, so the walk ends with ids 11 to
    // 13.
    return seen.size() < 3;
  });
  EXPECT_EQ(seen, iota(11, 3));
}

}  // namespace
}  // namespace brask
