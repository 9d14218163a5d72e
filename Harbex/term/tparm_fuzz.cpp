// Fuzz target: parameter strings, with parameters taken from the first
// bytes of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/term/tparm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::int64_t> params;
  size_t at = 0;
  while (params.size() < 3 && at + 8 <= size) {
    std::int64_t p = 0;
    for (int i = 0; i < 8; i++) p = (p << 8) | data[at + i];
    params.push_back(p);
    at += 8;
  }
  std::string_view format(reinterpret_cast<const char*>(data) + at, size - at);
  std::string out = harbex::term::tparm(format, params);
  // One operation writes at most a field of three digits' width or a number.
  if (out.size() > (format.size() + 1) * 1100) __builtin_trap();
  return 0;
}
