#include "Harbex/unicode.h"

#include <utf8proc.h>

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
  if (c < 0) {
    out.push_back(static_cast<char>(-c));
    return;
  }
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(c, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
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
  return mapRunes(s, asciiLower, [](int32_t c) -> int32_t {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return utf8proc_tolower(c);
  });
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
