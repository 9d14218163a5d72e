// A key press as one integer: a character as its code point, a special key as
// its key number shifted left by 21 bits, Ctrl as bit 30.
#pragma once

#include <cstdint>

namespace harbex::screen {

using Code = std::int32_t;

// The kind of an input event. The numbering is fixed: key codes are built
// from it.
enum Key : int {
  KeyNone = 0,
  KeyRune = 1,
  KeyEnter = 2,
  KeyTab = 3,
  KeyBackspace = 4,
  KeyEscape = 5,
  KeyUp = 6,
  KeyDown = 7,
  KeyLeft = 8,
  KeyRight = 9,
  KeyHome = 10,
  KeyEnd = 11,
  KeyPgUp = 12,
  KeyPgDn = 13,
  KeyInsert = 14,
  KeyDelete = 15,
  KeyF1 = 16,
  KeyF2,
  KeyF3,
  KeyF4,
  KeyF5,
  KeyF6,
  KeyF7,
  KeyF8,
  KeyF9,
  KeyF10,
  KeyF11,
  KeyF12 = 27,
  KeyAltTap = 28,
  KeyMouse = 29,
  // Text pasted into the terminal, delivered whole in Event::text. It has no
  // key code and no command of its own: an editor inserts it as one piece.
  KeyPaste = 30,
};

constexpr int kCodeKeyShift = 21;
constexpr Code kCodeCtrl = 0x40000000;
// Codes below this are plain characters.
constexpr Code kCodeFirstKey = 1 << kCodeKeyShift;

// The code of a special key (KeyEnter to KeyF12), without modifiers.
constexpr Code keyCode(int k) { return static_cast<Code>(k) << kCodeKeyShift; }

constexpr Code kCodeEnter = keyCode(KeyEnter);
constexpr Code kCodeTab = keyCode(KeyTab);
constexpr Code kCodeBackspace = keyCode(KeyBackspace);
constexpr Code kCodeEscape = keyCode(KeyEscape);
constexpr Code kCodeUp = keyCode(KeyUp);
constexpr Code kCodeDown = keyCode(KeyDown);
constexpr Code kCodeLeft = keyCode(KeyLeft);
constexpr Code kCodeRight = keyCode(KeyRight);
constexpr Code kCodeHome = keyCode(KeyHome);
constexpr Code kCodeEnd = keyCode(KeyEnd);
constexpr Code kCodePgUp = keyCode(KeyPgUp);
constexpr Code kCodePgDn = keyCode(KeyPgDn);
constexpr Code kCodeInsert = keyCode(KeyInsert);
constexpr Code kCodeDelete = keyCode(KeyDelete);
constexpr Code kCodeF1 = keyCode(KeyF1);
constexpr Code kCodeF12 = keyCode(KeyF12);

// The code of Ctrl plus a character or key code, e.g. ctrlCode('a').
constexpr Code ctrlCode(Code c) { return c | kCodeCtrl; }

// The key number of a code (KeyRune for a plain character), without Ctrl.
constexpr Key keyOfCode(Code c) {
  Code plain = c & ~kCodeCtrl;
  return plain < kCodeFirstKey ? KeyRune : static_cast<Key>(plain >> kCodeKeyShift);
}

constexpr bool hasCtrl(Code c) { return (c & kCodeCtrl) != 0; }

}  // namespace harbex::screen
