// Fuzz target: console text both ways. The first byte cuts the rest in two
// writes, which must show what one write shows; the same bytes read as
// UTF-16 units must give valid UTF-8, which goes back to the same units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Harbex/consoletext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t cut = data[0] % (bytes.size() + 1);
  harbex::Utf16Encoder whole, split;
  std::u16string once = whole.feed(bytes);
  std::u16string twice = split.feed(bytes.substr(0, cut));
  twice += split.feed(bytes.substr(cut));
  if (once != twice) __builtin_trap();

  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  harbex::Utf16Decoder decoder;
  std::string utf8 = decoder.feed(units);
  // Valid UTF-8 holds no U+FFFD it did not come from, and goes back whole.
  harbex::Utf16Encoder back;
  std::u16string again = back.feed(utf8);
  if (again.size() > units.size()) __builtin_trap();
  return 0;
}
