/*
 * Turns the front of a byte string into one event and tells how many bytes it took.
 * KeyDecoder::one tries the sequences of the terminal description first, then the SS3 and CSI
 * forms, and last Alt plus a character; single reads plain characters, and partial reads a cut-off
 * sequence as what it is so far. An answer can also be an empty event, for bytes to swallow, or a
 * call for more bytes. Nothing is kept between calls here: decode leaves that to a fresh
 * InputDecoder.
 */
#include "Harbex/term/decode.h"

#include "Harbex/strings.h"
#include "Harbex/unicode.h"
#include "Harbex/term/input.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace harbex::term {

using namespace screen;

namespace {

constexpr char kEsc = '\x1b';
constexpr char32_t kReplacement = kReplacementChar;


Decoded take(Event ev, size_t used) { return Decoded{ev, used, false}; }

Decoded incomplete() { return Decoded{Event{}, 0, true}; }

unsigned char byteAt(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

// The valid start of a UTF-8 sequence whose remaining bytes have not come.
bool incompleteUtf8(std::string_view b) { return utf8Unfinished(b, 0); }

std::optional<std::pair<char32_t, size_t>> decodeUtf8(std::string_view b) {
  size_t n;
  int32_t r = decodeRune(b, 0, n);
  if (r < 0) return std::nullopt;
  return std::pair{static_cast<char32_t>(r), n};
}

// Final bytes of CSI and SS3 sequences.
Key finalKey(char c) {
  switch (c) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return KeyRight;
    case 'D': return KeyLeft;
    case 'H': return KeyHome;
    case 'F': return KeyEnd;
    case 'P': return KeyF1;
    case 'Q': return KeyF2;
    case 'R': return KeyF3;
    case 'S': return KeyF4;
    case 'M': return KeyEnter;
  }
  return KeyNone;
}

// The number n of a sequence ESC [ n ~.
Key tildeKey(long long n) {
  switch (n) {
    case 1: case 7: return KeyHome;
    case 4: case 8: return KeyEnd;
    case 2: return KeyInsert;
    case 3: return KeyDelete;
    case 5: return KeyPgUp;
    case 6: return KeyPgDn;
    // Needs the function keys to be consecutive in Key: ESC [15~ gives KeyF1 + 4, which is F5. The
    // numbering skips 16 and 22, so each run has its own base.
    case 11: case 12: case 13: case 14: case 15: return static_cast<Key>(KeyF1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21: return static_cast<Key>(KeyF6 + (n - 17));
    case 23: return KeyF11;
    case 24: return KeyF12;
  }
  return KeyNone;
}

// A decimal number, or nothing when the text is empty or has a non-digit.
// Huge values saturate, so they still compare as too large.
std::optional<long long> decimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // v stops growing at 10^12, so it stays below 10^13 and cannot overflow, while the loop still
    // rejects a later non-digit.
    if (v < 1'000'000'000'000LL) v = v * 10 + (c - '0');
  }
  return v;
}

Decoded withAlt(Decoded d) {
  d.event.mod |= ModAlt;
  // d was decoded from the bytes after the ESC, which is counted here: ESC x uses 2 bytes.
  d.used += 1;
  return d;
}

}  // namespace

// The parameter is a bit mask plus one: 5 gives mask 4, Ctrl; 10 gives mask 9, Shift and Alt. The
// bits 2 and 8 both count as Alt, and 0, 1 or a negative number means no modifier.
Mod modifiers(long long m) {
  if (m < 2) return 0;
  long long b = m - 1;
  Mod mod = 0;
  if (b & 1) mod |= ModShift;
  if (b & (2 | 8)) mod |= ModAlt;
  if (b & 4) mod |= ModCtrl;
  return mod;
}

