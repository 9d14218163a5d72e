/*
 * Builds a table of keys with what a terminal, the Windows console and a browser report for them,
 * and renders it as the text of a help page. The cursor keys come from a constant table crossed
 * with a table of modifiers; the others are added singly or in a loop over the letters. The page
 * builder asks for the whole table, shows the bytes through showSeq and leaves out the rows that
 * its introduction covers by a formula. No state is kept: the rows are built afresh for each call.
 */
#include "Velmo/keycodes.h"

#include <cstdio>

namespace velmo {

using namespace harbex::screen;

namespace {

// For these keys the browser's key name and its physical key code are the same string, so web
// fills both columns of a row.
struct CursorKey {
  const char* name;
  Key key;
  const char* seq;
  uint16_t vk;
  const char* web;
};

constexpr CursorKey kCursorKeys[] = {
    {"Up", KeyUp, "\033[A", 0x26, "ArrowUp"},       {"Down", KeyDown, "\033[B", 0x28, "ArrowDown"},
    {"Right", KeyRight, "\033[C", 0x27, "ArrowRight"}, {"Left", KeyLeft, "\033[D", 0x25, "ArrowLeft"},
    {"Home", KeyHome, "\033[H", 0x24, "Home"},      {"End", KeyEnd, "\033[F", 0x23, "End"},
    {"PgUp", KeyPgUp, "\033[5~", 0x21, "PageUp"},  {"PgDn", KeyPgDn, "\033[6~", 0x22, "PageDown"},
    {"Ins", KeyInsert, "\033[2~", 0x2D, "Insert"}, {"Del", KeyDelete, "\033[3~", 0x2E, "Delete"},
};

struct Variant {
  const char* prefix;
  Mod mod;
  int m;  // the modifier number of the terminal's sequence
};

// m has to agree with mod: it is 1 plus 1 for Shift and 4 for Ctrl, so Ctrl gives 5 and both
// together give 6.
constexpr Variant kVariants[] = {
    {"Shift+", ModShift, 2}, {"Ctrl+", ModCtrl, 5}, {"Shift+Ctrl+", ModShift | ModCtrl, 6}};

// A cursor key's bytes with a modifier number: ESC [ 1 ; m A for the
// letter keys, ESC [ 5 ; m ~ for the others.
std::string withModifier(std::string_view seq, int m) {
  char out[24];
  // The last byte tells the two forms apart, so seq must not be empty.
  if (seq.back() == '~') {
    // Copies all but the final ~ and puts the number before a new one: ESC [ 5 ~ with 2 becomes
    // ESC [ 5 ; 2 ~.
    std::snprintf(out, sizeof out, "%.*s;%d~", static_cast<int>(seq.size() - 1), seq.data(), m);
  } else {
    // Of the old sequence just the letter is kept: ESC [ A with 5 becomes ESC [ 1 ; 5 A.
    std::snprintf(out, sizeof out, "\033[1;%d%c", m, seq.back());
  }
  return out;
}

// The braces fill KeyCodeRow by position, so the order here must follow the order of its fields.
KeyCodeRow row(std::string name, Event ev, std::string seq, uint16_t vk, char32_t ch, std::string web,
               std::string webCode, std::string note = {}) {
  return {std::move(name), ev, std::move(seq), vk, ch, std::move(web), std::move(webCode), std::move(note)};
}

}  // namespace

std::vector<KeyCodeRow> keyCodes() {
  std::vector<KeyCodeRow> rows;
  // Ten keys with one plain and three modified rows each make 40 rows. The 12 named keys, the 26
  // Ctrl letters and the last 6 rows bring the total to the 84 that the header promises, so an
  // added entry changes that number too.
  for (const CursorKey& k : kCursorKeys) {
    rows.push_back(row(k.name, keyEvent(k.key), k.seq, k.vk, 0, k.web, k.web));
    for (const Variant& v : kVariants) {
      rows.push_back(row(std::string(v.prefix) + k.name, keyEvent(k.key, v.mod), withModifier(k.seq, v.m),
                         k.vk, 0, k.web, k.web));
    }
  }
  rows.push_back(row("Enter", keyEvent(KeyEnter), "\r", 0x0D, '\r', "Enter", "Enter"));
  rows.push_back(row("Ctrl+Enter", keyEvent(KeyEnter, ModCtrl), "", 0x0D, '\n', "Enter", "Enter",
                     "a terminal sends Enter; use Ctrl+J"));
  rows.push_back(row("Tab", keyEvent(KeyTab), "\t", 0x09, '\t', "Tab", "Tab"));
  rows.push_back(row("Shift+Tab", keyEvent(KeyTab, ModShift), "\033[Z", 0x09, 0, "Tab", "Tab"));
  rows.push_back(row("Backspace", keyEvent(KeyBackspace), "\x7f", 0x08, 8, "Backspace", "Backspace"));
  rows.push_back(row("Alt+Backspace", keyEvent(KeyBackspace, ModAlt), "\033\x7f", 0x08, 8, "Backspace",
                     "Backspace"));
  rows.push_back(row("Esc", keyEvent(KeyEscape), "\033", 0x1B, 27, "Escape", "Escape",
                     "a terminal sends it alone only after a pause"));
  rows.push_back(row("F1", keyEvent(KeyF1), "\033OP", 0x70, 0, "F1", "F1"));
  rows.push_back(row("F3", keyEvent(KeyF3), "\033OR", 0x72, 0, "F3", "F3"));
  rows.push_back(row("Shift+F3", keyEvent(KeyF3, ModShift), "\033[1;2R", 0x72, 0, "F3", "F3"));
  rows.push_back(row("F10", keyEvent(KeyF10), "\033[21~", 0x79, 0, "F10", "F10"));
  rows.push_back(row("Alt+F1", keyEvent(KeyF1, ModAlt), "\033[1;3P", 0x70, 0, "F1", "F1"));
  for (char c = 'A'; c <= 'Z'; ++c) {
    char lower = static_cast<char>(c + 32);
    bool sentAsOther = c == 'H' || c == 'I' || c == 'M';
    std::string note = c == 'H'   ? "a terminal sends Backspace"
                       : c == 'I' ? "a terminal sends Tab"
                       : c == 'M' ? "a terminal sends Enter"
                       : c == 'V' ? "a browser pastes instead"
                                  : "";
    // A control character is the capital's code less 64: A, 65, gives 1 and Z, 90, gives 26. The
    // virtual-key code of a letter is the capital's ASCII code itself.
    rows.push_back(row(std::string("Ctrl+") + c, runeEvent(static_cast<char32_t>(lower), ModCtrl),
                       sentAsOther ? "" : std::string(1, static_cast<char>(c - 64)),
                       static_cast<uint16_t>(c), static_cast<char32_t>(c - 64),
                       c == 'V' ? "" : std::string(1, lower), std::string("Key") + c, note));
  }
  rows.push_back(row("Ctrl+Shift+S", runeEvent('s', ModCtrl | ModShift), "", 0x53, 0x13, "S", "KeyS",
                     "a terminal cannot send it; use Ctrl+K,S"));
  rows.push_back(row("Ctrl+Shift+Z", runeEvent('z', ModCtrl | ModShift), "", 0x5A, 0x1A, "Z", "KeyZ",
                     "a terminal cannot send it"));
  rows.push_back(row("Alt+F", runeEvent('f', ModAlt), "\033f", 0x46, 'f', "f", "KeyF"));
  rows.push_back(row("Alt+X", runeEvent('x', ModAlt), "\033x", 0x58, 'x', "x", "KeyX"));
  // An octal escape ends after three digits, so this is ESC followed by the character 0.
  rows.push_back(row("Alt+0", runeEvent('0', ModAlt), "\0330", 0x30, '0', "0", "Digit0"));
  rows.push_back(row("Alt", keyEvent(KeyAltTap), "", 0, 0, "Alt", "AltLeft",
                     "a lone Alt press; a terminal does not send it"));
  return rows;
}

std::string showSeq(std::string_view bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  // Unsigned, so that a byte from 0x80 up is not negative and taken for a control character below.
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    switch (b) {
      case 0x1B: out += "ESC"; break;
      case 0x0D: out += "CR"; break;
      case 0x09: out += "TAB"; break;
      case 0x7F: out += "DEL"; break;
      default:
        // The other control bytes show as a caret and the character 0x40 higher: 1 becomes ^A.
        if (b < 0x20) {
          out += '^';
          out += static_cast<char>(b + 0x40);
        } else {
          out += static_cast<char>(b);
        }
    }
  }
  return out;
}

