#include "Harbex/unicode.h"

#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace harbex {

int32_t decodeRune(std::string_view s, size_t i, size_t& len) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  utf8proc_int32_t c = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &c);
  if (n <= 0) {
    len = 1;
    return -static_cast<int32_t>(static_cast<unsigned char>(s[i]));
  }
  len = static_cast<size_t>(n);
  return c;
}

void appendRune(std::string& out, int32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c < 0 ? -c : c));
    return;
  }
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(c, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

size_t utf8SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

bool utf8Unfinished(std::string_view s, size_t i) {
  if (i >= s.size()) return false;
  auto lead = static_cast<unsigned char>(s[i]);
  size_t need = utf8SequenceLength(lead);
  if (need < 2 || s.size() - i >= need) return false;
  // The second byte's range rules out overlong forms, surrogates and code
  // points past U+10FFFF; the others are plain continuation bytes.
  unsigned char lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (size_t k = i + 1; k < s.size(); ++k) {
    auto t = static_cast<unsigned char>(s[k]);
    if (k == i + 1 ? (t < lo || t > hi) : (t & 0xC0) != 0x80) return false;
  }
  return true;
}

size_t firstInvalidUtf8(std::string_view s, size_t i) {
  while (i < s.size()) {
    if (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (!(w & 0x8080808080808080ULL)) {
        i += 8;
        continue;
      }
    }
    size_t len;
    if (decodeRune(s, i, len) < 0) return i;
    i += len;
  }
  return s.size();
}

namespace {

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Maps every code point; the ASCII run at the front, usually the whole
// text, goes through ascii byte by byte without decoding.
template <class Ascii, class Map>
std::string mapRunes(std::string_view s, Ascii ascii, Map map) {
  std::string out(s);
  size_t i = 0;
  for (; i < out.size() && static_cast<unsigned char>(out[i]) < 0x80; ++i) out[i] = ascii(out[i]);
  if (i == s.size()) return out;
  out.resize(i);
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(map(b)));
      ++i;
      continue;
    }
    size_t len;
    int32_t c = decodeRune(s, i, len);
    appendRune(out, c < 0 ? c : map(c));
    i += len;
  }
  return out;
}

}  // namespace

std::string upper(std::string_view s) {
  return mapRunes(s, asciiUpper, [](int32_t c) -> int32_t {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return utf8proc_toupper(c);
  });
}

std::string lower(std::string_view s) {
  std::string out;
  appendLower(out, s);
  return out;
}

int32_t lowerRune(int32_t c) {
  if (c < 0) return c;
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return utf8proc_tolower(c);
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Eight ASCII bytes (no high bit set) with A to Z made a to z. No byte
// carries into the next: each stays below 0x80 + 0x3F.
uint64_t lowerAscii8(uint64_t v) {
  uint64_t atLeastA = v + kOnes * (0x80 - 'A');
  uint64_t aboveZ = v + kOnes * (0x80 - 'Z' - 1);
  uint64_t isUpper = (atLeastA ^ aboveZ) & kHighBits;
  return v | (isUpper >> 2);
}

// The bytes of the lower-cased form of a text, one at a time.
class LowerBytes {
 public:
  LowerBytes(std::string_view s, size_t from) : s_(s), i_(from) {}

  // The next byte (0 to 255), or -1 at the end.
  int next() {
    if (pos_ < len_) return static_cast<unsigned char>(pending_[pos_++]);
    if (i_ >= s_.size()) return -1;
    unsigned char b = static_cast<unsigned char>(s_[i_]);
    if (b < 0x80) {
      ++i_;
      return asciiLower(static_cast<char>(b)) & 0xFF;
    }
    size_t n;
    int32_t c = decodeRune(s_, i_, n);
    i_ += n;
    if (c < 0) return -c;
    len_ = static_cast<size_t>(
        utf8proc_encode_char(lowerRune(c), reinterpret_cast<utf8proc_uint8_t*>(pending_)));
    pos_ = 1;
    return static_cast<unsigned char>(pending_[0]);
  }

 private:
  std::string_view s_;
  size_t i_;
  char pending_[4] = {};
  size_t len_ = 0, pos_ = 0;
};

}  // namespace

void appendLower(std::string& out, std::string_view s) {
  size_t i = 0;
  size_t base = out.size();
  out.resize(base + s.size());
  char* dst = out.data() + base;
  // The ASCII run at the front, usually the whole text, maps byte for byte.
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t v = load8(s.data() + i);
    if (v & kHighBits) break;
    v = lowerAscii8(v);
    std::memcpy(dst + i, &v, 8);
  }
  for (; i < s.size() && static_cast<unsigned char>(s[i]) < 0x80; ++i) dst[i] = asciiLower(s[i]);
  if (i == s.size()) return;
  out.resize(base + i);
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(asciiLower(static_cast<char>(b)));
      ++i;
      continue;
    }
    size_t len;
    int32_t c = decodeRune(s, i, len);
    appendRune(out, lowerRune(c));
    i += len;
  }
}

int compareLower(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x = load8(a.data() + i), y = load8(b.data() + i);
    if ((x | y) & kHighBits) break;
    if (x == y) continue;
    x = lowerAscii8(x);
    y = lowerAscii8(y);
    if (x == y) continue;
    // The first differing byte is the lowest one that differs (the bytes
    // were loaded in memory order on a little-endian machine).
    uint64_t diff = x ^ y;
    int shift = std::countr_zero(diff) & ~7;
    if constexpr (std::endian::native == std::endian::big) shift = (63 - std::countl_zero(diff)) & ~7;
    return static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF);
  }
  for (; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if ((ca | cb) & 0x80) break;
    int d = (asciiLower(static_cast<char>(ca)) & 0xFF) - (asciiLower(static_cast<char>(cb)) & 0xFF);
    if (d != 0) return d;
  }
  if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  // Everything before i was ASCII in both, so both resume at a code point.
  LowerBytes la(a, i), lb(b, i);
  for (;;) {
    int ca = la.next(), cb = lb.next();
    if (ca != cb) return ca - cb;
    if (ca < 0) return 0;
  }
}

uint64_t lowerPrefix(std::string_view s) {
  if (s.size() >= 8) {
    uint64_t v = load8(s.data());
    if (!(v & kHighBits)) {
      v = lowerAscii8(v);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      return v;
    }
  }
  uint64_t key = 0;
  LowerBytes lb(s, 0);
  for (int k = 0; k < 8; ++k) {
    int c = lb.next();
    key = (key << 8) | static_cast<uint64_t>(c < 0 ? 0 : c);
  }
  return key;
}

int32_t foldRune(int32_t c) {
  if (c < 0) return c;
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Simple folding: the lower case of the upper case, so that forms such as
  // the final sigma and the long s meet their ordinary letters.
  return utf8proc_tolower(utf8proc_toupper(c));
}

std::string foldKey(std::string_view s) { return mapRunes(s, asciiLower, foldRune); }

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la, lb;
    int32_t ca = decodeRune(a, i, la);
    int32_t cb = decodeRune(b, j, lb);
    if (ca != cb && foldRune(ca) != foldRune(cb)) return false;
    i += la;
    j += lb;
  }
  return i == a.size() && j == b.size();
}

bool startsWithFold(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  return equalFold(s.substr(0, prefix.size()), prefix);
}

}  // namespace harbex
