/*
 * Converts between UTF-8 and code points and escapes text for display. Decoding goes through
 * decodeUtf8At, whose length lets callers step over a bad byte and carry on. A bad byte turns into
 * the replacement character in fromUtf8 and is lost there, while quoted keeps its value as hex
 * digits.
 */
#include "Brask/utf8.h"

#include <cstdint>
#include <cstring>

#include <utf8proc.h>

#include "Harbex/unicode.h"

namespace brask {

bool isAscii(std::string_view text) {
  // Eight bytes at a time: searches run this over every line.
  std::uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    // The text need not be aligned for a 64-bit read, so the bytes are copied.
    std::memcpy(&w, text.data() + i, 8);
    high |= w;
  }
  // The last bytes, fewer than eight, gather in the low byte, which the mask also covers.
  for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

int decodeUtf8At(std::string_view text, size_t i, size_t& len) {
  int c = harbex::decodeRune(text, i, len);
  return c < 0 ? -1 : c;
}

void appendUtf8(std::string& out, char32_t c) { harbex::appendRune(out, static_cast<int32_t>(c)); }

void appendUtf8(std::string& out, std::u32string_view text) {
  for (char32_t c : text) appendUtf8(out, c);
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  appendUtf8(out, text);
  return out;
}

std::u32string fromUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len;
    int c = decodeUtf8At(text, i, len);
    out.push_back(c < 0 ? harbex::kReplacementChar : static_cast<char32_t>(c));
    i += len;
  }
  return out;
}

namespace {

bool prints(char32_t c) {
  // The plain space shares its category with spaces such as U+00A0 that must be escaped, so it is
  // let through first.
  if (c == U' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return false;
    default: return true;
  }
}

// Writes exactly "digits" digits, highest first: 0x200b with 4 gives 2, 0, 0, b.
void appendHex(std::string& out, const char* prefix, unsigned v, int digits) {
  static const char hex[] = "0123456789abcdef";
  out += prefix;
  for (int i = digits - 1; i >= 0; --i) out.push_back(hex[(v >> (4 * i)) & 15]);
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    size_t len;
    int c = decodeUtf8At(text, i, len);
    if (c < 0) {
      // Valid characters use \x only below 0x80, so \x80 and above in the result mark an invalid
      // byte.
      appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
    } else {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (prints(static_cast<char32_t>(c)))
            out.append(text.substr(i, len));
          else if (c < 0x80)
            appendHex(out, "\\x", static_cast<unsigned>(c), 2);
          else if (c < 0x10000)
            appendHex(out, "\\u", static_cast<unsigned>(c), 4);
          else
            appendHex(out, "\\U", static_cast<unsigned>(c), 8);
      }
    }
    i += len;
  }
  out += "\"";
  return out;
}

}  // namespace brask
