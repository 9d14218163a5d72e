/*
 * Keeps a sequence of lines and their ids in a balanced tree whose inner nodes store how many
 * lines each kid holds, so a position is found by walking down the counts. A replacement builds
 * new nodes along the changed path and shares the others with the old tree, which stays as it was.
 * Splitting and merging on the way back up keep node sizes within bounds and leaves at one depth.
 * The builder makes a tree from lines added in order, and the comparison of two trees skips the
 * leaves they share.
 */
#include "Brask/linetree.h"

#include <algorithm>
#include <limits>

namespace brask {

namespace {

using Node = LineTree::Node;
using NodePtr = LineTree::NodePtr;

// Leaves hold up to kLeafMax lines, inner nodes up to kKidsMax kids. A node
// below the minimum is merged with a neighbour where a change made it so;
// the root may be smaller.
constexpr size_t kLeafMax = 128;
// Two merged leaves that exceed the maximum split into halves well above this minimum: 31 and 98
// lines give 129, split into 64 and 65.
constexpr size_t kLeafMin = 32;
constexpr size_t kKidsMax = 64;
constexpr size_t kKidsMin = 16;
// Leaving 16 places free lets a leaf take a few inserted lines before it has to split.
constexpr size_t kLeafFill = 112;  // lines per leaf when building

size_t widthOf(const Node& n) { return n.leaf ? n.lines.size() : n.kids.size(); }
bool underfull(const Node& n) { return widthOf(n) < (n.leaf ? kLeafMin : kKidsMin); }

NodePtr makeLeaf(std::vector<Line> lines, std::vector<LineId> ids) {
  auto n = std::make_shared<Node>();
  n->leaf = true;
  n->total = lines.size();
  if (!ids.empty()) {
    auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    n->lo = *lo;
    n->hi = *hi;
  }
  n->lines = std::move(lines);
  n->ids = std::move(ids);
  return n;
}

NodePtr makeInner(std::vector<NodePtr> kids) {
  auto n = std::make_shared<Node>();
  n->leaf = false;
  // Starts above any id so that the first kid sets the lower bound.
  n->lo = std::numeric_limits<LineId>::max();
  n->hi = 0;
  n->counts.reserve(kids.size());
  for (const auto& k : kids) {
    n->counts.push_back(k->total);
    n->total += k->total;
    n->lo = std::min(n->lo, k->lo);
    n->hi = std::max(n->hi, k->hi);
  }
  n->kids = std::move(kids);
  return n;
}

// Splits k items into pieces of at most `max`, of nearly equal sizes.
template <class Make>
void chunk(size_t k, size_t max, Make&& make) {
  if (k == 0) return;
  // Rounds up, and the ends are then computed from k so that rounding errors do not add up. For
  // 300 items and a maximum of 128 there are 3 pieces, ending at 100, 200 and 300.
  size_t pieces = (k + max - 1) / max;
  size_t start = 0;
  for (size_t p = 0; p < pieces; ++p) {
    size_t end = k * (p + 1) / pieces;
    make(start, end);
    start = end;
  }
}

// Uses up the lines passed in, since they are moved into the leaves. No lines give no leaf, which
// is how a wholly deleted leaf disappears from its parent.
std::vector<NodePtr> leavesOf(std::vector<Line>& lines, std::vector<LineId>& ids) {
  std::vector<NodePtr> out;
  if (lines.size() <= kLeafMax) {
    if (!lines.empty()) out.push_back(makeLeaf(std::move(lines), std::move(ids)));
    return out;
  }
  chunk(lines.size(), kLeafMax, [&](size_t a, size_t b) {
    out.push_back(makeLeaf(std::vector<Line>(std::make_move_iterator(lines.begin() + a),
                                             std::make_move_iterator(lines.begin() + b)),
                           std::vector<LineId>(ids.begin() + a, ids.begin() + b)));
  });
  return out;
}

std::vector<NodePtr> innersOf(const std::vector<NodePtr>& kids) {
  std::vector<NodePtr> out;
  chunk(kids.size(), kKidsMax, [&](size_t a, size_t b) {
    out.push_back(makeInner(std::vector<NodePtr>(kids.begin() + a, kids.begin() + b)));
  });
  return out;
}

std::vector<NodePtr> merge(const NodePtr& a, const NodePtr& b);

// Merges underfull kids at positions [lo, hi) of the list with their
// neighbours.
void fixUnderfull(std::vector<NodePtr>& kids, size_t lo, size_t hi) {
  // The range is widened by one kid on each side. An only kid is left underfull, since it has no
  // neighbour; merge or rootOf deals with it higher up.
  size_t i = lo > 0 ? lo - 1 : 0;
  hi = std::min(hi + 1, kids.size());
  while (i < hi && kids.size() > 1) {
    if (!underfull(*kids[i])) {
      ++i;
      continue;
    }
    // The last kid has no right neighbour and is merged with the one on its left.
    size_t left = i + 1 < kids.size() ? i : i - 1;
    std::vector<NodePtr> m = merge(kids[left], kids[left + 1]);
    kids.erase(kids.begin() + left, kids.begin() + left + 2);
    kids.insert(kids.begin() + left, m.begin(), m.end());
    // The list got shorter, so the end moves back with it. The merged node is looked at again
    // because it may still be too small: leaves of 10 and 15 lines make one of 25, below 32.
    if (m.size() == 1) hi = hi > 0 ? hi - 1 : 0;
    i = left;
    if (m.size() == 2) ++i;  // both halves are full enough now
  }
}

// Two neighbouring nodes of one height as one or two nodes.
std::vector<NodePtr> merge(const NodePtr& a, const NodePtr& b) {
  if (a->leaf) {
    std::vector<Line> lines = a->lines;
    std::vector<LineId> ids = a->ids;
    lines.insert(lines.end(), b->lines.begin(), b->lines.end());
    ids.insert(ids.end(), b->ids.begin(), b->ids.end());
    return leavesOf(lines, ids);
  }
  std::vector<NodePtr> kids = a->kids;
  size_t seam = kids.size();
  kids.insert(kids.end(), b->kids.begin(), b->kids.end());
  // A node that was left with a single kid may hold an underfull one. Only now does that kid have
  // neighbours, so the kids on both sides of the seam are checked.
  fixUnderfull(kids, seam - 1, seam + 1);
  return innersOf(kids);
}

struct Insertion {
  std::span<const Line> lines;
  std::span<const LineId> ids;
};

// The node with its lines [a, b) replaced; the result is zero or more nodes
// of the node's height.
std::vector<NodePtr> replaceIn(const NodePtr& n, size_t a, size_t b, Insertion ins) {
  // The old leaf may be shared with other trees, so its lines are copied into new vectors instead
  // of being changed in place. Copying a Line only adds a reference.
  if (n->leaf) {
    std::vector<Line> lines;
    std::vector<LineId> ids;
    size_t count = n->lines.size() - (b - a) + ins.lines.size();
    lines.reserve(count);
    ids.reserve(count);
    lines.insert(lines.end(), n->lines.begin(), n->lines.begin() + a);
    ids.insert(ids.end(), n->ids.begin(), n->ids.begin() + a);
    lines.insert(lines.end(), ins.lines.begin(), ins.lines.end());
    ids.insert(ids.end(), ins.ids.begin(), ins.ids.end());
    lines.insert(lines.end(), n->lines.begin() + b, n->lines.end());
    ids.insert(ids.end(), n->ids.begin() + b, n->ids.end());
    return leavesOf(lines, ids);
  }
  // The kid that holds position a (the last one when appending), and the
  // kid that holds line b - 1.
  size_t f = 0, startF = 0;
  while (f + 1 < n->kids.size() && a >= startF + n->counts[f]) startF += n->counts[f++];
  // With kids of 100 lines each and [150, 250) to replace, f is 1 with startF 100 and l is 2 with
  // startL 200. When a equals b, l stays at f.
  size_t l = f, startL = startF;
  if (b > a)
    while (l + 1 < n->kids.size() && b > startL + n->counts[l]) startL += n->counts[l++];
  std::vector<NodePtr> repl;
  if (f == l) {
    repl = replaceIn(n->kids[f], a - startF, b - startF, ins);
  } else {
    // The new lines go in with the first kid only; the last one gets an empty insertion so that
    // they do not appear twice. Kids strictly between f and l are dropped without being visited.
    repl = replaceIn(n->kids[f], a - startF, n->counts[f], ins);
    std::vector<NodePtr> tail = replaceIn(n->kids[l], 0, b - startL, {});
    repl.insert(repl.end(), tail.begin(), tail.end());
  }
  std::vector<NodePtr> kids;
  kids.reserve(n->kids.size() + repl.size());
  // Kids outside [f, l] are taken over by pointer, which is what lets the old and new trees share
  // them.
  kids.insert(kids.end(), n->kids.begin(), n->kids.begin() + f);
  kids.insert(kids.end(), repl.begin(), repl.end());
  kids.insert(kids.end(), n->kids.begin() + l + 1, n->kids.end());
  fixUnderfull(kids, f, f + repl.size());
  return innersOf(kids);
}

// The root over a list of nodes of one height.
NodePtr rootOf(std::vector<NodePtr> level) {
  if (level.empty()) return nullptr;
  while (level.size() > 1) level = innersOf(level);
  // After deletions the top may be a chain of nodes with one kid each. Dropping them lowers the
  // tree and keeps the rule that an inner root has at least two kids.
  NodePtr root = level[0];
  while (!root->leaf && root->kids.size() == 1) root = root->kids[0];
  return root;
}

// Fills: depth of leaves below, or -1 when the shape is broken.
int checkNode(const Node& n, bool isRoot) {
  if (n.leaf) {
    if (n.lines.size() != n.ids.size() || n.total != n.lines.size()) return -1;
    if (n.lines.empty() || n.lines.size() > kLeafMax) return -1;
    if (!isRoot && n.lines.size() < kLeafMin) return -1;
    auto [lo, hi] = std::minmax_element(n.ids.begin(), n.ids.end());
    return (*lo == n.lo && *hi == n.hi) ? 1 : -1;
  }
  if (n.kids.empty() || n.kids.size() > kKidsMax || n.kids.size() != n.counts.size()) return -1;
  if (!isRoot && n.kids.size() < kKidsMin) return -1;
  if (isRoot && n.kids.size() < 2) return -1;
  int depth = 0;
  size_t total = 0;
  LineId lo = std::numeric_limits<LineId>::max(), hi = 0;
  for (size_t k = 0; k < n.kids.size(); ++k) {
    int d = checkNode(*n.kids[k], false);
    // A leaf counts as depth 1, so a depth of 0 means that no kid has been seen yet.
    if (d < 0 || (depth && d != depth) || n.counts[k] != n.kids[k]->total) return -1;
    depth = d;
    total += n.counts[k];
    lo = std::min(lo, n.kids[k]->lo);
    hi = std::max(hi, n.kids[k]->hi);
  }
  return (total == n.total && lo == n.lo && hi == n.hi) ? depth + 1 : -1;
}

std::optional<size_t> findIn(const Node& n, LineId id) {
  if (n.leaf) {
    for (size_t i = 0; i < n.ids.size(); ++i)
      if (n.ids[i] == id) return i;
    return std::nullopt;
  }
  size_t start = 0;
  for (size_t k = 0; k < n.kids.size(); ++k) {
    const Node& kid = *n.kids[k];
    // Id ranges of kids may overlap, as new lines can go in anywhere. With ranges 1 to 500 and 100
    // to 200, id 150 may be in either, so a miss in the first goes on to the next.
    if (id >= kid.lo && id <= kid.hi)
      if (auto at = findIn(kid, id)) return start + *at;
    start += n.counts[k];
  }
  return std::nullopt;
}

// The leaf holding line i, and i within it.
const Node& leafAt(const Node* n, size_t& i) {
  // Needs i below the node's total, or the inner loop runs past the counts. With counts 100 and
  // 120, i = 150 leads to the second kid with i = 50.
  while (!n->leaf) {
    size_t k = 0;
    while (i >= n->counts[k]) i -= n->counts[k++];
    n = n->kids[k].get();
  }
  return *n;
}

}  // namespace

size_t LineTree::size() const { return root_ ? root_->total : 0; }

// The reference points into a leaf, so it holds only while some tree keeps that leaf alive.
const Line& LineTree::line(size_t i) const {
  const Node& leaf = leafAt(root_.get(), i);
  return leaf.lines[i];
}

LineId LineTree::id(size_t i) const {
  const Node& leaf = leafAt(root_.get(), i);
  return leaf.ids[i];
}

std::optional<size_t> LineTree::find(LineId id) const {
  if (!root_ || id < root_->lo || id > root_->hi) return std::nullopt;
  return findIn(*root_, id);
}

// Both spans must have the same length, as each line is paired with the id at its position.
LineTree LineTree::replaced(size_t a, size_t b, std::span<const Line> lines,
                            std::span<const LineId> ids) const {
  size_t n = size();
  a = std::min(a, n);
  b = std::clamp(b, a, n);
  // replaceIn needs a node to start from, so an empty tree is built directly from the new lines.
  if (!root_) {
    std::vector<Line> l(lines.begin(), lines.end());
    std::vector<LineId> d(ids.begin(), ids.end());
    return LineTree(rootOf(leavesOf(l, d)));
  }
  return LineTree(rootOf(replaceIn(root_, a, b, Insertion{lines, ids})));
}

int LineTree::height() const {
  int h = 0;
  // All leaves lie at the same depth, so following the first kids is enough.
  for (const Node* n = root_.get(); n; n = n->leaf ? nullptr : n->kids[0].get()) ++h;
  return h;
}

bool LineTree::valid() const { return !root_ || checkNode(*root_, true) > 0; }

void LineTree::Builder::add(Line line, LineId id) {
  lines_.push_back(std::move(line));
  ids_.push_back(id);
  if (lines_.size() == kLeafFill) {
    leaves_.push_back(makeLeaf(std::move(lines_), std::move(ids_)));
    // Moved-from vectors have no promised content, so they are reset before the next line is
    // added.
    lines_ = {};
    ids_ = {};
  }
}

LineTree LineTree::Builder::finish() {
  if (!lines_.empty()) {
    // A short last leaf shares the lines of the one before it.
    if (lines_.size() < kLeafMin && !leaves_.empty()) {
      NodePtr last = leaves_.back();
      leaves_.pop_back();
      // 112 lines and a rest of 10 fit one leaf of 122, while a rest of 31 makes 143 and is split
      // into 71 and 72.
      lines_.insert(lines_.begin(), last->lines.begin(), last->lines.end());
      ids_.insert(ids_.begin(), last->ids.begin(), last->ids.end());
    }
    for (auto& leaf : leavesOf(lines_, ids_)) leaves_.push_back(std::move(leaf));
  }
  // The leaves are taken out and the rest cleared, so the builder is empty again afterwards.
  std::vector<NodePtr> level = std::move(leaves_);
  leaves_ = {};
  lines_ = {};
  ids_ = {};
  while (level.size() > 1) level = innersOf(level);
  return LineTree(level.empty() ? nullptr : level[0]);
}

namespace {

// The collected pointers own nothing, so the tree must outlive the list.
void collectLeaves(const Node* n, std::vector<const Node*>& out) {
  if (!n) return;
  if (n->leaf) {
    if (!n->lines.empty()) out.push_back(n);
    return;
  }
  for (const auto& k : n->kids) collectLeaves(k.get(), out);
}

// A position in a run of leaves.
struct LeafPos {
  const std::vector<const Node*>* leaves;
  size_t leaf = 0, at = 0;
  bool done() const { return leaf == leaves->size(); }
  const Node* node() const { return (*leaves)[leaf]; }
  void step() {
    if (++at == node()->lines.size()) {
      ++leaf;
      at = 0;
    }
  }
};

bool sameLine(const LeafPos& x, const LeafPos& y) {
  // Compares identity, not text: a line retyped with the same characters has other storage and
  // counts as changed.
  return x.node()->ids[x.at] == y.node()->ids[y.at] && x.node()->lines[x.at].sameStorage(y.node()->lines[y.at]);
}

size_t commonRun(LeafPos x, LeafPos y, size_t limit) {
  size_t n = 0;
  while (n < limit && !x.done() && !y.done()) {
    // A leaf shared by both trees is skipped whole without looking at its lines, but only when
    // both positions are at its start and it does not pass the limit.
    if (x.at == 0 && y.at == 0 && x.node() == y.node() && n + x.node()->lines.size() <= limit) {
      n += x.node()->lines.size();
      ++x.leaf;
      ++y.leaf;
      continue;
    }
    if (!sameLine(x, y)) break;
    ++n;
    x.step();
    y.step();
  }
  return n;
}

}  // namespace

std::pair<size_t, size_t> LineTree::commonEnds(const LineTree& a, const LineTree& b) {
  size_t na = a.size(), nb = b.size();
  // Equal trees count wholly as prefix, so the two ends do not overlap.
  if (a.sameAs(b)) return {na, 0};
  std::vector<const Node*> la, lb;
  collectLeaves(a.root_.get(), la);
  collectLeaves(b.root_.get(), lb);
  size_t prefix = commonRun(LeafPos{&la}, LeafPos{&lb}, std::min(na, nb));
  // The end, read backwards: the leaves reversed, and each leaf's lines
  // counted from its end.
  std::vector<const Node*> ra(la.rbegin(), la.rend()), rb(lb.rbegin(), lb.rend());
  // Lines already in the prefix are not counted again. If two lines are inserted after the fourth
  // of ten, the prefix is 4 and the suffix can be at most 6.
  size_t limit = std::min(na, nb) - prefix;
  size_t suffix = 0;
  {
    // xi and yi number the leaves from the end; xa and ya say how many lines of the current leaf
    // have been matched from its end.
    size_t xi = 0, xa = 0, yi = 0, ya = 0;
    while (suffix < limit && xi < ra.size() && yi < rb.size()) {
      const Node* x = ra[xi];
      const Node* y = rb[yi];
      if (xa == 0 && ya == 0 && x == y && suffix + x->lines.size() <= limit) {
        suffix += x->lines.size();
        ++xi;
        ++yi;
        continue;
      }
      // In a leaf of 100 lines with none matched yet this gives 99, its last line.
      size_t i = x->lines.size() - 1 - xa, j = y->lines.size() - 1 - ya;
      if (x->ids[i] != y->ids[j] || !x->lines[i].sameStorage(y->lines[j])) break;
      ++suffix;
      if (++xa == x->lines.size()) {
        ++xi;
        xa = 0;
      }
      if (++ya == y->lines.size()) {
        ++yi;
        ya = 0;
      }
    }
  }
  return {prefix, suffix};
}

}  // namespace brask
