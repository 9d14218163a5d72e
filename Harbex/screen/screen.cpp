/*
 * Translates input events into key codes, and key codes into characters. codesOf handles Alt by
 * putting a separate Escape code in front, while Ctrl stays a bit in the code itself. The two
 * directions keep no state, and runeOf gives nothing for keys without a character, such as the
 * arrows.
 */
#include "Harbex/screen/screen.h"

namespace harbex::screen {

namespace {

// The code of an event without Alt; nothing for events that are no key.
std::optional<Code> codeWithoutAlt(const Event& ev) {
  bool ctrl = (ev.mod & ModCtrl) != 0;
  if (ev.key == KeyRune) {
    if (!ctrl) return static_cast<Code>(ev.rune);
    // Ctrl+? and Ctrl+[ share their codes with the Backspace and Escape keys.
    if (ev.rune == '?') return kCodeBackspace;
    if (ev.rune == '[') return kCodeEscape;
    char32_t r = ev.rune;
    if (r >= 'A' && r <= 'Z') r += 'a' - 'A';
    return static_cast<Code>(r) | kCodeCtrl;
  }
  // Ctrl+Enter becomes Ctrl+j, which runeOf turns into a line feed: 0x6a & 0x1f is 10.
  if (ev.key == KeyEnter) return ctrl ? ctrlCode('j') : kCodeEnter;
  if (ev.key >= KeyTab && ev.key <= KeyF12) {
    Code c = keyCode(ev.key);
    return ctrl ? c | kCodeCtrl : c;
  }
  return std::nullopt;
}

}  // namespace

std::vector<Code> codesOf(const Event& ev) {
  if (ev.resize) return {};
  std::optional<Code> c = codeWithoutAlt(ev);
  if (!c) return {};
  if (ev.mod & ModAlt) return {kCodeEscape, *c};
  return {*c};
}

std::optional<char32_t> runeOf(Code code) {
  if (code >= 0 && code < kCodeFirstKey) return static_cast<char32_t>(code);
  switch (code) {
    case kCodeEnter: return U'\r';
    case kCodeTab: return U'\t';
    case kCodeBackspace: return 0x7f;
    case kCodeEscape: return 0x1b;
  }
  if (!hasCtrl(code)) return std::nullopt;
  Code c = code & ~kCodeCtrl;
  if (c == '?') return 0x7f;
  if ((c >= 0x40 && c <= 0x5f) || (c >= 'a' && c <= 'z')) return static_cast<char32_t>(c & 0x1f);
  return std::nullopt;
}

}  // namespace harbex::screen
