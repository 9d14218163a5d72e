// Lines of text. A line is immutable once made and shared by every list
// that holds it (the buffer, undo steps, the clip). A line of up to
// kFlatMax characters stores them in one piece at 1, 2 or 4 bytes each, by
// its widest character, so indexing is direct, and caches its display
// width. A longer line is a chain of such pieces (segments) with the
// character index and display column each one starts at: finding a column
// is a binary search and a walk through one segment, and an edit makes one
// new segment while the others stay shared with the line it came from.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmo {

// The bytes of a loaded file. Lines of plain ASCII point into them rather
// than holding copies.
class Block {
 public:
  // The bytes are left uninitialised; the reader fills them.
  explicit Block(size_t size) : bytes_(new char[size ? size : 1]), size_(size) {}
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  // After a short read.
  void shrink(size_t n) {
    if (n < size_) size_ = n;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};
using BlockPtr = std::shared_ptr<const Block>;

// Lines longer than this are kept in segments.
constexpr size_t kFlatMax = 8192;
// Characters per segment when a long line is built.
constexpr size_t kSegTarget = 4096;
// A shorter segment joins a neighbour when the two fit in kFlatMax.
constexpr size_t kSegMin = 1024;

// A character index and the display column it starts at.
struct ColPos {
  size_t index = 0;
  int64_t col = 0;
  bool operator==(const ColPos&) const = default;
};

struct LineExt;

// The shared storage of a line. A flat line's characters follow the record
// (or lie in a loaded block); a segmented line's are in its segments.
class LineRep {
 public:
  static constexpr uint8_t kPlain = 1;      // every character one cell wide
  static constexpr uint8_t kTabs = 2;       // holds a tab
  static constexpr uint8_t kSegmented = 4;  // made of segments

  mutable std::atomic<uint32_t> refs{1};
  uint8_t charSize = 1;  // flat: bytes per character; segmented: the widest segment's
  uint8_t flags = 0;
  int32_t tabStop = 8;   // the tab stop of width, lead and the segments' columns
  uint64_t size = 0;
  uint64_t width = 0;  // starting at column 0
  uint64_t lead = 0;   // width before the first tab
  LineExt* ext = nullptr;

  const void* chars() const;  // flat lines
  // Memory this record owns (a segmented line's segments not counted).
  size_t bytes() const;
};

void retainLine(const LineRep* rep);
void releaseLine(const LineRep* rep);

// A read-only look at a line or at part of one. It stays valid while the
// line it came from is held (by a Line, a line list or a block).
class LineView {
 public:
  LineView() = default;
  // Over code points (the view does not copy them).
  LineView(std::u32string_view text);  // NOLINT: implicit on purpose
  explicit LineView(const LineRep* rep);
  // Over plain ASCII bytes.
  static LineView ascii(const char* p, size_t n, bool tabs);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char32_t operator[](size_t i) const {
    if (flags_ & LineRep::kSegmented) return segmentedAt(i);
    switch (charSize_) {
      case 1: return static_cast<const unsigned char*>(data_)[i];
      case 2: return static_cast<const char16_t*>(data_)[i];
      default: return static_cast<const char32_t*>(data_)[i];
    }
  }
  int charSize() const { return charSize_; }
  // Every character is one cell wide (no tab, no wide character).
  bool plain() const { return flags_ & LineRep::kPlain; }
  // The line may hold a tab.
  bool mayHaveTabs() const { return flags_ & LineRep::kTabs; }
  bool segmented() const { return flags_ & LineRep::kSegmented; }

  // Characters [from, to), limited to the line.
  LineView sub(size_t from, size_t to) const;
  LineView sub(size_t from) const { return sub(from, size_); }

  // Calls f(pointer, count) for each stretch of characters in storage, in
  // order, with pointers to unsigned char, char16_t or char32_t. When f
  // returns bool, false stops the walk.
  template <class F>
  void runs(F&& f) const;

  // Display width of the whole view.
  int64_t width(int64_t tabStop) const;
  // The column at which character i starts; i at or past the end gives the
  // width.
  int64_t indexCol(size_t i, int64_t tabStop) const;
  // The character whose cells cover col, with the column it starts at; at
  // or past the end, the length and the width.
  ColPos colIndex(int64_t col, int64_t tabStop) const;

  std::u32string str() const;
  std::string utf8() const;

  const LineRep* rep() const { return rep_; }
  size_t offset() const { return offset_; }

