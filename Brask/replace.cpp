// Replace mode (R): typed characters overwrite the text, past the line end
// they are added, and Backspace gives back what was overwritten. And
// Ctrl-A / Ctrl-X, which add to the number at or after the cursor.
#include <algorithm>
#include <limits>

#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using scr::ctrlCode;

constexpr std::int64_t kMaxReplayedKeys = 100000;

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

// overwritten keeps, for each character typed on this line, the one it
// replaced (0: it was added at the end).
void Editor::overwriteRune(char32_t c, std::u32string& overwritten) {
  auto col = static_cast<size_t>(cur_.col);
  if (c == U'\n') {
    insertBreak(false);
    overwritten.clear();
    return;
  }
  if (cur_.col < lineLen(cur_.line)) {
    overwritten += lineAt(cur_.line)[col];
    spliceLine(cur_.line, col, col + 1, std::u32string_view(&c, 1));
  } else {
    overwritten += char32_t{0};
    spliceLine(cur_.line, col, col, std::u32string_view(&c, 1));
  }
  ++cur_.col;
}

void Editor::replaceMode(std::int64_t count) {
  inserting_ = replacing_ = true;
  std::u32string overwritten;
  std::u32string typed;  // what a count types again
  for (;;) {
    Code k = keyMouse();
    if (k == scr::kCodeEscape) break;
    if (k == ctrlCode('c')) {
      count = 1;
      break;
    }
    if (k == scr::kCodeBackspace || k == ctrlCode('h')) {
      if (overwritten.empty()) {
        if (cur_.col > 0) --cur_.col;
        continue;
      }
      char32_t was = overwritten.back();
      overwritten.pop_back();
      if (!typed.empty()) typed.pop_back();
      --cur_.col;
      auto col = static_cast<size_t>(cur_.col);
      if (was)
        spliceLine(cur_.line, col, col + 1, std::u32string_view(&was, 1));
      else
        spliceLine(cur_.line, col, col + 1, U"");
      continue;
    }
    if (k == kPasteCode) {
      for (char32_t c : fromUtf8(pasted_)) {
        if (c == U'\r') c = U'\n';
        overwriteRune(c, overwritten);
        typed += c;
      }
      pasted_.clear();
      continue;
    }
    std::optional<char32_t> c;
    if (k == scr::kCodeEnter || k == ctrlCode('j'))
      c = U'\n';
    else if (k == ctrlCode('v'))
      c = scr::runeOf(key());
    else if (k == scr::kCodeTab)
      c = U'\t';
    else if (k < 0x110000)
      c = scr::runeOf(k);
    if (!c) continue;
    overwriteRune(*c, overwritten);
    typed += *c;
    saveRecovery(false);
  }
  if (!inputError_ && count > 1) {
    if (static_cast<std::int64_t>(typed.size()) * count > kMaxReplayedKeys) {
      setMessage("E1240: Resulting text too long", true);
    } else {
      for (std::int64_t i = 1; i < count; ++i)
        for (char32_t c : typed) overwriteRune(c, overwritten);
    }
  }
  inserting_ = replacing_ = false;
  if (cur_.col > 0) --cur_.col;
  clampCursor();
  wantEnd_ = false;
  want_ = screenCol(cur_.line, cur_.col);
}

bool Editor::addToNumber(std::int64_t delta) {
  const Line& l = lineAt(cur_.line);
  auto len = static_cast<std::int64_t>(l.size());
  auto at = [&](std::int64_t i) { return l[static_cast<size_t>(i)]; };
  std::int64_t start = cur_.col;
  if (start < len && isDigit(at(start))) {
    while (start > 0 && isDigit(at(start - 1))) --start;
  } else {
    while (start < len && !isDigit(at(start))) ++start;
    if (start >= len) return false;
  }
  std::int64_t stop = start;
  while (stop < len && isDigit(at(stop))) ++stop;
  bool negative = start > 0 && at(start - 1) == U'-';
  // The value saturates rather than wraps: a long run of digits is still
  // one number.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (std::int64_t i = start; i < stop; ++i) {
    std::int64_t d = at(i) - U'0';
    value = value > (kMax - d) / 10 ? kMax : value * 10 + d;
  }
  if (negative) value = -value;
  if (delta > 0)
    value = value > kMax - delta ? kMax : value + delta;
  else
    value = value < -kMax - delta ? -kMax : value + delta;
  std::string digits = std::to_string(value < 0 ? -value : value);
  // Leading zeros keep the number's width.
  std::int64_t width = stop - start;
  if (width > 1 && at(start) == U'0' && static_cast<std::int64_t>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width - static_cast<std::int64_t>(digits.size())), '0');
  std::string text = (value < 0 ? "-" : "") + digits;
  std::int64_t from = negative ? start - 1 : start;
  std::u32string put = fromUtf8(text);
  spliceLine(cur_.line, static_cast<size_t>(from), static_cast<size_t>(stop), put);
  cur_.col = from + static_cast<std::int64_t>(put.size()) - 1;
  return true;
}

}  // namespace brask
