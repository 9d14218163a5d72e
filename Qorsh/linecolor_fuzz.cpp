// Fuzz target: the colours of a typed line, with the parser's pieces of it.
// Every piece lies within the line, and every byte gets a paint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Qorsh/linecolor.h"
#include "Qorsh/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<qorsh::Token> tokens;
  (void)qorsh::parseTokens(text, tokens);
  for (const auto& t : tokens) {
    if (t.begin > t.end || t.end > text.size()) std::abort();
  }
  qorsh::PaintSources src;
  src.command = [](std::string_view w) {
    return w.size() % 2 ? qorsh::Paint::Builtin : qorsh::Paint::Missing;
  };
  src.defined = [](std::string_view name) { return name.size() % 2 == 0; };
  src.delayed = size % 2 == 0;
  if (qorsh::paintLine(text, src).size() != text.size()) std::abort();
  return 0;
}
