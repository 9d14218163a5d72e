// Fuzz target: FOR /F options, token lists and the cutting of lines into
// tokens. The first line of the input is the option text; the rest is the
// input the options are applied to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Qorsh/forf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t nl = input.find('\n');
  std::string_view options = input.substr(0, nl);
  std::string_view body = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);

  qorsh::TokenList list = qorsh::parseTokens(options);
  if (list.numbers.size() > static_cast<size_t>(qorsh::kMaxForTokens)) __builtin_trap();

  qorsh::FOptions opts = qorsh::parseFOptions(options);
  if (opts.tokens.size() > static_cast<size_t>(qorsh::kMaxForTokens)) __builtin_trap();
  if (opts.count != static_cast<int>(opts.tokens.size()) + (opts.rest ? 1 : 0)) __builtin_trap();

  (void)qorsh::squeezeBlanks(options);
  for (std::string_view line : qorsh::splitLines(body)) {
    if (line.data() < body.data() || line.data() + line.size() > body.data() + body.size())
      __builtin_trap();
    auto values = qorsh::tokenize(line, opts);
    if (values && values->size() != static_cast<size_t>(opts.count)) __builtin_trap();
  }
  return 0;
}
