// A small full-screen program for the terminal tests: it opens the screen
// the way the editors do, shows what it receives and draws a few things on
// request.
//
//   row 0      a title bar in colour
//   row 1      the size
//   row 2      the last event other than a typed character
//   row 3      "typed: " and the characters typed so far; the cursor
//              stands after them
//   last row   the keys it knows
//
// Ctrl+Q quits (exit status 0), F2 fills the screen up to its bottom-right
// cell, F3 shows characters the terminal cannot take as they are, F5 asks
// for a full repaint. A click puts "*" where it landed. After the screen
// is closed it prints "demo closed" (or the error) on the normal screen.
#include <unistd.h>
#include <utf8proc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Harbex/term/fullscreen.h"

namespace {

using namespace harbex::screen;

struct Demo {
  Terminal& t;
  std::u32string typed = {};
  std::string last = "none";
  std::vector<std::pair<int, int>> clicks = {};
  bool filled = false;
  bool odd = false;

  void text(int col, int row, std::string_view s, Color fg = ColorDefault, Color bg = ColorDefault,
            Attr attr = 0) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    for (size_t i = 0; i < s.size();) {
      utf8proc_int32_t r;
      utf8proc_ssize_t n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(s.size() - i), &r);
      if (n <= 0) r = 0xfffd, n = 1;
      t.setCell(col++, row, Cell{static_cast<char32_t>(r), fg, bg, attr});
      i += static_cast<size_t>(n);
    }
  }

  void draw() {
    auto [cols, rows] = t.size();
    for (int r = 0; r < rows; r++) {
      for (int c = 0; c < cols; c++) t.setCell(c, r, Cell{U' '});
    }
    for (int c = 0; c < cols; c++) t.setCell(c, 0, Cell{U' ', ColorWhite, ColorBlue, AttrBold});
    text(1, 0, "screen demo", ColorYellow, ColorBlue, AttrBold);
    text(0, 1, "size " + std::to_string(cols) + "x" + std::to_string(rows));
    text(0, 2, "event: " + last);
    text(0, 3, "typed: ");
    int col = 7;
    for (char32_t r : typed) t.setCell(col++, 3, Cell{r});
    text(0, rows - 1, "C-q quits  F2 fills  F3 odd  F5 redraw", ColorBlack, ColorLightGrey);
    if (filled) fill(cols, rows);
    if (odd) oddCharacters();
    for (auto [x, y] : clicks) t.setCell(x, y, Cell{U'*', ColorLightRed});
    t.showCursor(col, 3, CursorUnderline);
  }

  // Every cell of rows 5 to the last, the bottom-right one included.
  void fill(int cols, int rows) {
    for (int r = 5; r < rows; r++) {
      for (int c = 0; c < cols; c++) t.setCell(c, r, Cell{static_cast<char32_t>('a' + (r + c) % 26)});
    }
    t.setCell(cols - 1, rows - 1, Cell{U'Z'});
  }

  // A wide character with its right half, one in the last column, one
  // without room, a combining mark and a C1 control.
  void oddCharacters() {
    int cols = t.size().first;
    t.setCell(0, 4, Cell{U'\u4e2d'});
    t.setCell(1, 4, Cell{0});
    t.setCell(2, 4, Cell{U'|'});
    t.setCell(3, 4, Cell{U'\u4e2d'});
    t.setCell(4, 4, Cell{U'|'});
    t.setCell(5, 4, Cell{U'\u0301'});
    t.setCell(6, 4, Cell{0x9b});
    t.setCell(7, 4, Cell{U'|'});
    t.setCell(cols - 1, 4, Cell{U'\u4e2d'});
  }

  static std::string visible(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '\t') out += "\\t";
      else if (c == '\r') out += "\\r";
      else if (c == '\n') out += "\\n";
      else if (static_cast<unsigned char>(c) < 0x20) out += "^" + std::string(1, static_cast<char>(c + 0x40));
      else out += c;
    }
    return out;
  }

  static std::string describe(const Event& ev) {
    static const char* const mice[] = {"press", "drag", "release", "wheel up", "wheel down"};
    if (ev.resize) return "resize";
    switch (ev.key) {
      case KeyMouse:
        return std::string("mouse ") + mice[ev.mouse] + " at " + std::to_string(ev.x) + "," + std::to_string(ev.y);
      case KeyPaste: {
        int lines = 1;
        for (char c : ev.text) lines += c == '\r' || c == '\n';
        return "paste of " + std::to_string(ev.text.size()) + " bytes, " + std::to_string(lines) +
               " lines: " + visible(ev.text);
      }
      default:
        return "key " + std::to_string(ev.key) + " mod " + std::to_string(ev.mod);
    }
  }

  // False when the program should end.
  bool handle(const Event& ev) {
    if (ev.key == KeyRune && ev.mod == 0) {
      typed += ev.rune;
      return true;
    }
    if (ev.key == KeyRune && ev.mod == ModCtrl && ev.rune == 'q') return false;
    if (ev.key == KeyF2) filled = true;
    if (ev.key == KeyF3) odd = true;
    if (ev.key == KeyF5) t.sync();
    if (ev.key == KeyMouse && ev.mouse == MousePress) clicks.push_back({ev.x, ev.y});
    last = describe(ev);
    return true;
  }
};

void say(const std::string& s) {
  ssize_t n = write(1, s.data(), s.size());
  (void)n;
}

}  // namespace

int main() {
  harbex::Result<std::shared_ptr<Terminal>> opened = harbex::term::openScreen();
  if (!opened) {
    say("demo: " + opened.error().message + "\n");
    return 2;
  }
  Terminal& t = **opened;
  Demo demo{t};
  int status = 0;
  while (true) {
    demo.draw();
    if (harbex::Status s = t.flush(); !s) {
      status = 3;
      break;
    }
    harbex::Result<Event> ev = t.pollEvent();
    if (!ev) {
      status = 4;
      break;
    }
    if (!demo.handle(*ev)) break;
  }
  harbex::Status closed = t.close();
  say(closed ? "demo closed\n" : "demo: " + closed.error().message + "\n");
  return status;
}