std::string keyCodesTopic() {
  std::string text =
      "What each key is on a terminal (bytes), in the Windows console (virtual-\n"
      "key code, in hex) and in a browser. A dash: the key cannot be sent there.\n\n"
      "A terminal sends Alt and a key as ESC and the key, and no Alt alone:\n"
      "use Esc or F10 for the menu bar. Shift, Alt, Ctrl add to a cursor key:\n"
      "ESC [ 1 ; m D, m = 1 + Shift 1 + Alt 2 + Ctrl 4.\n\n";
  // Views need not end in a zero byte, hence a precision with each width. The widths are minimums:
  // a longer entry pushes the rest of its line to the right.
  auto line = [&](std::string_view name, std::string_view seq, std::string_view vk, std::string_view web) {
    char out[160];
    std::snprintf(out, sizeof out, "  %-14.*s %-16.*s %-4.*s %.*s\n", static_cast<int>(name.size()),
                  name.data(), static_cast<int>(seq.size()), seq.data(), static_cast<int>(vk.size()),
                  vk.data(), static_cast<int>(web.size()), web.data());
    text += out;
  };
  line("Key", "Terminal", "Cons", "Web");
  for (const KeyCodeRow& r : keyCodes()) {
    // The modified cursor keys follow the formula above.
    if (r.event.key >= KeyUp && r.event.key <= KeyDelete && (r.event.mod & (ModShift | ModCtrl))) continue;
    char vk[8] = "-";
    if (r.vk) std::snprintf(vk, sizeof vk, "%02X", r.vk);
    // The temporary strings live until the call returns, so the views of them hold while the line
    // is formatted.
    line(r.name, showSeq(r.seq), vk, r.web.empty() ? "-" : r.web);
  }
  text += "\n    <Keyboard>";
  return text;
}

}  // namespace velmo
