// Lines of text. A line is immutable once made and shared by every list
// that holds it (the buffer, undo steps, the clip). It stores its
// characters at 1, 2 or 4 bytes each, by its widest character, so indexing
// is direct; it caches its display width, and a long line keeps column
// checkpoints so that finding a column costs a short walk, not the line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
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

// Lines longer than this keep column checkpoints.
constexpr size_t kLongLine = 4096;
// Characters between two checkpoints (about).
constexpr size_t kCheckpointStep = 1024;

// A character index and the display column it starts at.
struct ColPos {
  size_t index = 0;
  int64_t col = 0;
  bool operator==(const ColPos&) const = default;
};

class LineRep;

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
    switch (charSize_) {
      case 1: return static_cast<const unsigned char*>(data_)[i];
      case 2: return static_cast<const char16_t*>(data_)[i];
      default: return static_cast<const char32_t*>(data_)[i];
    }
  }
  int charSize() const { return charSize_; }
  // Every character is one cell wide (no tab, no wide character).
  bool plain() const { return flags_ & kPlain; }
  // The line may hold a tab.
  bool mayHaveTabs() const { return flags_ & kTabs; }

  // Characters [from, to), limited to the line.
  LineView sub(size_t from, size_t to) const;
  LineView sub(size_t from) const { return sub(from, size_); }

  // Calls f(pointer, count) with the characters as unsigned char, char16_t
  // or char32_t.
  template <class F>
  decltype(auto) visit(F&& f) const {
    switch (charSize_) {
      case 1: return f(static_cast<const unsigned char*>(data_), size_);
      case 2: return f(static_cast<const char16_t*>(data_), size_);
      default: return f(static_cast<const char32_t*>(data_), size_);
    }
  }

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

  // Storage details for building lines.
  const void* data() const { return data_; }
  const LineRep* rep() const { return rep_; }
  size_t offset() const { return offset_; }

  static constexpr uint8_t kPlain = 1;
  static constexpr uint8_t kTabs = 2;

 private:
  // The checkpoints of the whole line, when they serve tabStop.
  const std::vector<struct Checkpoint>* checkpoints(int64_t tabStop) const;
  ColPos walkTo(ColPos from, size_t index, int64_t col, int64_t tabStop) const;

  const void* data_ = nullptr;
  size_t size_ = 0;
  uint8_t charSize_ = 1;
  uint8_t flags_ = kPlain;
  const LineRep* rep_ = nullptr;  // the whole line this view lies in, if owned
  size_t offset_ = 0;             // where the view starts in rep_
};

struct Checkpoint {
  uint64_t index = 0;
  uint64_t col = 0;
};

// What long lines keep besides their characters.
struct LineExt {
  BlockPtr block;                 // holds external characters
  const char* external = nullptr;  // ASCII characters inside block
  std::vector<Checkpoint> checkpoints;
};

// The shared storage of a line; the characters follow the record unless
// they are external.
class LineRep {
 public:
  mutable std::atomic<uint32_t> refs{1};
  uint8_t charSize = 1;
  uint8_t flags = 0;      // LineView::kPlain, LineView::kTabs
  int32_t tabStop = 8;    // the tab stop of width and checkpoints
  uint64_t size = 0;
  uint64_t width = 0;
  LineExt* ext = nullptr;

  const void* chars() const {
    return ext && ext->external ? static_cast<const void*>(ext->external)
                                : static_cast<const void*>(this + 1);
  }
  // Memory the line owns (not counting an external block).
  size_t bytes() const;
};

void retainLine(const LineRep* rep);
void releaseLine(const LineRep* rep);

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

// A new line made of the pieces one after the other, its width and
// checkpoints worked out for tabStop (reusing those of a long line that
// the first or last piece comes from).
Line concat(std::initializer_list<LineView> pieces, int64_t tabStop);
inline Line makeLine(std::u32string_view text, int64_t tabStop = 8) {
  return concat({LineView(text)}, tabStop);
}
// A line of UTF-8 text (which must be valid).
Line lineFromUtf8(std::string_view text, int64_t tabStop = 8);
// A line of code page 437 bytes.
Line lineFromCp437(std::string_view bytes, int64_t tabStop = 8);
// A long line of ASCII bytes that stay in their block.
Line externalLine(BlockPtr block, const char* p, size_t n, int64_t tabStop = 8);

// Appends the UTF-8 form of c.
void appendUtf8(std::string& out, char32_t c);

// What nextUtf8 gives for a byte that does not start a valid character.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
// The character at s[i], advancing i past it; a byte that is not UTF-8
// gives kNotUtf8 and is passed alone.
char32_t nextUtf8(std::string_view s, size_t& i);

}  // namespace velmo
