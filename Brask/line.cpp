/*
 * Keeps each line as a record inside a reference-counted heap block and makes new lines by copying
 * characters into new records. A line made on its own gets a block to itself, while a loader packs
 * many small records into one block and holds a reference of its own until it starts another block
 * or is destroyed. A record knows its distance from the block start, so one pointer leads to both
 * the characters and the count. The empty line is a null pointer, so the helpers that read a
 * record must not be given one.
 */
#include "Brask/line.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace brask {

// Storage: lines live in blocks. A block starts with a reference count (the
// number of Line values pointing into it, plus one while a loader fills it)
// and holds one or more line records, each at an 8-byte boundary:
//   uint32 back  distance from the block start, in 8-byte units
//   uint32 meta  bits 0-1: width code (0: 1 byte, 1: 2 bytes, 2: 4 bytes),
//                bits 2-31: length, or all ones when a 64-bit length follows
// then the characters.
struct Line::Rep {
  std::uint32_t back;
  std::uint32_t meta;
};

namespace {

using Rep = Line::Rep;

struct Block {
  std::atomic<std::uint64_t> refs;
};

// A length equal to this value is itself stored in the long form, so all ones in meta can only
// mean that a 64-bit length follows.
constexpr std::uint32_t kLongLength = 0x3fffffff;
constexpr size_t kBlockBytes = 64 * 1024;
// Space left at the end of a loader's block is given up when the next record does not fit. Sending
// records above 16 KiB to blocks of their own keeps that loss below 16 KiB a block.
constexpr size_t kOwnBlockAbove = kBlockBytes / 4;

Block* blockOf(const Rep* r) {
  return reinterpret_cast<Block*>(const_cast<char*>(reinterpret_cast<const char*>(r)) -
                                  size_t{r->back} * 8);
}

// Relaxed order is enough because the caller copies from a Line that already holds a reference, so
// the block cannot go away meanwhile.
void retain(const Rep* r) {
  if (r) blockOf(r)->refs.fetch_add(1, std::memory_order_relaxed);
}

void releaseBlock(Block* b) {
  // fetch_sub gives the count before the subtraction, so 1 means this was the last reference. The
  // acquire and release order makes other threads' use of the block finish before it is freed
  // here.
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    b->~Block();
    ::operator delete(static_cast<void*>(b));
  }
}

void release(const Rep* r) {
  if (r) releaseBlock(blockOf(r));
}

int widthCode(const Rep* r) { return r->meta & 3; }

size_t lengthOf(const Rep* r) {
  if ((r->meta >> 2) != kLongLength) return r->meta >> 2;
  std::uint64_t n;
  std::memcpy(&n, r + 1, sizeof n);
  return n;
}

// The limit must match the one in initRecord, or dataOf would look for the characters in the wrong
// place.
size_t headerBytes(size_t length) { return length >= kLongLength ? 16 : 8; }

const char* dataOf(const Rep* r) {
  return reinterpret_cast<const char*>(r) + headerBytes(lengthOf(r));
}

int codeFor(char32_t widest) { return widest <= 0xff ? 0 : widest <= 0xffff ? 1 : 2; }

char32_t widest(std::u32string_view text) {
  char32_t m = 0;
  for (char32_t c : text) m = std::max(m, c);
  return m;
}

// Rounds up so that the next record starts on the 8-byte boundary that back distances count in.
// Five characters at code 1 take 8 + 10 = 18 bytes, stored as 24.
size_t recordBytes(size_t length, int code) {
  size_t bytes = headerBytes(length) + (length << code);
  return (bytes + 7) & ~size_t{7};
}

// Fills a record at p with back distance `back` (in 8-byte units).
char* initRecord(void* p, size_t back, size_t length, int code) {
  auto* r = static_cast<Rep*>(p);
  r->back = static_cast<std::uint32_t>(back);
  if (length >= kLongLength) {
    r->meta = (kLongLength << 2) | static_cast<std::uint32_t>(code);
    std::uint64_t n = length;
    std::memcpy(r + 1, &n, sizeof n);
  } else {
    // Five characters at code 1 give 5 << 2 | 1 = 21.
    r->meta = static_cast<std::uint32_t>(length << 2) | static_cast<std::uint32_t>(code);
  }
  return reinterpret_cast<char*>(p) + headerBytes(length);
}

// The code must be wide enough for the widest character of text, since the casts drop higher bits.
void storeCodes(char* out, int code, std::u32string_view text) {
  switch (code) {
    case 0:
      for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
      break;
    case 1:
      for (size_t i = 0; i < text.size(); ++i) {
        auto v = static_cast<std::uint16_t>(text[i]);
        std::memcpy(out + 2 * i, &v, 2);
      }
      break;
    default: std::memcpy(out, text.data(), text.size() * 4); break;
  }
}

