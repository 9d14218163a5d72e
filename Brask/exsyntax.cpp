/*
 * Cuts ex command text into parts, returning views into the caller's text where it can. The
 * splitter builds a new string instead, because unescaping changes the bytes, and it moves the
 * caller's view forward so that the next call goes on from there. The checks at the end judge a
 * delimiter or an argument that was cut off; nothing here keeps state between calls.
 */
#include "Brask/exsyntax.h"

#include <utf8proc.h>

#include <charconv>

#include "Brask/utf8.h"

namespace brask {

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trimLeft(s);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string splitDelim(std::string_view& text, std::string_view delim) {
  std::string piece;
  size_t i = 0;
  while (i < text.size()) {
    std::string_view rest = text.substr(i);
    // With "/" as delimiter, "a\/b/c" gives the piece "a/b" and leaves "c". A backslash at the
    // very end has nothing to escape and is treated as an ordinary character.
    if (rest.front() == '\\' && rest.size() > 1) {
      if (rest.substr(1, delim.size()) == delim) {
        piece += delim;
        i += 1 + delim.size();
      } else {
        piece += rest.substr(0, 2);
        i += 2;
      }
    } else if (rest.substr(0, delim.size()) == delim) {
      text.remove_prefix(i + delim.size());
      return piece;
    } else {
      piece += rest.front();
      ++i;
    }
  }
  text = {};
  return piece;
}

size_t commandBar(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '|')
      return i;
  }
  return std::string_view::npos;
}

std::string_view firstChar(std::string_view text) {
  size_t n;
  (void)decodeUtf8At(text, 0, n);
  return text.substr(0, n);
}

bool badDelim(std::string_view delim) {
  size_t len = 0;
  int c = decodeUtf8At(delim, 0, len);
  // Undecodable text and characters above 0xff pass as delimiters before any category is looked
  // up.
  if (c < 0 || c > 0xff) return false;
  if (c == '"' || c == '\\' || c == '|' || (c >= '0' && c <= '9')) return true;
  auto cat = utf8proc_category(c);
  bool letter = cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT ||
                cat == UTF8PROC_CATEGORY_LM || cat == UTF8PROC_CATEGORY_LO;
  bool space = c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xa0;
  return letter || space;
}

bool isSubFlags(std::string_view arg) {
  // A bare ":s" counts as a repeat too.
  if (arg.empty()) return true;
  char c = arg[0];
  return c == '&' || isBlank(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::optional<std::int64_t> wholeCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The end check turns down "3x", the range check "0" and "-2", which from_chars reads without
  // error.
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
  return n;
}

}  // namespace brask
