// Immutable lines of code points. A line is stored at 1, 2 or 4 bytes per
// character, by its widest character, so indexing stays O(1) and a plain
// ASCII line costs one byte a character. Lines share their storage when
// copied; copies may be held by several threads (a recovery copy is written
// from a snapshot on its own thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brask {

class Line {
 public:
  Line() noexcept = default;
  Line(const Line& other) noexcept;
  Line(Line&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  Line& operator=(const Line& other) noexcept;
  Line& operator=(Line&& other) noexcept;
  ~Line();

  // A line holding these code points.
  static Line of(std::u32string_view text);
  // A line of single-byte characters (code points 0 to 255).
  static Line ofLatin1(std::string_view text);
  // Line l with the code points [a, b) replaced by text; a and b are clamped.
  static Line spliced(const Line& l, size_t a, size_t b, std::u32string_view text);
  // The characters of a followed by those of b.
  static Line joined(const Line& a, const Line& b);
  // How many characters a and b have in common at their start, counting
  // no further than limit.
  static size_t commonPrefix(const Line& a, const Line& b, size_t limit);

  size_t size() const;
  bool empty() const { return size() == 0; }
  char32_t operator[](size_t i) const;
  // Bytes per character: 1, 2 or 4.
  int charBytes() const;
  // The stored bytes of a line of single-byte characters (code points 0 to
  // 255, one byte each); empty for a wider line.
  std::string_view narrowBytes() const;

  // Code points [pos, pos + n), clamped to the line.
  std::u32string text(size_t pos = 0, size_t n = std::u32string::npos) const;
  void appendTo(std::u32string& out, size_t pos = 0, size_t n = std::u32string::npos) const;

  bool operator==(const Line& other) const;
  // How many of lines[0 .. n) form one stored run, and in span the bytes
  // from the run's first character to its last: non-empty lines of
  // single-byte characters, each stored after the one before in the same
  // block (lines loaded together), with empty lines among them; the bytes
  // between are other lines' records. 0 when lines[0] is no such line. A
  // search that finds nothing in span finds nothing in any line of the run.
  static size_t storedRun(const Line* lines, size_t n, std::string_view& span);
  // Whether both share one storage (a cheap identity test for tests).
  bool sameStorage(const Line& other) const { return rep_ == other.rep_; }

  struct Rep;

 private:
  friend class LineLoader;
  explicit Line(const Rep* rep) noexcept : rep_(rep) {}
  const Rep* rep_ = nullptr;  // null: the empty line
};

// Builds many lines in shared blocks of memory (loading a file): a line
// costs its characters and eight bytes, not a heap allocation of its own. A
// block is freed when no line in it is referenced any more.
class LineLoader {
 public:
  LineLoader() = default;
  LineLoader(const LineLoader&) = delete;
  LineLoader& operator=(const LineLoader&) = delete;
  ~LineLoader();

  // A line of these single-byte characters.
  Line latin1(std::string_view text);
  // A line of these code points.
  Line codes(std::u32string_view text);

 private:
  void* reserve(size_t bytes, size_t& backUnits);
  char* block_ = nullptr;  // the block being filled, holding one reference
  size_t used_ = 0;
  size_t cap_ = 0;
};

}  // namespace brask