 private:
  template <class F>
  bool flatRuns(F& f) const;
  char32_t segmentedAt(size_t i) const;
  // The whole of a segmented line whose columns serve tabStop.
  bool indexedFor(int64_t tabStop) const;
  ColPos walk(ColPos from, size_t index, int64_t col, int64_t tabStop) const;

  const void* data_ = nullptr;  // flat views: character 0 of the view
  size_t size_ = 0;
  uint8_t charSize_ = 1;
  uint8_t flags_ = LineRep::kPlain;
  const LineRep* rep_ = nullptr;  // the whole line this view lies in, if owned
  size_t offset_ = 0;             // where the view starts in rep_
};

// An owned line.
class Line {
 public:
  Line() = default;
  Line(const Line& o) : rep_(o.rep_) {
    if (rep_) retainLine(rep_);
  }
  Line(Line&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
  Line& operator=(Line o) noexcept {
    std::swap(rep_, o.rep_);
    return *this;
  }
  ~Line() {
    if (rep_) releaseLine(rep_);
  }

  LineView view() const { return rep_ ? LineView(rep_) : LineView(); }
  size_t size() const { return rep_ ? rep_->size : 0; }
  const LineRep* rep() const { return rep_; }
  // Gives up ownership of the storage (the caller releases it).
  const LineRep* release() {
    const LineRep* r = rep_;
    rep_ = nullptr;
    return r;
  }
  // Takes over one reference.
  static Line adopt(const LineRep* rep) {
    Line l;
    l.rep_ = rep;
    return l;
  }

 private:
  const LineRep* rep_ = nullptr;
};

// What some lines keep besides the record.
struct LineExt {
  BlockPtr block;                  // holds external characters
  const char* external = nullptr;  // a flat line's ASCII characters inside block
  std::vector<Line> segs;          // a segmented line's segments
  std::vector<uint64_t> starts;    // index each segment starts at, and the size
  std::vector<uint64_t> cols;      // column each segment starts at, and the width
};

// A new line made of the pieces one after the other, its widths worked out
// for tabStop. Whole segments of the pieces' lines are shared, not copied.
Line concat(std::initializer_list<LineView> pieces, int64_t tabStop);
inline Line makeLine(std::u32string_view text, int64_t tabStop = 8) {
  return concat({LineView(text)}, tabStop);
}
// A line of UTF-8 text (which must be valid).
Line lineFromUtf8(std::string_view text, int64_t tabStop = 8);
// A line of code page 437 bytes.
Line lineFromCp437(std::string_view bytes, int64_t tabStop = 8);
// A line of ASCII bytes that stay in their block.
Line externalLine(BlockPtr block, const char* p, size_t n, int64_t tabStop = 8);

// Appends the UTF-8 form of c.
void appendUtf8(std::string& out, char32_t c);

// What nextUtf8 gives for a byte that does not start a valid character.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
// The character at s[i], advancing i past it; a byte that is not UTF-8
// gives kNotUtf8 and is passed alone.
char32_t nextUtf8(std::string_view s, size_t& i);

// Templates

template <class F>
bool LineView::flatRuns(F& f) const {
  auto call = [&](const auto* p) {
    if constexpr (std::is_same_v<decltype(f(p, size_)), bool>) {
      return f(p, size_);
    } else {
      f(p, size_);
      return true;
    }
  };
  switch (charSize_) {
    case 1: return call(static_cast<const unsigned char*>(data_));
    case 2: return call(static_cast<const char16_t*>(data_));
    default: return call(static_cast<const char32_t*>(data_));
  }
}

template <class F>
void LineView::runs(F&& f) const {
  if (!segmented()) {
    flatRuns(f);
    return;
  }
  const LineExt& ext = *rep_->ext;
  size_t from = offset_, to = offset_ + size_;
  size_t s = 0;
  // The first segment that ends after from.
  size_t lo = 0, hi = ext.segs.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (ext.starts[mid + 1] <= from) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (s = lo; s < ext.segs.size() && ext.starts[s] < to; ++s) {
    size_t a = std::max<uint64_t>(from, ext.starts[s]) - ext.starts[s];
    size_t b = std::min<uint64_t>(to, ext.starts[s + 1]) - ext.starts[s];
    if (!ext.segs[s].view().sub(a, b).flatRuns(f)) return;
  }
}

}  // namespace velmo
