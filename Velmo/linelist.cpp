/*
 * Stores a list of lines as shared chunks, with running line totals in ends_ so that a line is
 * found by binary search. Reads go through locate, and changes to a single line go through
 * mutableChunk, which first copies a chunk that something else holds. A splice builds a new vector
 * of chunks from pieces of the old one, joins small neighbours at the seams, then swaps it in and
 * recounts. ASCII slots are bare pointers into their chunk's block, so slots may only move
 * together with that block. ends_ must be updated whenever the number of lines in a chunk changes.
 */
#include "Velmo/linelist.h"

#include <algorithm>
#include <unordered_set>

namespace velmo {

namespace {

ChunkPtr newChunk(BlockPtr block = nullptr) {
  auto c = std::make_shared<Chunk>();
  c->block = std::move(block);
  return c;
}

// A slot that no longer depends on its chunk's block: an ASCII slot
// becomes a line of its own that keeps the block alive.
Slot detached(const Slot& s, const BlockPtr& block) {
  if (s.isRep()) return s;
  return Slot(s.line(block));
}

// Appends the slots of b to a, which must be unshared.
void appendSlots(Chunk& a, const Chunk& b) {
  // A chunk can keep only one block alive. When the two differ, a keeps its own and the ASCII
  // slots of b become owned lines.
  if (b.block && a.block && a.block != b.block) {
    for (const Slot& s : b.slots) a.slots.push_back(detached(s, b.block));
    return;
  }
  if (!a.block) a.block = b.block;
  a.slots.insert(a.slots.end(), b.slots.begin(), b.slots.end());
}

// Joins neighbouring small chunks around position k of the list, so that
// repeated splices do not leave a trail of tiny chunks.
void mergeAround(std::vector<ChunkPtr>& chunks, size_t k) {
  size_t lo = k > 0 ? k - 1 : 0;
  // The list must not be empty here, or size() - 1 would wrap around.
  size_t hi = std::min(k + 1, chunks.size() - 1);
  // Goes from high to low so that an erase shifts only chunks already dealt with. For k = 2 it
  // tries chunks 2 and 3, then 1 and 2.
  for (size_t i = hi; i > lo; --i) {
    if (i >= chunks.size()) continue;
    const ChunkPtr& a = chunks[i - 1];
    const ChunkPtr& b = chunks[i];
    if (a->slots.size() + b->slots.size() > kChunkFill) continue;
    // The joined slots go into a new chunk because a may be shared with other lists.
    ChunkPtr m = newChunk(a->block);
    m->slots.reserve(a->slots.size() + b->slots.size());
    m->slots = a->slots;
    appendSlots(*m, *b);
    chunks[i - 1] = std::move(m);
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

LineList LineList::fromUtf8(std::string_view text, int64_t tabStop) {
  LineList l;
  std::u32string piece;
  for (size_t i = 0; i < text.size();) {
    char32_t c = nextUtf8(text, i);
    if (c == '\n') {
      l.append(makeLine(piece, tabStop));
      piece.clear();
    } else if (c != kNotUtf8) {
      piece += c;
    }
  }
  // What follows the last newline is a line even when empty, so "" gives one line and "a\n" gives
  // two.
  l.append(makeLine(piece, tabStop));
  return l;
}

std::pair<size_t, size_t> LineList::locate(size_t i) const {
  size_t k = static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
  size_t start = k == 0 ? 0 : ends_[k - 1];
  return {k, i - start};
}

LineView LineList::operator[](size_t i) const {
  auto [k, off] = locate(i);
  return chunks_[k]->slots[off].view();
}

Line LineList::line(size_t i) const {
  auto [k, off] = locate(i);
  const Chunk& c = *chunks_[k];
  return c.slots[off].line(c.block);
}

Chunk& LineList::mutableChunk(size_t k) {
  // Copying a chunk copies its slots, which take another reference to their lines; the text itself
  // is not duplicated.
  if (chunks_[k].use_count() > 1) chunks_[k] = std::make_shared<Chunk>(*chunks_[k]);
  return *chunks_[k];
}

void LineList::reindex() {
  ends_.resize(chunks_.size());
  size_t total = 0;
  for (size_t k = 0; k < chunks_.size(); ++k) {
    total += chunks_[k]->slots.size();
    ends_[k] = total;
  }
}

void LineList::append(Line line) {
  if (chunks_.empty() || chunks_.back()->slots.size() >= kChunkFill) {
    chunks_.push_back(newChunk());
    // The new chunk is still empty, so its end equals the present total until the increment below.
    ends_.push_back(size());
  }
  mutableChunk(chunks_.size() - 1).slots.emplace_back(std::move(line));
  ++ends_.back();
}

void LineList::appendAscii(const BlockPtr& block, const char* p, size_t n, bool tabs) {
  if (chunks_.empty() || chunks_.back()->slots.size() >= kChunkFill ||
      (chunks_.back()->block && chunks_.back()->block != block)) {
    chunks_.push_back(newChunk(block));
    ends_.push_back(size());
  }
  Chunk& c = mutableChunk(chunks_.size() - 1);
  // Set only after mutableChunk, so that a chunk shared with another list does not gain a block.
  if (!c.block) c.block = block;
  c.slots.push_back(Slot::ascii(p, n, tabs));
  ++ends_.back();
}

void LineList::replace(size_t i, Line line) {
  auto [k, off] = locate(i);
  mutableChunk(k).slots[off] = Slot(std::move(line));
}

void LineList::takeRange(size_t from, size_t to, std::vector<ChunkPtr>& out) const {
  if (from >= to) return;
  auto [k, off] = locate(from);
  size_t start = from - off;
  for (; k < chunks_.size() && start < to; ++k) {
    const ChunkPtr& c = chunks_[k];
    size_t end = ends_[k];
    size_t a = std::max(from, start) - start;
    size_t b = std::min(to, end) - start;
    // Whole chunks are shared; a cut one is copied with its block, which its ASCII slots need.
    // With chunks of 4096, the range [4095, 4098) copies one slot from the first and two from the
    // second.
    if (a == 0 && b == c->slots.size()) {
      out.push_back(c);
    } else {
      ChunkPtr part = newChunk(c->block);
      part->slots.assign(c->slots.begin() + static_cast<std::ptrdiff_t>(a),
                         c->slots.begin() + static_cast<std::ptrdiff_t>(b));
      out.push_back(std::move(part));
    }
    start = end;
  }
}

void LineList::splice(size_t from, size_t count, const LineList& ins) {
  size_t n = size();
  // from is clamped first so that n - from cannot wrap. A start past the end inserts at the end.
  from = std::min(from, n);
  count = std::min(count, n - from);
  std::vector<ChunkPtr> chunks;
  takeRange(0, from, chunks);
  size_t seam1 = chunks.size();
  chunks.insert(chunks.end(), ins.chunks_.begin(), ins.chunks_.end());
  size_t seam2 = chunks.size();
  takeRange(from + count, n, chunks);
  if (!chunks.empty()) {
    // The later seam goes first, since joining at seam1 could erase a chunk and leave seam2
    // pointing at the wrong place.
    mergeAround(chunks, std::min(seam2, chunks.size() - 1));
    mergeAround(chunks, std::min(seam1, chunks.size() - 1));
  }
  chunks_ = std::move(chunks);
  reindex();
}

void LineList::splice(size_t from, size_t count, std::vector<Line> ins) {
  LineList l;
  for (Line& line : ins) l.append(std::move(line));
  splice(from, count, l);
}

LineList LineList::slice(size_t from, size_t count) const {
  LineList l;
  from = std::min(from, size());
  count = std::min(count, size() - from);
  takeRange(from, from + count, l.chunks_);
  l.reindex();
  return l;
}

std::string LineList::joined() const {
  std::string s;
  bool first = true;
  forEach(0, size(), [&](const LineView& v) {
    if (!first) s += '\n';
    first = false;
    s += v.utf8();
  });
  return s;
}

size_t LineList::uniqueBytes(const LineList& held, const LineList& current) {
  std::unordered_set<const Chunk*> heldSet, curSet;
  std::unordered_set<const Block*> curBlocks;
  for (const ChunkPtr& c : current.chunks_) {
    curSet.insert(c.get());
    if (c->block) curBlocks.insert(c->block.get());
  }
  for (const ChunkPtr& c : held.chunks_) heldSet.insert(c.get());
  // The lines (and segments of long lines) of the chunks only current has.
  std::unordered_set<const LineRep*> curReps;
  for (const ChunkPtr& c : current.chunks_) {
    // Leaving out chunks that both lists hold limits the walk to where they differ.
    if (heldSet.count(c.get())) continue;
    for (const Slot& s : c->slots) {
      if (!s.isRep()) continue;
      curReps.insert(s.rep());
      if (s.rep()->flags & LineRep::kSegmented) {
        for (const Line& seg : s.rep()->ext->segs) curReps.insert(seg.rep());
      }
    }
  }
  size_t bytes = 0;
  std::unordered_set<const Block*> counted;
  for (const ChunkPtr& c : held.chunks_) {
    // Many chunks can point into one block, so its size is added just once.
    if (c->block && !curBlocks.count(c->block.get()) && counted.insert(c->block.get()).second) {
      bytes += c->block->size();
    }
    if (curSet.count(c.get())) continue;
    bytes += sizeof(Chunk) + c->slots.size() * sizeof(Slot);
    for (const Slot& s : c->slots) {
      if (!s.isRep() || curReps.count(s.rep())) continue;
      bytes += s.rep()->bytes();
      if (s.rep()->flags & LineRep::kSegmented) {
        // An edited long line is a new line that may still use most of the old segments, so
        // segments are checked one by one.
        for (const Line& seg : s.rep()->ext->segs) {
          if (!curReps.count(seg.rep())) bytes += seg.rep()->bytes();
        }
      }
    }
  }
  return bytes;
}

}  // namespace velmo
