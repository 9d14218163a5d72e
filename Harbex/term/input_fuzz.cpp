// Fuzz target: terminal input. Decoding the bytes in one piece and one byte
// at a time must give the same events, and a paste's text is valid UTF-8.
#include <utf8proc.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Harbex/term/input.h"

namespace {

using harbex::term::Event;
using harbex::term::InputDecoder;

const harbex::term::KeyDecoder& decoder() {
  static const harbex::term::KeyDecoder dec = harbex::term::newKeyDecoder(harbex::term::ansiTerminfo());
  return dec;
}

bool validUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  for (size_t i = 0; i < s.size();) {
    utf8proc_int32_t r;
    utf8proc_ssize_t n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(s.size() - i), &r);
    if (n <= 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  InputDecoder whole(decoder());
  std::vector<Event> once = whole.feed(bytes, false);
  for (Event& ev : whole.feed("", true)) once.push_back(std::move(ev));

  InputDecoder piecewise(decoder());
  std::vector<Event> split;
  for (char c : bytes) {
    for (Event& ev : piecewise.feed(std::string_view(&c, 1), false)) split.push_back(std::move(ev));
    if (piecewise.unfinished().size() > harbex::term::kMaxSequence && !piecewise.unfinished().starts_with("\x1b[200~")) {
      __builtin_trap();  // only a paste may hold more than one sequence back
    }
  }
  for (Event& ev : piecewise.feed("", true)) split.push_back(std::move(ev));

  if (once != split) __builtin_trap();
  for (const Event& ev : once) {
    if (ev.key == harbex::screen::KeyPaste && !validUtf8(ev.text)) __builtin_trap();
  }
  return 0;
}
