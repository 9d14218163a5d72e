/*
 * Holds the shared stream helpers: the one-byte default of readThrough, reading from a string, and
 * two loops that drain a Reader, into a string or into a Writer.
 */
#include "Harbex/io.h"

#include <algorithm>
#include <cstring>

namespace harbex {

Result<size_t> Reader::readThrough(char* buf, size_t len, char) {
  return read(buf, len == 0 ? 0 : 1);
}

Result<size_t> StringReader::read(char* buf, size_t len) {
  // At the end this is 0, which readers take as end of input.
  size_t n = std::min(len, text_.size() - pos_);
  std::memcpy(buf, text_.data() + pos_, n);
  pos_ += n;
  return n;
}

Result<std::string> readAll(Reader& r) {
  std::string out;
  char buf[65536];
  for (;;) {
    auto n = r.read(buf, sizeof buf);
    if (!n) return n.error();
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

void copyUntilEnd(Reader& from, Writer& to) {
  char buf[32768];
  for (;;) {
    auto n = from.read(buf, sizeof buf);
    if (!n || *n == 0) break;
    if (!to.write(std::string_view(buf, *n))) break;
  }
}

}  // namespace harbex
