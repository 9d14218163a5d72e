/*
 * Decides from the terminal's names whether to use OSC 52, and builds the sequence with its own
 * base64 encoder. The two functions share no state, and osc52 does not check acceptsOsc52 itself.
 */
#include "Harbex/term/osc52.h"

#include <cstdint>

namespace harbex::term {

bool acceptsOsc52(const char* term, const char* termProgram, const char* setting) {
  std::string_view s = setting ? setting : "";
  if (s == "on") return true;
  if (s == "off") return false;
  std::string_view t = term ? term : "", p = termProgram ? termProgram : "";
  for (std::string_view known : {"xterm-kitty", "alacritty", "foot", "wezterm", "contour", "xterm-ghostty"}) {
    // A suffix must follow a dash: "foot-extra" matches, "footer" does not. The index is in range
    // because t is longer than known here.
    if (t == known || (t.starts_with(known) && t[known.size()] == '-')) return true;
  }
  for (std::string_view known : {"iTerm.app", "WezTerm", "ghostty"}) {
    if (p == known) return true;
  }
  return false;
}

std::string osc52(std::string_view text) {
  constexpr size_t kMax = 1 << 20;
  if (text.size() > kMax) {
    size_t n = kMax;
    // Back to the start of a character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text = text.substr(0, n);
  }
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "\x1b]52;c;";
  out.reserve(out.size() + (text.size() + 2) / 3 * 4 + 1);
  // Three bytes become four digits, with = for missing bytes: "Hi" gives v = 0x486900, digits 18,
  // 6, 36, so "SGk=".
  for (size_t i = 0; i < text.size(); i += 3) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << 16;
    if (i + 1 < text.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(text[i + 1])) << 8;
    if (i + 2 < text.size()) v |= static_cast<unsigned char>(text[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < text.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < text.size() ? kDigits[v & 63] : '=';
  }
  out += '\a';
  return out;
}

}  // namespace harbex::term
