// The vocabulary shared by everything that reads keys or draws full-screen:
// input events, screen cells, terminal capabilities, and the two abstract
// screens the editors draw on.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Harbex/result.h"
#include "Harbex/screen/code.h"

namespace harbex::screen {

using Mod = std::uint8_t;
enum : Mod {
  ModShift = 1,
  ModCtrl = 2,
  ModAlt = 4,
};

// Meaningful only with KeyMouse. Only the left button and the wheel produce
// events.
enum MouseKind : std::uint8_t {
  MousePress = 0,
  MouseDrag = 1,
  MouseRelease = 2,
  MouseWheelUp = 3,
  MouseWheelDown = 4,
};

// 0 to 15 in the order of the PC text-mode palette; ColorDefault is the
// terminal's own colour.
using Color = std::uint8_t;
enum : Color {
  ColorBlack = 0,
  ColorBlue = 1,
  ColorGreen = 2,
  ColorCyan = 3,
  ColorRed = 4,
  ColorMagenta = 5,
  ColorBrown = 6,
  ColorLightGrey = 7,
  ColorDarkGrey = 8,
  ColorLightBlue = 9,
  ColorLightGreen = 10,
  ColorLightCyan = 11,
  ColorLightRed = 12,
  ColorLightMagenta = 13,
  ColorYellow = 14,
  ColorWhite = 15,
  ColorDefault = 255,
};

using Attr = std::uint8_t;
enum : Attr {
  AttrReverse = 1,
  AttrBold = 2,
  AttrUnderline = 4,
};

enum Cursor : std::uint8_t {
  CursorHidden = 0,
  CursorUnderline = 1,  // inserting
  CursorBlock = 2,      // overwriting, vi command mode
};

// What a terminal offers.
struct Caps {
  // 0: monochrome (no colours sent); below 16: the eight basic colours only.
  int colors = 0;
  // The terminal reports KeyAltTap.
  bool altTap = false;
  // Alt (Option) with a letter arrives as a special character rather than as
  // a modifier.
  bool optionChars = false;
  // The terminal takes clipboard text from the program (OSC 52).
  bool clipboard = false;

  bool operator==(const Caps&) const = default;
};

// One character position. A rune of 0 marks the right half of a
// double-width character drawn in the cell to its left.
struct Cell {
  char32_t rune = 0;
  Color fg = ColorDefault;
  Color bg = ColorDefault;
  Attr attr = 0;
  // The characters that join rune's grapheme cluster and are drawn in its
  // cell (combining marks, variation selectors...), in order, 0 after the
  // last; see term::addMark.
  std::array<char32_t, 4> marks{};

  bool operator==(const Cell&) const = default;
};

// One input event.
struct Event {
  Key key = KeyNone;
  char32_t rune = 0;  // for KeyRune
  Mod mod = 0;
  bool resize = false;  // the terminal changed size; key is KeyNone
  MouseKind mouse = MousePress;  // for KeyMouse
  int x = 0;  // zero-based column of a mouse event
  int y = 0;  // zero-based row of a mouse event
  // KeyPaste: the pasted text as valid UTF-8 (bytes that were no UTF-8 are
  // U+FFFD), control characters, tabs and line ends included as the
  // terminal sent them (most terminals send a line end as "\r").
  std::string text;

  bool operator==(const Event&) const = default;
};

// A key event, and a character event.
inline Event keyEvent(Key k, Mod mod = 0) {
  Event ev;
  ev.key = k;
  ev.mod = mod;
  return ev;
}
inline Event runeEvent(char32_t r, Mod mod = 0) {
  Event ev = keyEvent(KeyRune, mod);
  ev.rune = r;
  return ev;
}

// The key codes of one event, as the line editor sees them: none for mouse,
// Alt-tap, paste and resize events; an Escape code in front when Alt was
// held.
std::vector<Code> codesOf(const Event& ev);

// The character a code stands for, if any (Enter is 13, Ctrl+a is 1...).
std::optional<char32_t> runeOf(Code code);

// A screen the editors draw on. SetCell and ShowCursor change only the
// drawing buffer; Flush makes the terminal show it. Coordinates outside the
// current size are ignored.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual screen::Caps caps() = 0;
  // Fails once the terminal is closed.
  virtual Status flush() = 0;
  // Blocks until the next event; an end-of-input error after Close.
  virtual Result<Event> pollEvent() = 0;
  virtual void setCell(int col, int row, const Cell& cell) = 0;
  virtual void showCursor(int col, int row, Cursor shape) = 0;
  // Columns and rows. After a resize event the drawing buffer is empty.
  virtual std::pair<int, int> size() = 0;

  // The next Flush repaints the whole screen instead of only what changed
  // (for a redraw the user asks for, or after something else wrote to the
  // terminal).
  virtual void sync() {}
  // Puts text on the system clipboard through the terminal, with the next
  // Flush, where caps() says the terminal takes it; else nothing.
  virtual void copyToClipboard(std::string_view text) { (void)text; }
  // Like PollEvent, but gives up after the time-out and then returns no
  // event. A screen that cannot wait with a time-out returns its next event
  // as PollEvent does.
  virtual Result<std::optional<Event>> pollEventFor(std::chrono::milliseconds timeout) {
    Result<Event> ev = pollEvent();
    if (!ev) return ev.error();
    return std::optional<Event>(std::move(*ev));
  }
  // Makes a pollEventFor waiting on another thread return soon with no
  // event (or the next one, when none waits); pollEvent goes on waiting.
  virtual void wake() {}
};

// A screen that owns the terminal until it is closed.
class Terminal : public Screen {
 public:
  // Gives the terminal back; a second call returns the first call's result.
  virtual Status close() = 0;
};

}  // namespace harbex::screen
