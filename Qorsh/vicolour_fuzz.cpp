// Fuzz target: VI's colours of a line of a batch file, from code points of
// any width. The runs lie within the line, in order, none empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Qorsh/shell.h"
#include "Qorsh/vi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qorsh::Shell sh = [] {
    qorsh::Drives drives;
    drives.set('C', "/");
    qorsh::Shell s = qorsh::Shell::create(drives, "C:\\", harbex::Host{});
    s.setVar("set", "1");
    return s;
  }();
  static const brask::Colourer colour = qorsh::viColourer(sh);
  // A byte below 0xf0 is a character of its own; one above it starts a
  // wider character from the next two bytes.
  std::u32string line;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0xf0 || i + 2 >= size) {
      line += static_cast<char32_t>(data[i]);
      continue;
    }
    line += static_cast<char32_t>(((data[i] & 0x0f) << 16 | data[i + 1] << 8 | data[i + 2]) % 0x110000);
    i += 2;
  }
  std::int64_t end = 0;
  for (const brask::ColourRun& r : colour("fuzz.bat", line)) {
    if (r.start < end || r.length <= 0 || r.start + r.length > static_cast<std::int64_t>(line.size())) std::abort();
    end = r.start + r.length;
  }
  return 0;
}
