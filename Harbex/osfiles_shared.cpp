// The parts of the file layer that are the same on every host: the
// standard streams and a read through a delimiter.
#include <cstring>

#include "Harbex/osfiles.h"

namespace harbex {

StdStreams stdStreams() {
  return {std::make_shared<OSFile>(0, false, true), std::make_shared<OSFile>(1, false),
          std::make_shared<OSFile>(2, false)};
}

Result<size_t> OSFile::readThrough(char* buf, size_t len, char delim) {
  if (fd_ < 0) return makeError("file already closed");
  if (len == 0 || !isRegular()) return read(buf, len == 0 ? 0 : 1);
  auto n = read(buf, len);
  if (!n || *n == 0) return n;
  const void* hit = std::memchr(buf, delim, *n);
  if (!hit) return n;
  size_t through = static_cast<size_t>(static_cast<const char*>(hit) - buf) + 1;
  if (through < *n) {
    if (auto st = seekBack(*n - through); !st) return st.error();
  }
  return through;
}

}  // namespace harbex
