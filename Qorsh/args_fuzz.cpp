// Fuzz target: the splitting of a program's command line as the Windows C
// runtime splits it. A text without double quotes splits as it does at
// blanks alone, and no word is longer than the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Qorsh/args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto words = qorsh::splitCommandLine(text);
  size_t total = 0;
  for (const auto& w : words) total += w.text.size();
  if (total > text.size()) __builtin_trap();
  if (text.find('"') == std::string_view::npos) {
    auto plain = qorsh::splitAtBlanks(text);
    if (plain.size() != words.size()) __builtin_trap();
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i].quoted || words[i].text != plain[i]) __builtin_trap();
    }
  }
  return 0;
}
