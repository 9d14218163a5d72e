#include "Harbex/screen/screen.h"

namespace harbex::screen {

namespace {

// The code of an event without Alt; nothing for events that are no key.
std::optional<Code> codeWithoutAlt(const Event& ev) {
  bool ctrl = (ev.mod & ModCtrl) != 0;
  if (ev.key == KeyRune) {
    if (!ctrl) return static_cast<Code>(ev.rune);
    if (ev.rune == '?') return CodeBackspace;
    if (ev.rune == '[') return CodeEscape;
    char32_t r = ev.rune;
    if (r >= 'A' && r <= 'Z') r += 'a' - 'A';
    return static_cast<Code>(r) | CodeCtrl;
  }
  if (ev.key == KeyEnter) return ctrl ? CtrlCode('j') : CodeEnter;
  if (ev.key >= KeyTab && ev.key <= KeyF12) {
    Code c = KeyCode(ev.key);
    return ctrl ? c | CodeCtrl : c;
  }
  return std::nullopt;
}

}  // namespace

std::vector<Code> CodesOf(const Event& ev) {
  if (ev.resize) return {};
  std::optional<Code> c = codeWithoutAlt(ev);
  if (!c) return {};
  if (ev.mod & ModAlt) return {CodeEscape, *c};
  return {*c};
}

std::optional<char32_t> Rune(Code code) {
  if (code >= 0 && code < CodeFirstKey) return static_cast<char32_t>(code);
  switch (code) {
    case CodeEnter: return U'\r';
    case CodeTab: return U'\t';
    case CodeBackspace: return 0x7f;
    case CodeEscape: return 0x1b;
  }
  if (!HasCtrl(code)) return std::nullopt;
  Code c = code & ~CodeCtrl;
  if (c == '?') return 0x7f;
  if ((c >= 0x40 && c <= 0x5f) || (c >= 'a' && c <= 'z')) return static_cast<char32_t>(c & 0x1f);
  return std::nullopt;
}

}  // namespace harbex::screen
