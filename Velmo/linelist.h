// A list of lines kept in chunks of a few thousand lines. Chunks are
// shared between copies of the list and copied on write, so copying a
// list (an undo snapshot, the clip) copies only chunk references, and a
// change copies the one chunk it touches.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Velmo/line.h"

namespace velmo {

struct Chunk;
using ChunkPtr = std::shared_ptr<Chunk>;

// Lines per chunk when a list is built; neighbouring chunks that fit in
// this together are joined after a splice.
constexpr size_t kChunkFill = 4096;

class LineList {
 public:
  LineList() = default;
  // Lines of UTF-8 text split at "\n" (n newlines give n + 1 lines);
  // bytes that are not UTF-8 are left out.
  static LineList fromUtf8(std::string_view text, int64_t tabStop = 8);

  size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  bool empty() const { return size() == 0; }
  LineView operator[](size_t i) const;
  // The line as an owned value (a short ASCII line of a file becomes a
  // reference into the file's block).
  Line line(size_t i) const;

  void append(Line line);
  // A short line of plain ASCII that stays in block.
  void appendAscii(const BlockPtr& block, const char* p, size_t n, bool tabs);

  void replace(size_t i, Line line);
  // Lines [from, from + count) give way to the lines of ins.
  void splice(size_t from, size_t count, const LineList& ins);
  void splice(size_t from, size_t count, std::vector<Line> ins);
  void erase(size_t from, size_t count) { splice(from, count, LineList()); }
  // Lines [from, from + count), sharing storage with this list.
  LineList slice(size_t from, size_t count) const;

  // Calls f(LineView) for the lines [from, to).
  template <class F>
  void forEach(size_t from, size_t to, F&& f) const;

  // The lines joined with "\n".
  std::string joined() const;

  // Memory that held keeps alive and current does not: chunks, lines and
  // file blocks only held refers to.
  static size_t uniqueBytes(const LineList& held, const LineList& current);

  // Storage details for walking the list.
  const std::vector<ChunkPtr>& chunks() const { return chunks_; }

 private:
  std::pair<size_t, size_t> locate(size_t i) const;
  Chunk& mutableChunk(size_t k);
  // Chunks holding [from, to): whole chunks shared, the ends copied.
  void takeRange(size_t from, size_t to, std::vector<ChunkPtr>& out) const;
  void reindex();

  std::vector<ChunkPtr> chunks_;
  std::vector<size_t> ends_;  // ends_[k]: lines in chunks 0..k
};

// One entry of a chunk: an owned line, or a short ASCII line in the
// chunk's block. Sixteen bytes.
class Slot {
 public:
  // An empty Line becomes an empty slot that needs no block.
  explicit Slot(Line line) : p_(line.release()), n_(0), bits_(kRep) {
    if (!p_) {
      p_ = "";
      bits_ = 0;
    }
  }
  static Slot ascii(const char* p, size_t n, bool tabs) {
    Slot s;
    s.p_ = p;
    s.n_ = static_cast<uint32_t>(n);
    s.bits_ = tabs ? kTabs : 0;
    return s;
  }
  Slot(const Slot& o) : p_(o.p_), n_(o.n_), bits_(o.bits_) {
    if (isRep()) retainLine(rep());
  }
  Slot(Slot&& o) noexcept : p_(o.p_), n_(o.n_), bits_(o.bits_) { o.bits_ = 0; }
  Slot& operator=(Slot o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
    std::swap(bits_, o.bits_);
    return *this;
  }
  ~Slot() {
    if (isRep()) releaseLine(rep());
  }

  bool isRep() const { return bits_ & kRep; }
  const LineRep* rep() const { return static_cast<const LineRep*>(p_); }
  // The slot's line as an owned value; an ASCII slot's line keeps block
  // alive.
  Line line(const BlockPtr& block) const {
    if (isRep()) {
      retainLine(rep());
      return Line::adopt(rep());
    }
    return externalLine(block, static_cast<const char*>(p_), n_);
  }
  LineView view() const {
    if (isRep()) return LineView(rep());
    return LineView::ascii(static_cast<const char*>(p_), n_, bits_ & kTabs);
  }

 private:
  Slot() = default;
  static constexpr uint32_t kRep = 1u << 31;
  static constexpr uint32_t kTabs = 1;
  const void* p_ = nullptr;
  uint32_t n_ = 0;
  uint32_t bits_ = 0;
};

struct Chunk {
  BlockPtr block;  // the file bytes the ASCII slots point into
  std::vector<Slot> slots;
};

template <class F>
void LineList::forEach(size_t from, size_t to, F&& f) const {
  if (from >= to) return;
  auto [k, off] = locate(from);
  size_t left = to - from;
  for (; k < chunks_.size() && left > 0; ++k, off = 0) {
    const auto& slots = chunks_[k]->slots;
    for (size_t j = off; j < slots.size() && left > 0; ++j, --left) f(slots[j].view());
  }
}

}  // namespace velmo
