// Fuzzes the vi editor with streams of keys over files in memory: plain
// and control characters, special keys with Shift, Ctrl and Alt, pastes,
// mouse clicks, resizes (to a screen as small as one cell), whole ex
// commands (several files and the search options too) and Ctrl-C while a
// command works. Whatever comes, the editor must not crash, must end when
// the keys do, and must leave a well-formed buffer with the cursor inside
// it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Brask/editor_testing.h"

namespace {

namespace scr = harbex::screen;

void check(bool ok) {
  if (!ok) std::abort();
}

// Commands a key stream would rarely spell out by chance.
constexpr const char* kCommands[] = {
    ":g/a/s//b/|s/c/d/g\r", ":%s/\\(.\\)/\\1\\r/g\r", ":g/^/m0\r", ":v/x/d\r", ":g/e/t.\r",
    ":1,$!sort\r",          ":w >> b.txt\r",           ":e b.txt\r", ":r a.txt\r", ":%nu|set list\r",
    ":set ai sw=3 et ts=5\r", ":set nowrap nu\r",       ":undo\r",    ":2;+3j\r",   "/a/e+1\r",
    "?e?-1\r",              ":s/e/\\u&/g 3\r",         ":k a|'a,$>\r", ":set all\r", ":w|e!\r",
    ":set is hls ic scs\r", ":%s/a/x/gc\r",            ":e! b.txt|e #|ls\r", ":b 2|n|N|args\r", ":wa|e c.txt\r",
};

scr::Key specialKey(std::uint8_t b) {
  static const scr::Key keys[] = {
      scr::KeyUp,    scr::KeyDown,   scr::KeyLeft,   scr::KeyRight, scr::KeyHome,      scr::KeyEnd,
      scr::KeyPgUp,  scr::KeyPgDn,   scr::KeyInsert, scr::KeyDelete, scr::KeyF1,       scr::KeyF5,
      scr::KeyEnter, scr::KeyTab,    scr::KeyBackspace, scr::KeyEscape,
  };
  return keys[b % (sizeof keys / sizeof keys[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 2) return 0;
  using brask::tests::FakeFiles;
  using brask::tests::FakeScreen;
  FakeScreen screen(1 + data[0] % 100, 1 + data[1] % 30);
  FakeFiles files;
  files.files["a.txt"] = "alpha\tbeta\ngamma delta x\n\n  indented line e\nlast\xff" "byte\n";
  files.files["b.txt"] = "b one\r\nb two\r\n";
  brask::Editor ed(&screen, &files);
  ed.setArgs({"a.txt", "b.txt"});
  if (!ed.open("a.txt")) return 0;
  size_t i = 2;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    std::uint8_t b = next();
    if (b < 0x20) {
      if (b == 0x1b)
        screen.push(scr::keyEvent(scr::KeyEscape));
      else if (b == 0x0d)
        screen.push(scr::keyEvent(scr::KeyEnter));
      else
        screen.push(scr::runeEvent(b == 0 ? U' ' : static_cast<char32_t>(U'`' + b), scr::ModCtrl));
    } else if (b < 0x80) {
      screen.push(scr::runeEvent(b));
    } else if (b < 0x90) {
      screen.push(scr::keyEvent(specialKey(b)));
    } else if (b < 0xa0) {
      screen.push(scr::runeEvent(0x20 + next() % 0x5f, scr::ModAlt));
    } else if (b < 0xb0) {
      scr::Mod mods[] = {scr::ModShift, scr::ModCtrl, scr::ModAlt, scr::ModShift | scr::ModCtrl};
      screen.push(scr::keyEvent(specialKey(next()), mods[b & 3]));
    } else if (b < 0xb8) {
      std::uint8_t w = next(), h = next();
      screen.resizeWhenRead(w % 100 + 1, h % 30 + 1);
    } else if (b < 0xc0) {
      screen.typeDuringWork("<C-c>");
    } else if (b < 0xd0) {
      size_t n = next() % 32;
      std::string text;
      for (size_t k = 0; k < n && i < size; ++k) text += static_cast<char>(next() & 0x7f);
      screen.paste(text);
    } else if (b < 0xe0) {
      scr::Event ev = scr::keyEvent(scr::KeyMouse);
      ev.mouse = static_cast<scr::MouseKind>(b % 5);
      ev.x = next() % 110;
      ev.y = next() % 35;
      screen.push(ev);
    } else if (b < 0xf0) {
      screen.type(kCommands[b % (sizeof kCommands / sizeof kCommands[0])]);
    } else {
      static const char32_t wide[] = {U'\u00e9', U'\u4e2d', U'\U0001F600', U'\u0301', U'\u200b',
                                      U'\u0085', brask::kRawByteBase + 0xe9, U'\t'};
      screen.push(scr::runeEvent(wide[b % (sizeof wide / sizeof wide[0])]));
    }
  }
  (void)ed.run();
  const brask::LineTree& lines = ed.lines();
  check(lines.size() > 0 && lines.valid());
  brask::Pos c = ed.cursor();
  check(c.line >= 0 && c.line < static_cast<std::int64_t>(lines.size()));
  auto len = static_cast<std::int64_t>(lines.line(static_cast<size_t>(c.line)).size());
  check(c.col >= 0 && c.col <= std::max<std::int64_t>(len - 1, 0));
  // What would be written decodes back to the same lines.
  brask::Editor back(nullptr, &files);
  back.loadText(ed.text());
  check(back.lines().size() == lines.size());
  return 0;
}