char32_t charAt(const char* data, int code, size_t i) {
  switch (code) {
    // Without the cast to unsigned, 0xe9 would be negative where char is signed and widen to a
    // huge code point.
    case 0: return static_cast<unsigned char>(data[i]);
    case 1: {
      std::uint16_t v;
      std::memcpy(&v, data + 2 * i, 2);
      return v;
    }
    default: {
      char32_t v;
      std::memcpy(&v, data + 4 * i, 4);
      return v;
    }
  }
}

// A block of its own for one line; returns the record and its data.
const Rep* ownRecord(size_t length, int code, char*& data) {
  size_t bytes = sizeof(Block) + recordBytes(length, code);
  void* mem = ::operator new(bytes);
  auto* b = new (mem) Block{};
  // This one reference belongs to the Line the caller wraps around the record, as the constructor
  // from a record does not retain.
  b->refs.store(1, std::memory_order_relaxed);
  void* rec = static_cast<char*>(mem) + sizeof(Block);
  data = initRecord(rec, sizeof(Block) / 8, length, code);
  return static_cast<const Rep*>(rec);
}

}  // namespace

Line::Line(const Line& other) noexcept : rep_(other.rep_) { retain(rep_); }

Line& Line::operator=(const Line& other) noexcept {
  if (rep_ != other.rep_) {
    retain(other.rep_);
    release(rep_);
    rep_ = other.rep_;
  }
  return *this;
}

Line& Line::operator=(Line&& other) noexcept {
  // Moving a line onto itself would otherwise release its storage and leave it empty.
  if (this != &other) {
    release(rep_);
    rep_ = other.rep_;
    other.rep_ = nullptr;
  }
  return *this;
}

Line::~Line() { release(rep_); }

Line Line::of(std::u32string_view text) {
  if (text.empty()) return Line();
  int code = codeFor(widest(text));
  char* data;
  const Rep* r = ownRecord(text.size(), code, data);
  storeCodes(data, code, text);
  return Line(r);
}

Line Line::ofLatin1(std::string_view text) {
  if (text.empty()) return Line();
  char* data;
  const Rep* r = ownRecord(text.size(), 0, data);
  std::memcpy(data, text.data(), text.size());
  return Line(r);
}

Line Line::spliced(const Line& l, size_t a, size_t b, std::u32string_view text) {
  size_t n = l.size();
  a = std::min(a, n);
  // A b below a becomes a, which makes the call a plain insertion at a.
  b = std::clamp(b, a, n);
  size_t length = n - (b - a) + text.size();
  if (length == 0) return Line();
  // The width never shrinks here: cutting out the only wide character leaves the rest stored wide.
  // Equal lines can therefore differ in width, which operator== allows for.
  int code = std::max(l.rep_ ? widthCode(l.rep_) : 0, codeFor(widest(text)));
  char* data;
  const Rep* r = ownRecord(length, code, data);
  // With equal widths the kept parts are copied as bytes. Replacing [2, 4) of "abcdef" by "X"
  // copies two characters, stores one, then copies two from position 4.
  if (l.rep_ && widthCode(l.rep_) == code) {
    const char* src = dataOf(l.rep_);
    std::memcpy(data, src, a << code);
    storeCodes(data + (a << code), code, text);
    std::memcpy(data + ((a + text.size()) << code), src + (b << code), (n - b) << code);
  } else {
    std::u32string all = l.text(0, a);
    all.append(text);
    l.appendTo(all, b);
    storeCodes(data, code, all);
  }
  return Line(r);
}

Line Line::joined(const Line& a, const Line& b) {
  if (b.empty()) return a;
  if (a.empty()) return b;
  if (a.charBytes() == b.charBytes()) {
    int code = widthCode(a.rep_);
    char* data;
    const Rep* r = ownRecord(a.size() + b.size(), code, data);
    std::memcpy(data, dataOf(a.rep_), a.size() << code);
    std::memcpy(data + (a.size() << code), dataOf(b.rep_), b.size() << code);
    return Line(r);
  }
  return spliced(a, a.size(), a.size(), b.text());
}

