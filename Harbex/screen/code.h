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

constexpr int CodeKeyShift = 21;
constexpr Code CodeCtrl = 0x40000000;
// Codes below this are plain characters.
constexpr Code CodeFirstKey = 1 << CodeKeyShift;

// The code of a special key (KeyEnter to KeyF12), without modifiers.
constexpr Code KeyCode(int k) { return static_cast<Code>(k) << CodeKeyShift; }

constexpr Code CodeEnter = KeyCode(KeyEnter);
constexpr Code CodeTab = KeyCode(KeyTab);
constexpr Code CodeBackspace = KeyCode(KeyBackspace);
constexpr Code CodeEscape = KeyCode(KeyEscape);
constexpr Code CodeUp = KeyCode(KeyUp);
constexpr Code CodeDown = KeyCode(KeyDown);
constexpr Code CodeLeft = KeyCode(KeyLeft);
constexpr Code CodeRight = KeyCode(KeyRight);
constexpr Code CodeHome = KeyCode(KeyHome);
constexpr Code CodeEnd = KeyCode(KeyEnd);
constexpr Code CodePgUp = KeyCode(KeyPgUp);
constexpr Code CodePgDn = KeyCode(KeyPgDn);
constexpr Code CodeInsert = KeyCode(KeyInsert);
constexpr Code CodeDelete = KeyCode(KeyDelete);
constexpr Code CodeF1 = KeyCode(KeyF1);
constexpr Code CodeF12 = KeyCode(KeyF12);

// The code of Ctrl plus a character or key code, e.g. CtrlCode('a').
constexpr Code CtrlCode(Code c) { return c | CodeCtrl; }

// The key number of a code (KeyRune for a plain character), without Ctrl.
constexpr Key KeyOfCode(Code c) {
  Code plain = c & ~CodeCtrl;
  return plain < CodeFirstKey ? KeyRune : static_cast<Key>(plain >> CodeKeyShift);
}

constexpr bool HasCtrl(Code c) { return (c & CodeCtrl) != 0; }

}  // namespace harbex::screen
