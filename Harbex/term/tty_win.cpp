/*
 * Turns console input records into screen events and switches the console between the modes it was
 * found in and raw input. readKeys() hands key records to keys_ and mouse records to mice_; both
 * remember things from one record to the next, so records have to reach them in order. open()
 * notes the modes and code page before it changes them, for pause() and restore() to set again. A
 * new window size does not become an event: checkSize() compares it with the last one seen and
 * posts on resized_.
 */
#include "Harbex/term/tty_win.h"

namespace harbex::term {

using screen::Event;
using screen::Key;
using screen::Mod;

namespace {

constexpr std::uint16_t kVkShift = 16, kVkCtrl = 17, kVkAlt = 18, kVkCapsLock = 20;
constexpr std::uint16_t kVkLeftWin = 91, kVkRightWin = 92;

struct VirtualKey {
  std::uint16_t vk;
  Key key;
};

constexpr VirtualKey kVirtualKeys[] = {
    {38, screen::KeyUp},     {40, screen::KeyDown},     {37, screen::KeyLeft},
    {39, screen::KeyRight},  {36, screen::KeyHome},     {35, screen::KeyEnd},
    {33, screen::KeyPgUp},   {34, screen::KeyPgDn},     {45, screen::KeyInsert},
    {46, screen::KeyDelete}, {112, screen::KeyF1},      {113, screen::KeyF2},
    {114, screen::KeyF3},    {115, screen::KeyF4},      {116, screen::KeyF5},
    {117, screen::KeyF6},    {118, screen::KeyF7},      {119, screen::KeyF8},
    {120, screen::KeyF9},    {121, screen::KeyF10},     {122, screen::KeyF11},
    {123, screen::KeyF12},   {8, screen::KeyBackspace}, {9, screen::KeyTab},
    {13, screen::KeyEnter},  {27, screen::KeyEscape},
};

// A letter's virtual-key code is its ASCII capital, so lowerLetter() makes 'c' from 67.
bool isLetterKey(std::uint16_t vk) { return vk >= 'A' && vk <= 'Z'; }
char32_t lowerLetter(std::uint16_t vk) { return static_cast<char32_t>(vk - 'A' + 'a'); }

// AltGr shows up as right Alt with left Ctrl. When it produced a printable character, as AltGr+Q
// gives '@' on a German keyboard, Ctrl and Alt are left out, or the character would look like a
// shortcut. Without such a character (ch below 0x20) they count as pressed.
Mod modsOf(std::uint32_t state, char16_t ch) {
  bool altGr = (state & kRightAlt) && (state & kLeftCtrl);
  bool control = !altGr || ch < 0x20;
  Mod m = 0;
  if (state & kShiftPressed) m |= screen::ModShift;
  if ((state & (kRightCtrl | kLeftCtrl)) && control) m |= screen::ModCtrl;
  if ((state & (kRightAlt | kLeftAlt)) && control) m |= screen::ModAlt;
  return m;
}

Event mouseEvent(screen::MouseKind kind, const ConsoleMouseRecord& r) {
  Event ev = screen::keyEvent(screen::KeyMouse);
  ev.mouse = kind;
  ev.x = r.x;
  ev.y = r.y;
  if (r.state & kShiftPressed) ev.mod |= screen::ModShift;
  if (r.state & (kRightCtrl | kLeftCtrl)) ev.mod |= screen::ModCtrl;
  if (r.state & (kRightAlt | kLeftAlt)) ev.mod |= screen::ModAlt;
  return ev;
}

}  // namespace

Key keyOfVirtualKey(std::uint16_t vk) {
  for (const auto& row : kVirtualKeys) {
    if (row.vk == vk) return row.key;
  }
  return screen::KeyNone;
}

// One record gives at most one event. altAlone_ is true from pressing Alt until another key comes,
// so that its release can be told as a tap; high_ keeps the first half of a surrogate pair for the
// next record.
std::optional<Event> ConsoleKeys::onKey(const ConsoleKeyRecord& r) {
  const std::uint16_t v = r.virtualKey;
  const char16_t c = r.ch;
  if (v == kVkAlt) {
    if (r.down) {
      // With Ctrl held, which includes AltGr, no tap begins. The "or" keeps a tap alive over the
      // repeated records of a held key.
      altAlone_ = altAlone_ || !(r.state & (kRightCtrl | kLeftCtrl));
      return std::nullopt;
    }
    if (!altAlone_) return std::nullopt;
    altAlone_ = false;
    return screen::keyEvent(screen::KeyAltTap);
  }
  if (!r.down) return std::nullopt;
  if (v == kVkShift || v == kVkCtrl) {
    altAlone_ = false;
    return std::nullopt;
  }
  // These return before altAlone_ is cleared, so they don't spoil an Alt tap.
  if (v == kVkCapsLock || v == kVkLeftWin || v == kVkRightWin) return std::nullopt;
  altAlone_ = false;

  Mod mods = modsOf(r.state, c);
  // Has to come before the character is looked at: Enter carries character 13, which would end up
  // as Ctrl+M below.
  if (Key k = keyOfVirtualKey(v); k != screen::KeyNone) return screen::keyEvent(k, mods);
  if (c >= 0xdc00 && c <= 0xdfff) {
    char32_t rune = 0xfffd;
    // For example 0xd83d and 0xde00 give 0x10000 + 0xf400 + 0x200 = U+1F600. A second half without
    // a first one becomes U+FFFD.
    if (high_) rune = 0x10000 + ((static_cast<char32_t>(high_) - 0xd800) << 10) + (c - 0xdc00);
    high_ = 0;
    return screen::runeEvent(rune);
  }
  if (c >= 0xd800 && c <= 0xdbff) {
    high_ = c;
    return std::nullopt;
  }
  // Reached by keys outside the table that produce this character, such as Ctrl+[; Ctrl is already
  // expressed by the character.
  if (c == 27) return screen::keyEvent(screen::KeyEscape, mods & ~screen::ModCtrl);
  if (c >= 0x20) {
    char32_t rune = c;
    if (mods & (screen::ModCtrl | screen::ModAlt)) {
      // Shortcuts are told without Shift and with a lower-case letter: Alt+Shift+A arrives as 'a'
      // with Alt.
      mods &= ~screen::ModShift;
      if (isLetterKey(v)) rune = lowerLetter(v);
    } else {
      mods = 0;  // Shift is in the character already
    }
    return screen::runeEvent(rune, mods);
  }
  if (c >= 1) {
    // Ctrl+C has character 3 and key 67 and gives 'c'; for a key that is no letter, character 28
    // gives 28 + 64 = 92, the backslash.
    char32_t rune = isLetterKey(v) ? lowerLetter(v) : static_cast<char32_t>(c + 0x40);
    return screen::runeEvent(rune, mods | screen::ModCtrl);
  }
  // No character at all, as with Ctrl and a digit: the key code has to do.
  if (isLetterKey(v)) return screen::runeEvent(lowerLetter(v), mods);
  if (v >= '0' && v <= '9') return screen::runeEvent(v, mods);
  return std::nullopt;
}

std::optional<Event> ConsoleMice::onMouse(const ConsoleMouseRecord& r) {
  if (r.flags & 4) {
    // The upper half of buttons is a signed distance: 0xff88 is -120, a turn down.
    auto delta = static_cast<std::int16_t>(r.buttons >> 16);
    return mouseEvent(delta > 0 ? screen::MouseWheelUp : screen::MouseWheelDown, r);
  }
  if (r.flags >= 4) return std::nullopt;
  // Records carry the button's state, not its changes, so press and release are found by comparing
  // with the record before.
  bool before = left_;
  left_ = (r.buttons & 1) != 0;
  if (!(r.flags & 1)) {
    if (left_ && !before) return mouseEvent(screen::MousePress, r);
    if (!left_ && before) return mouseEvent(screen::MouseRelease, r);
    return std::nullopt;
  }
  if (left_ && before) return mouseEvent(screen::MouseDrag, r);
  return std::nullopt;
}

Result<std::shared_ptr<WinTty>> WinTty::open(std::shared_ptr<Console> console, bool screenMode) {
  std::shared_ptr<WinTty> t(new WinTty(std::move(console)));
  Console& c = *t->console_;
  auto in = c.inputMode();
  if (!in) return makeError("standard input is not a console, and there is none");
  auto out = c.outputMode();
  if (!out) return makeError("standard output is not a console, and there is none");
  t->inMode_ = *in;
  t->outMode_ = *out;
  // Processed input, line input, echo and quick-edit off: Ctrl+C arrives as
  // a key, and the mouse is not taken for selecting.
  std::uint32_t rawIn = kWindowInput | kExtendedFlags | (screenMode ? std::uint32_t{kMouseInput} : 0u);
  if (auto st = c.setInputMode(rawIn); !st) return st.error();
  std::uint32_t rawOut = t->outMode_ | kProcessedOutput | kVirtualTerminalProcessing | kNoAutoReturn;
  if (!c.setOutputMode(rawOut)) {
    (void)c.setInputMode(t->inMode_);
    return makeError("this console has no VT mode: the editors need Windows 10 or later");
  }
  // 0 means that the code page could not be read; pause() and restore() then leave it alone.
  t->outCP_ = c.outputCodePage().valueOr(0);
  (void)c.setOutputCodePage(kUtf8CodePage);
  auto size = t->size().valueOr({0, 0});
  t->lastCols_ = size.first;
  t->lastRows_ = size.second;
  t->rawIn_ = rawIn;
  t->rawOut_ = rawOut;
  return t;
}

Result<size_t> WinTty::readTimeout(char*, size_t, std::chrono::milliseconds) {
  return makeError("the Windows console reads keys, not bytes");
}

Result<std::vector<Event>> WinTty::readKeys(std::chrono::milliseconds timeout) {
  auto ready = console_->waitForInput(timeout);
  if (!ready) return ready.error();
  std::vector<Event> events;
  if (!*ready) {
    // Also notices a new window size that no record announced.
    checkSize();
    return events;
  }
  auto records = console_->readInput(16);
  if (!records) return records.error();
  for (const auto& r : *records) {
    switch (r.type) {
      case ConsoleRecord::Key: key(r.key, events); break;
      case ConsoleRecord::Mouse: mouse(r.mouse, events); break;
      case ConsoleRecord::BufferSize: checkSize(); break;
      default: break;
    }
  }
  return events;
}

void WinTty::key(const ConsoleKeyRecord& r, std::vector<Event>& out) {
  auto ev = keys_.onKey(r);
  if (!ev) return;
  // A repeat count of 0 still makes one event.
  for (int i = 0; i < std::max<int>(1, r.repeat); ++i) out.push_back(*ev);
}

void WinTty::mouse(ConsoleMouseRecord r, std::vector<Event>& out) {
  if (auto w = console_->window()) {
    // From buffer to window coordinates: row 120 in a window whose top is row 100 becomes 20.
    r.x -= w->left;
    r.y -= w->top;
  }
  if (auto ev = mice_.onMouse(r)) out.push_back(*ev);
}

void WinTty::checkSize() {
  auto now = size();
  if (!now || (now->first == lastCols_ && now->second == lastRows_)) return;
  lastCols_ = now->first;
  lastRows_ = now->second;
  resized_.post();
}

Result<std::pair<int, int>> WinTty::size() {
  auto w = console_->window();
  if (!w) return w.error();
  // Both edges belong to the window, so 0 to 119 makes 120 columns.
  return std::pair{w->right - w->left + 1, w->bottom - w->top + 1};
}

Status WinTty::restore() {
  if (outCP_ != 0) (void)console_->setOutputCodePage(outCP_);
  // Both modes are set even if the first fails; the input mode's error is the one returned.
  auto in = console_->setInputMode(inMode_);
  auto out = console_->setOutputMode(outMode_);
  return in ? out : in;
}

Status WinTty::pause() {
  (void)console_->setInputMode(inMode_);
  if (outCP_ != 0) (void)console_->setOutputCodePage(outCP_);
  return console_->setOutputMode(outMode_);
}

Status WinTty::resume() {
  (void)console_->setInputMode(rawIn_);
  (void)console_->setOutputCodePage(kUtf8CodePage);
  return console_->setOutputMode(rawOut_);
}

}  // namespace harbex::term
