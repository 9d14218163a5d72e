/*
 * Converts between UTF-8 bytes and a console's UTF-16 in both directions, carrying over what a
 * piece cuts off. Writes pass through the encoder to the console; reads refill a UTF-8 buffer
 * through the decoder and are served from it. Both converters keep state between calls, so pieces
 * must be fed in stream order.
 */
#include "Harbex/consoletext.h"

#include <algorithm>
#include <cstring>

#include "Harbex/unicode.h"

namespace harbex {

namespace {

constexpr char16_t kReplacement = kReplacementChar;

void appendUtf16(std::u16string& out, int32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // U+1F600 leaves 0xF600 here: the upper bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
  // 0xDE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

std::u16string Utf16Encoder::feed(std::string_view bytes) {
  // Lives outside the branch because bytes may view it until the loop ends.
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(bytes);
    pending_.clear();
    bytes = joined;
  }
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // A sequence the piece ends inside of waits for the next piece.
    if (utf8Unfinished(bytes, i)) {
      pending_.assign(bytes.substr(i));
      break;
    }
    size_t len = 1;
    int32_t c = decodeRune(bytes, i, len);
    // Each invalid byte (those of a surrogate too) is one replacement.
    if (c < 0) {
      out.push_back(kReplacement);
    } else {
      appendUtf16(out, c);
    }
    i += len;
  }
  return out;
}

std::string Utf16Decoder::feed(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (char16_t u : units) {
    if (high_) {
      char16_t high = high_;
      high_ = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        appendRune(out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
        continue;
      }
      // No continue here: the unit that broke the pair is still handled below, so 0xD83D then z
      // gives U+FFFD and z.
      appendRune(out, kReplacement);
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      appendRune(out, kReplacement);
    } else {
      appendRune(out, u);
    }
  }
  return out;
}

Result<size_t> ConsoleText::write(std::string_view data) {
  std::u16string text = encoder_.feed(data);
  if (!text.empty()) {
    auto n = console_.writeWide(text);
    if (!n) return n.error();
  }
  // Includes bytes the encoder still holds, so a first write of just 0xE6 0x97 returns 2 without
  // calling the console.
  return data.size();
}

Result<size_t> ConsoleText::read(char* buf, size_t len) {
  if (len == 0) return size_t{0};
  if (readyAt_ == ready_.size()) {
    ready_.clear();
    readyAt_ = 0;
    auto text = console_.readWide(4096);
    if (!text) return text.error();
    if (text->empty()) return size_t{0};
    if ((*text)[0] == 0x1A) return size_t{0};  // Ctrl+Z
    ready_ = decoder_.feed(*text);
    // A read that ended on a high surrogate gives its character with the
    // next one.
    if (ready_.empty()) return read(buf, len);
  }
  // May stop inside a UTF-8 sequence: a three-byte character read with len 1 takes three calls.
  size_t n = std::min(len, ready_.size() - readyAt_);
  std::memcpy(buf, ready_.data() + readyAt_, n);
  readyAt_ += n;
  return n;
}

}  // namespace harbex
