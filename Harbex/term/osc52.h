// The system clipboard through the terminal: the OSC 52 sequence, which
// terminals that accept it turn into a copy (over ssh and inside tmux as
// well), and which terminals are known to accept it.
#pragma once

#include <string>
#include <string_view>

namespace harbex::term {

// Whether programs may set the clipboard with OSC 52 on this terminal.
// setting is QORSH_OSC52: "on" or "off" decides; otherwise the terminal
// type (TERM) or the terminal program (TERM_PROGRAM) must be one known to
// take it. Inside tmux or screen nothing is known (tmux takes it only with
// its set-clipboard option on).
bool acceptsOsc52(const char* term, const char* termProgram, const char* setting);

// The sequence that puts text on the clipboard: ESC ] 52 ; c ; the text in
// base64, BEL. A text over 1 MiB is cut at a character boundary first.
std::string osc52(std::string_view text);

}  // namespace harbex::term