KeyDecoder newKeyDecoder(const Terminfo& ti) {
  static const std::pair<const char*, Key> caps[] = {
      {"kcuu1", KeyUp},     {"kcud1", KeyDown},  {"kcub1", KeyLeft},  {"kcuf1", KeyRight},
      {"khome", KeyHome},   {"kend", KeyEnd},    {"kpp", KeyPgUp},    {"knp", KeyPgDn},
      {"kich1", KeyInsert}, {"kdch1", KeyDelete}, {"kf1", KeyF1},     {"kf2", KeyF2},
      {"kf3", KeyF3},       {"kf4", KeyF4},      {"kf5", KeyF5},      {"kf6", KeyF6},
      {"kf7", KeyF7},       {"kf8", KeyF8},      {"kf9", KeyF9},      {"kf10", KeyF10},
      {"kf11", KeyF11},     {"kf12", KeyF12},
  };
  // KeyDecoder::one looks sequences up only behind an ESC, and a lone ESC as a known sequence
  // would match the start of every other one.
  auto usable = [](const std::string& s) { return s.size() > 1 && s[0] == kEsc; };
  KeyDecoder dec;
  for (const auto& [name, key] : caps) {
    const std::string& s = ti.stringOf(name);
    if (usable(s)) dec.seqs[s] = keyEvent(key);
  }
  const std::string& backTab = ti.stringOf("kcbt");
  if (usable(backTab)) dec.seqs[backTab] = keyEvent(KeyTab, ModShift);
  return dec;
}

DecodeResult KeyDecoder::decode(std::string_view bytes, bool final) const {
  InputDecoder input(*this);
  DecodeResult out;
  out.events = input.feed(bytes, final);
  out.rest = input.unfinished();
  return out;
}

Decoded KeyDecoder::one(std::string_view b) const {
  if (b[0] != kEsc) {
    if (incompleteUtf8(b)) return incomplete();
    return single(b);
  }
  if (b.size() == 1) return incomplete();

  const std::pair<const std::string, Event>* match = nullptr;
  bool prefixOfKnown = false;
  for (const auto& entry : seqs) {
    const std::string& seq = entry.first;
    if (b.starts_with(seq)) {
      if (!match || seq.size() > match->first.size()) match = &entry;
    } else if (b.size() < seq.size() && std::string_view(seq).starts_with(b)) {
      prefixOfKnown = true;
    }
  }
  if (match) return take(match->second, match->first.size());

  // Only the first ESC is used; the second may begin a sequence of its own.
  if (b[1] == kEsc) return take(keyEvent(KeyEscape), 1);
  if (b[1] == 'O') {
    if (b.size() < 3) return incomplete();
    size_t at = 2;
    Mod mod = 0;
    // A digit here is a modifier parameter: ESC O5A is Ctrl+Up and takes 4 bytes.
    if (b[2] >= '2' && b[2] <= '9') {
      if (b.size() < 4) return incomplete();
      mod = modifiers(b[2] - '0');
      at = 3;
    }
    Key k = finalKey(b[at]);
    if (k != KeyNone) return take(keyEvent(k, mod), at + 1);
  } else if (b[1] == '[') {
    return csiKey(b);
  }
  // An unknown SS3 final byte comes here too, and ESC O then reads as Alt+O, with the final byte
  // left over.
  if (prefixOfKnown) return incomplete();
  std::string_view after = b.substr(1);
  if (incompleteUtf8(after)) return incomplete();
  return withAlt(single(after));
}

// The bytes must not be empty. ESC [1 gives Alt+[ and uses 2 bytes, leaving the 1 as text for the
// next call.
Decoded partial(std::string_view b) {
  if (b.size() >= 2 && b[0] == kEsc && b[1] != kEsc) return withAlt(single(b.substr(1)));
  return single(b);
}

Decoded single(std::string_view b) {
  unsigned char c = byteAt(b, 0);
  switch (c) {
    case 0x00: return take(runeEvent(' ', ModCtrl), 1);
    case 0x08: case 0x7f: return take(keyEvent(KeyBackspace), 1);
    case 0x09: return take(keyEvent(KeyTab), 1);
    case 0x0d: return take(keyEvent(KeyEnter), 1);
    case 0x1b: return take(keyEvent(KeyEscape), 1);
  }
  if (c >= 0x1c && c <= 0x1f) return take(runeEvent(c + 0x40, ModCtrl), 1);
  if (c < 0x20) return take(runeEvent(c + 0x60, ModCtrl), 1);
  if (c < 0x80) return take(runeEvent(c), 1);
  if (auto r = decodeUtf8(b)) return take(runeEvent(r->first), r->second);
  return take(runeEvent(kReplacement), 1);
}

