/*
 * Strips surrounding quotes and reads signed 64-bit integers, choosing the base from the prefix
 * and refusing text it cannot use in full.
 */
#include "Qorsh/text.h"

#include <limits>

namespace qorsh {

std::string_view trimQuotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

harbex::Result<int64_t> parseNumber(std::string_view text) {
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // Both prefixes need two characters, so a lone 0 stays decimal, while 0x leaves nothing and
  // fails the empty check below.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  if (s.empty()) return harbex::makeError("not a number");
  uint64_t v = 0;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return harbex::makeError("not a number");
    }
    if (d >= base) return harbex::makeError("not a number");
    // Tested before multiplying so v cannot wrap. In base 10 with v at 922337203685477580, digit 7
    // just reaches the limit and digit 8 is refused.
    if (v > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      return harbex::makeError("number out of range");
    }
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  int64_t n = static_cast<int64_t>(v);
  // v is at most INT64_MAX, so the negation cannot overflow.
  return neg ? -n : n;
}

}  // namespace qorsh