size_t Line::commonPrefix(const Line& a, const Line& b, size_t limit) {
  size_t n = std::min({a.size(), b.size(), limit});
  if (a.rep_ == b.rep_) return n;
  size_t i = 0;
  if (n > 0 && widthCode(a.rep_) == widthCode(b.rep_)) {
    // Whole pieces compare at the speed of memory; the first differing
    // piece is then searched character by character.
    int code = widthCode(a.rep_);
    const char* da = dataOf(a.rep_);
    const char* db = dataOf(b.rep_);
    // Counted in characters, so a piece is 4 to 16 KiB.
    constexpr size_t kPiece = 4096;
    while (i + kPiece <= n && std::memcmp(da + (i << code), db + (i << code), kPiece << code) == 0) i += kPiece;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

size_t Line::size() const { return rep_ ? lengthOf(rep_) : 0; }

// The line must not be empty and i must be below size(); neither is checked.
char32_t Line::operator[](size_t i) const { return charAt(dataOf(rep_), widthCode(rep_), i); }

int Line::charBytes() const { return rep_ ? 1 << widthCode(rep_) : 1; }

std::string_view Line::narrowBytes() const {
  if (!rep_ || widthCode(rep_) != 0) return {};
  return std::string_view(dataOf(rep_), lengthOf(rep_));
}

size_t Line::storedRun(const Line* lines, size_t n, std::string_view& span) {
  const Rep* first = n > 0 ? lines[0].rep_ : nullptr;
  if (!first || widthCode(first) != 0) return 0;
  const Block* block = blockOf(first);
  const Rep* last = first;
  size_t k = 1;
  for (; k < n; ++k) {
    if (k + 16 < n) __builtin_prefetch(lines[k + 16].rep_);
    const Rep* r = lines[k].rep_;
    // An empty line has no record, so it joins the run without moving its end.
    if (!r) continue;
    // A record stored before the last one would fall outside the span, so the run stops there. The
    // same record twice in a row is allowed.
    if (widthCode(r) != 0 || blockOf(r) != block || r < last) break;
    last = r;
  }
  const char* start = dataOf(first);
  span = std::string_view(start, static_cast<size_t>(dataOf(last) + lengthOf(last) - start));
  return k;
}

std::u32string Line::text(size_t pos, size_t n) const {
  std::u32string out;
  appendTo(out, pos, n);
  return out;
}

void Line::appendTo(std::u32string& out, size_t pos, size_t n) const {
  size_t len = size();
  if (pos >= len) return;
  // Comparing with len - pos avoids the overflow pos + n would have when n is npos.
  n = std::min(n, len - pos);
  const char* data = dataOf(rep_);
  int code = widthCode(rep_);
  size_t at = out.size();
  out.resize(at + n);
  switch (code) {
    case 0:
      for (size_t i = 0; i < n; ++i) out[at + i] = static_cast<unsigned char>(data[pos + i]);
      break;
    case 1:
      for (size_t i = 0; i < n; ++i) out[at + i] = charAt(data, 1, pos + i);
      break;
    default: std::memcpy(out.data() + at, data + 4 * pos, 4 * n); break;
  }
}

bool Line::operator==(const Line& other) const {
  if (rep_ == other.rep_) return true;
  size_t n = size();
  if (n != other.size()) return false;
  if (n == 0) return true;
  if (widthCode(rep_) == widthCode(other.rep_))
    return std::memcmp(dataOf(rep_), dataOf(other.rep_), n << widthCode(rep_)) == 0;
  // The widths differ, so the bytes cannot be compared directly and each character is widened
  // first.
  for (size_t i = 0; i < n; ++i)
    if ((*this)[i] != other[i]) return false;
  return true;
}

// LineLoader

LineLoader::~LineLoader() {
  if (block_) releaseBlock(reinterpret_cast<Block*>(block_));
}

void* LineLoader::reserve(size_t bytes, size_t& backUnits) {
  // On the first call both counters are 0, so this also allocates the first block. Callers must
  // ask for at most kOwnBlockAbove bytes, as a fresh block is not checked for room.
  if (used_ + bytes > cap_) {
    // Gives up only the loader's own reference; lines already handed out keep the old block alive.
    if (block_) releaseBlock(reinterpret_cast<Block*>(block_));
    block_ = static_cast<char*>(::operator new(kBlockBytes));
    auto* b = new (block_) Block{};
    b->refs.store(1, std::memory_order_relaxed);
    used_ = sizeof(Block);
    cap_ = kBlockBytes;
  }
  void* p = block_ + used_;
  backUnits = used_ / 8;
  used_ += bytes;
  // Taken for the Line the caller is about to make, on top of the loader's own reference.
  reinterpret_cast<Block*>(block_)->refs.fetch_add(1, std::memory_order_relaxed);
  return p;
}

Line LineLoader::latin1(std::string_view text) {
  if (text.empty()) return Line();
  size_t bytes = recordBytes(text.size(), 0);
  if (bytes > kOwnBlockAbove) return Line::ofLatin1(text);
  size_t back;
  void* p = reserve(bytes, back);
  char* data = initRecord(p, back, text.size(), 0);
  std::memcpy(data, text.data(), text.size());
  return Line(static_cast<const Rep*>(p));
}

Line LineLoader::codes(std::u32string_view text) {
  if (text.empty()) return Line();
  int code = codeFor(widest(text));
  size_t bytes = recordBytes(text.size(), code);
  if (bytes > kOwnBlockAbove) return Line::of(text);
  size_t back;
  void* p = reserve(bytes, back);
  char* data = initRecord(p, back, text.size(), code);
  storeCodes(data, code, text);
  return Line(static_cast<const Rep*>(p));
}

}  // namespace brask
