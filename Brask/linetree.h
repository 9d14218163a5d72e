// The buffer's text: a persistent balanced tree of (line, id) pairs. A tree
// is never changed; a change builds a new tree that shares every node off
// the changed path with the old one, so a snapshot for undo is one root and
// an edit costs O(log n + lines changed). Every node knows the smallest and
// largest line id below it, so a line is found by its id without visiting
// the subtrees that cannot hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Brask/line.h"

namespace brask {

using LineId = std::uint64_t;

class LineTree {
 public:
  struct Node;
  using NodePtr = std::shared_ptr<const Node>;

  LineTree() = default;

  size_t size() const;
  bool empty() const { return size() == 0; }
  const Line& line(size_t i) const;
  LineId id(size_t i) const;
  // The index of the line with this id, if it is in the tree.
  std::optional<size_t> find(LineId id) const;

  // This tree with the lines [a, b) replaced by the given lines and ids
  // (both spans of the same length).
  LineTree replaced(size_t a, size_t b, std::span<const Line> lines,
                    std::span<const LineId> ids) const;

  // Calls fn(line, id) for the lines [from, to) in order; fn returns false
  // to stop early.
  template <class F>
  void forEach(size_t from, size_t to, F&& fn) const {
    if (root_ && from < to) walk(*root_, from, to, fn);
  }

  // The same root: the same text and ids, without comparing them.
  bool sameAs(const LineTree& other) const { return root_ == other.root_; }
  // How many lines a and b have in common at their start, and then at
  // their end (not counting those again): lines with the same id and
  // storage, leaves they share skipped whole.
  static std::pair<size_t, size_t> commonEnds(const LineTree& a, const LineTree& b);
  // The height of the tree (0 for an empty tree, 1 for one leaf).
  int height() const;
  // Checks the tree's shape: counts, id ranges, equal depths, fill. For
  // tests.
  bool valid() const;

  // Builds a tree from lines given in order.
  class Builder {
   public:
    void add(Line line, LineId id);
    LineTree finish();

   private:
    std::vector<NodePtr> leaves_;
    std::vector<Line> lines_;
    std::vector<LineId> ids_;
  };

 private:
  explicit LineTree(NodePtr root) : root_(std::move(root)) {}
  template <class F>
  static bool walk(const Node& n, size_t from, size_t to, F& fn);

  NodePtr root_;
};

struct LineTree::Node {
  bool leaf = true;
  size_t total = 0;  // lines below
  LineId lo = 0, hi = 0;  // smallest and largest id below
  // A leaf:
  std::vector<Line> lines;
  std::vector<LineId> ids;
  // An inner node:
  std::vector<NodePtr> kids;
  std::vector<size_t> counts;  // lines below each kid
};

template <class F>
bool LineTree::walk(const Node& n, size_t from, size_t to, F& fn) {
  if (n.leaf) {
    size_t end = std::min(to, n.lines.size());
    for (size_t i = from; i < end; ++i)
      if (!fn(n.lines[i], n.ids[i])) return false;
    return true;
  }
  size_t start = 0;
  for (size_t k = 0; k < n.kids.size() && start < to; ++k) {
    size_t c = n.counts[k];
    if (from < start + c) {
      size_t a = from > start ? from - start : 0;
      if (!walk(*n.kids[k], a, to - start, fn)) return false;
    }
    start += c;
  }
  return true;
}

}  // namespace brask