Decoded csiKey(std::string_view b) {
  if (b.size() >= 3 && b[2] == '[') {
    if (b.size() < 4) return incomplete();
    if (b[3] >= 'A' && b[3] <= 'E') return take(keyEvent(static_cast<Key>(KeyF1 + (b[3] - 'A'))), 4);
    return take(Event{}, 4);
  }
  size_t i = 2;
  while (i < b.size() && i < kMaxSequence && byteAt(b, i) >= 0x30 && byteAt(b, i) <= 0x3f) i++;
  while (i < b.size() && i < kMaxSequence && byteAt(b, i) >= 0x20 && byteAt(b, i) <= 0x2f) i++;
  // Tested before the end of the bytes: with exactly 256 bytes there both are true, and incomplete
  // would wait for more without bound.
  if (i == kMaxSequence) {
    Decoded d = take(Event{}, i);
    d.overlong = true;
    return d;
  }
  if (i == b.size()) return incomplete();
  unsigned char final = byteAt(b, i);
  // This byte cannot end a CSI sequence, so only ESC [ is taken, as Alt+[, and the rest is decoded
  // afresh.
  if (final < 0x40 || final > 0x7e) return take(runeEvent('[', ModAlt), 2);
  size_t used = i + 1;
  std::string_view params = b.substr(2, i - 2);

  if (final == 'M' && i == 2) {
    // An old-style mouse report: button, column and row follow as bytes.
    if (b.size() < used + 3) return incomplete();
    return take(Event{}, used + 3);
  }
  if (final == '~' && params == "200") {
    Decoded d = take(Event{}, used);
    d.pasteStart = true;
    return d;
  }

  if (params.starts_with('<') && (final == 'M' || final == 'm')) {
    return take(sgrMouse(params.substr(1), static_cast<char>(final)), used);
  }
  std::vector<std::string_view> fields = splitOn(params, ';');
  Mod mod = modifiers(fields.size() > 1 ? decimal(fields[1]).value_or(0) : 0);
  if (final == 'Z') return take(keyEvent(KeyTab, mod | ModShift), used);
  // finalKey reads M as Enter, which holds for SS3 only.
  if (final != 'M') {
    Key k = finalKey(static_cast<char>(final));
    if (k != KeyNone) return take(keyEvent(k, mod), used);
  }
  if (final == '~') {
    // splitOn gives at least one piece, so fields[0] exists even without parameters.
    Key k = tildeKey(decimal(fields[0]).value_or(0));
    if (k != KeyNone) return take(keyEvent(k, mod), used);
  }
  return take(Event{}, used);
}

Event sgrMouse(std::string_view params, char final) {
  constexpr long long kLimit = 0x100000;
  std::vector<std::string_view> fields = splitOn(params, ';');
  if (fields.size() != 3) return Event{};
  long long v[3];
  for (int i = 0; i < 3; i++) {
    std::optional<long long> n = decimal(fields[i]);
    if (!n || *n > kLimit) return Event{};
    v[i] = *n;
  }
  long long b = v[0], x = v[1], y = v[2];
  if (x < 1 || y < 1) return Event{};

  Event ev = keyEvent(KeyMouse);
  // Reports count from 1, events from 0: 0;3;2 with M is a press at x 2, y 1.
  ev.x = static_cast<int>(x - 1);
  ev.y = static_cast<int>(y - 1);
  if (b & 4) ev.mod |= ModShift;
  if (b & 8) ev.mod |= ModAlt;
  if (b & 16) ev.mod |= ModCtrl;
  if (b & 64) {
    // Button 64 is wheel up and 65 wheel down; 66, 67 and wheel releases are dropped.
    if (final != 'M' || (b & 2)) return Event{};
    ev.mouse = (b & 3) == 0 ? MouseWheelUp : MouseWheelDown;
    return ev;
  }
  // Only button 0 gives press, drag and release events.
  if ((b & 3) != 0) return Event{};
  if (final == 'm') ev.mouse = MouseRelease;
  else ev.mouse = (b & 32) ? MouseDrag : MousePress;
  return ev;
}

}  // namespace harbex::term
