// Fuzz target: EDIT driven by a stream of keys, mouse events, pastes and
// resizes, over in-memory files. Whatever arrives, the editor does not
// crash or hang, ends when the input ends, and leaves its cursor and the
// selection's anchor inside the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Velmo/editfiles.h"
#include "Velmo/editor.h"
#include "Velmo/fakefiles_testing.h"
#include "Velmo/fakescreen_testing.h"

namespace {

using namespace harbex::screen;

// Reading past the end gives 0, so decoding code can take the bytes it wants without checking
// first. One reader is passed by reference, which keeps setup and events in stream order.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool more() const { return p_ < end_; }
  uint8_t next() { return p_ < end_ ? *p_++ : 0; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

class MemoryConfig : public velmo::Config {
 public:
  harbex::Result<std::string> load() override { return data; }
  harbex::Status save(std::string_view d) override {
    data = std::string(d);
    return {};
  }
  std::string data = "[Velmo]\nTabStops=4\n";
};

class MemoryClipboard : public velmo::Clipboard {
 public:
  harbex::Result<std::string> get() override { return text; }
  harbex::Status set(std::string_view t) override {
    text = std::string(t);
    return {};
  }
  // Has a CRLF, a tab and a control character, which cleaned clipboard text treats differently:
  // made "\n", kept and dropped.
  std::string text = "from\r\nelsewhere\t\x01";
};

// Characters worth typing beyond ASCII: wide, combining, accented, tab,
// control characters, and what code page 437 cannot hold.
constexpr char32_t kRunes[] = {U'中', U'文', U'\u0301', U'é', U'\t', U'\x01', U'\x1b', U'€', U'😀',
                               U'\u200d', U'ß', U'İ', U'\x7f', U'&', U'<', U'>', U'*', U'?', U'\\'};

// Positions reach column 89 and row 29 whatever the screen's size, so some fall outside the
// window.
Event mouseEvent(Bytes& in) {
  Event ev = keyEvent(KeyMouse, static_cast<Mod>(in.next() & 7));
  ev.mouse = static_cast<MouseKind>(in.next() % 5);
  ev.x = in.next() % 90;
  ev.y = in.next() % 30;
  return ev;
}

// The low four bits of the first byte choose the kind of event, the high four mostly its
// modifiers; more bytes are read only where a kind needs them.
Event nextEvent(Bytes& in) {
  uint8_t b = in.next();
  switch (b % 16) {
    case 0:
    case 1:
    case 2: return runeEvent(static_cast<char32_t>(0x20 + in.next() % 95));
    case 3: return runeEvent(kRunes[in.next() % std::size(kRunes)], static_cast<Mod>((b >> 4) & 1));
    case 4: return keyEvent(static_cast<Key>(KeyEnter + in.next() % (KeyF12 - KeyEnter + 1)),
                            static_cast<Mod>((b >> 4) & 7));
    case 5: return runeEvent(static_cast<char32_t>('a' + in.next() % 26),
                             static_cast<Mod>(ModCtrl | ((b >> 4) & ModShift)));
    case 6: {
      uint8_t c = in.next();
      // The low bit picks digit or letter: 13 gives Alt+3, 4 gives Alt+e.
      return runeEvent(c & 1 ? static_cast<char32_t>('0' + c % 10) : static_cast<char32_t>('a' + c % 26),
                       static_cast<Mod>(ModAlt | ((b >> 4) & ModShift)));
    }
    case 7: {
      constexpr Key keys[] = {KeyEscape, KeyF10, KeyAltTap, KeyF1};
      // 0x17 gives a plain F10; 0xC7 gives Escape with Alt, which needs both top bits.
      return keyEvent(keys[(b >> 4) % 4], (b >> 6) == 3 ? ModAlt : 0);
    }
    case 8: return mouseEvent(in);
    case 9: {
      Event ev;
      ev.resize = true;
      // The added 1 keeps a size from being zero, yet it can be a single cell, far below the
      // starting minimum of 20 by 6.
      ev.x = 1 + in.next() % 120;
      ev.y = 1 + in.next() % 50;
      return ev;
    }
    case 10: {
      Event ev = keyEvent(KeyPaste);
      size_t n = in.next() % 64;
      // Stops with the input, since next() would otherwise pad the paste with NULs.
      for (size_t k = 0; k < n && in.more(); ++k) {
        uint8_t c = in.next();
        // Keeps the paste valid UTF-8: high bytes become a whole encoded rune (0xC0 picks index 2,
        // the combining accent), the others lose their top bit, so 0x8A turns into a line end.
        if (c >= 0xC0) {
          velmo::appendUtf8(ev.text, kRunes[c % std::size(kRunes)]);
        } else {
          ev.text += static_cast<char>(c & 0x7F);
        }
      }
      return ev;
    }
    case 11: return keyEvent(KeyEnter);
    case 12: return keyEvent(KeyTab, static_cast<Mod>((b >> 4) & 3));
    case 13: return keyEvent(KeyBackspace, static_cast<Mod>((b >> 4) & 7));
    case 14: return keyEvent(static_cast<Key>(KeyUp + (b >> 4) % 8), static_cast<Mod>((b >> 6) & 3));
    default: return keyEvent(KeyDelete, static_cast<Mod>((b >> 4) & 3));
  }
}

// Built anew for each input, so a file saved in one run cannot affect the next.
std::shared_ptr<velmo::testing::FakeFiles> sampleFiles() {
  auto host = std::make_shared<velmo::testing::FakeFiles>();
  host->addDir("/w");
  host->addDir("/w/sub");
  host->addFile("/w/a.txt", "one\r\ntwo\ttab\r\n\xe4\xb8\xad\xe6\x96\x87 wide\r\n");
  host->addFile("/w/cp.txt", "caf\x82\nna\xefve\n");
  // 300 columns exceed even the widest resize, 120, and the empty lines after them outnumber the
  // rows of any starting screen.
  host->addFile("/w/sub/long.txt", std::string(300, 'x') + "\n" + std::string(40, '\n'));
  host->addFile("/w/locked.txt", "may not be written\n", 0444);
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  uint8_t setup = in.next();
  uint8_t look = in.next();

  auto host = sampleFiles();
  auto files = std::make_shared<velmo::EditFiles>(host);
  files->dir = "/w";
  velmo::Options opts;
  opts.mono = setup & 1;
  opts.noHi = setup & 2;
  // Needs both bits, so a quarter of the setup values are read-only.
  opts.readOnly = (setup & 0x0C) == 0x0C;
  opts.crlf = setup & 0x10;
  // Makes the constructor take keys from the options even when a config was loaded.
  opts.keysSet = true;
  opts.keys = setup & 0x20 ? velmo::KeyMode::WordStar : velmo::KeyMode::Modern;
  if (setup & 0x40) opts.clipboard = std::make_shared<MemoryClipboard>();
  if (setup & 0x80) opts.config = std::make_shared<MemoryConfig>();

  velmo::testing::FakeScreen screen(20 + look % 70, 6 + (look >> 4) % 20, look & 8 ? 16 : 8);
  screen.shownCaps.altTap = look & 1;
  screen.shownCaps.optionChars = look & 2;
  // All events are queued before the editor exists; the cap bounds the time of one run. An event
  // cut off by the end of input is completed with zeros.
  for (int n = 0; n < 3000 && in.more(); ++n) screen.events.push_back(nextEvent(in));

  velmo::Editor ed(&screen, files, opts);
  const char* names[] = {"", "a.txt", "cp.txt", "sub/long.txt", "locked.txt", "new.txt"};
  if (const char* name = names[(setup >> 2) % std::size(names)]; *name) {
    if (!ed.open(name)) return 0;
  }
  (void)ed.run();
  // The size comes first because an empty buffer would make lastLine() -1. The column has no upper
  // check, as the cursor may stand past a line's end, and the anchor counts only while there is a
  // selection.
  if (ed.buf.size() == 0 || ed.cy < 0 || ed.cy > ed.lastLine() || ed.cx < 0 ||
      (ed.sel && (ed.ay < 0 || ed.ay > ed.lastLine()))) {
    __builtin_trap();
  }
  return 0;
}
