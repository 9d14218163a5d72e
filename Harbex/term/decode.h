// Turns the bytes a terminal sends (escape sequences of VT100/xterm
// terminals, UTF-8 text, control characters) into input events.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Harbex/term/terminfo.h"

namespace harbex::term {

using screen::Event;

// One event decoded from the front of some bytes, or the news that the
// bytes are the start of a sequence that has not fully arrived.
struct Decoded {
  Event event;  // key KeyNone: the bytes meant nothing
  size_t used = 0;
  bool incomplete = false;
  // The bytes (ESC [200~) begin a bracketed paste; its text follows, up to
  // ESC [201~.
  bool pasteStart = false;
  // A control sequence ran past kMaxSequence bytes: they are dropped, and
  // so is the rest of the sequence when it comes.
  bool overlong = false;
};

// The longest control sequence the decoder waits for.
constexpr size_t kMaxSequence = 256;

struct DecodeResult {
  std::vector<Event> events;
  std::string rest;  // the start of an incomplete sequence
};

struct KeyDecoder {
  // Known sequences from the terminal description.
  std::unordered_map<std::string, Event> seqs;

  // Decodes as much of the bytes as possible. With final set the bytes will
  // never be continued, so an incomplete sequence is decoded as what it is
  // so far (a lone Escape, Alt plus a character...) and the rest is empty,
  // unless a paste has not ended. A stream read piece by piece goes through
  // an InputDecoder instead (input.h), which keeps that state between reads.
  DecodeResult decode(std::string_view bytes, bool final) const;

  Decoded one(std::string_view bytes) const;
};

// The decoder for the key sequences of a terminal description.
KeyDecoder newKeyDecoder(const Terminfo& ti);

// Bytes of a sequence that will never be completed.
Decoded partial(std::string_view bytes);
// The first character of the bytes: a control character, ASCII or UTF-8.
Decoded single(std::string_view bytes);
// A CSI sequence; the bytes start with ESC "[". An old-style mouse report
// (ESC [M and three bytes) is swallowed whole.
Decoded csiKey(std::string_view bytes);
// An SGR mouse report: the parameters after "<" and the final byte.
Event sgrMouse(std::string_view params, char final);

// The modifiers of an xterm modifier parameter.
screen::Mod modifiers(long long m);

}  // namespace harbex::term
