/*
 * Checks the decoding of console records and the mode switching of the terminal device without a
 * real console. The key and mouse tests feed records straight into a decoder and compare the
 * events that come out. The device tests open a WinTty on a FakeConsole, queue input batches or
 * change the fake's fields, then look at the returned events and at the log of set calls. That log
 * is compared in order, so a change in the sequence of console calls fails a test even when the
 * final state is the same.
 */
#include "Harbex/term/tty_win.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

namespace {

using namespace harbex::term;
using harbex::makeError;
using harbex::Result;
using harbex::Status;
using harbex::screen::Event;
using harbex::screen::keyEvent;
using harbex::screen::runeEvent;
namespace screen = harbex::screen;

// A console that logs the calls that change it and fails the ones named in
// failing.
class FakeConsole : public Console {
 public:
  // The modes and code page below are what pause and restore must bring back. 0x1f7 is 503 in the
  // log, and 0x3 already has the processed-output bit, so opening only adds 4 and 8 to reach 15.
  std::uint32_t inMode = 0x1f7, outMode = 0x3;
  std::uint32_t codePage = 437;
  ConsoleWindow win{0, 0, 79, 24};
  std::deque<std::vector<ConsoleRecord>> input;  // one batch per read
  // Getters are named by method, such as "inputMode" or "window"; setters by their log word: "in",
  // "out" or "cp". Reading a mode and setting it can therefore fail independently.
  std::set<std::string> failing;
  std::vector<std::string> log;
  std::string written;

  Result<std::uint32_t> inputMode() override {
    if (failing.count("inputMode")) return makeError("not a console");
    return inMode;
  }
  Status setInputMode(std::uint32_t m) override { return set("in", m, inMode); }
  Result<std::uint32_t> outputMode() override {
    if (failing.count("outputMode")) return makeError("not a console");
    return outMode;
  }
  Status setOutputMode(std::uint32_t m) override { return set("out", m, outMode); }
  Result<std::uint32_t> outputCodePage() override {
    if (failing.count("outputCodePage")) return makeError("no code page");
    return codePage;
  }
  Status setOutputCodePage(std::uint32_t cp) override { return set("cp", cp, codePage); }
  Result<ConsoleWindow> window() override {
    if (failing.count("window")) return makeError("no buffer info");
    return win;
  }
  Result<size_t> write(std::string_view data) override {
    written.append(data);
    return data.size();
  }
  // Ignores the time-out, so no test sleeps: an empty queue counts at once as a wait that ran out.
  Result<bool> waitForInput(std::chrono::milliseconds) override { return !input.empty(); }
  // Hands over a whole batch whatever the maximum asked for. The queue must not be empty, since
  // front() on an empty deque is undefined; a caller has to see waitForInput return true first.
  Result<std::vector<ConsoleRecord>> readInput(size_t) override {
    auto batch = std::move(input.front());
    input.pop_front();
    return batch;
  }

 private:
  // Logs before it checks for failure, so a refused call still shows up in the log while the field
  // keeps its old value. OpenFailures relies on this when it expects "in 152" from a console that
  // refused it.
  Status set(const std::string& what, std::uint32_t value, std::uint32_t& field) {
    log.push_back(what + " " + std::to_string(value));
    if (failing.count(what)) return makeError(what + " refused");
    field = value;
    return {};
  }
};

ConsoleKeyRecord keyDown(std::uint16_t vk, char16_t ch, std::uint32_t state = 0) {
  ConsoleKeyRecord r;
  r.virtualKey = vk;
  r.ch = ch;
  r.state = state;
  return r;
}

ConsoleKeyRecord keyUp(std::uint16_t vk, std::uint32_t state = 0) {
  ConsoleKeyRecord r = keyDown(vk, 0, state);
  r.down = false;
  return r;
}

// Passes all the records through one decoder, because an Alt tap or a surrogate pair only shows
// across several of them. Records that give no event leave no trace in the result.
std::vector<Event> run(ConsoleKeys& keys, const std::vector<ConsoleKeyRecord>& records) {
  std::vector<Event> out;
  for (const auto& r : records) {
    if (auto ev = keys.onKey(r)) out.push_back(*ev);
  }
  return out;
}

// Windows virtual-key codes, which do not tell left from right; the state bits do that.
constexpr std::uint16_t kAlt = 18, kCtrl = 17, kShift = 16;

TEST(ConsoleKeys, Sequences) {
  struct Case {
    const char* name;
    std::vector<ConsoleKeyRecord> records;
    std::vector<Event> want;
  };
  const Event altTap = keyEvent(screen::KeyAltTap);
  // Control characters map back to their keys: 0x1d + 0x40 is 0x5d, the "]". The emoji pair joins
  // as 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. AltGr arrives as left Ctrl with right Alt, so
  // those two bits must not become modifiers when the record carries a character such as "@".
  const Case cases[] = {
      {"alt alone", {keyDown(kAlt, 0, kLeftAlt), keyUp(kAlt)}, {altTap}},
      {"alt held and repeating is still one tap",
       {keyDown(kAlt, 0, kLeftAlt), keyDown(kAlt, 0, kLeftAlt), keyUp(kAlt)},
       {altTap}},
      {"alt+f",
       {keyDown(kAlt, 0, kLeftAlt), keyDown('F', 'f', kLeftAlt), keyUp('F', kLeftAlt), keyUp(kAlt)},
       {runeEvent('f', screen::ModAlt)}},
      {"ctrl before alt", {keyDown(kCtrl, 0, kLeftCtrl), keyDown(kAlt, 0, kLeftCtrl | kLeftAlt),
                           keyUp(kAlt, kLeftCtrl)}, {}},
      {"shift after alt spoils the tap",
       {keyDown(kAlt, 0, kLeftAlt), keyDown(kShift, 0, kLeftAlt | kShiftPressed), keyUp(kAlt)}, {}},
      {"caps lock and windows keys leave the tap alone",
       {keyDown(kAlt, 0, kLeftAlt), keyDown(20, 0, kLeftAlt), keyDown(91, 0, kLeftAlt), keyUp(kAlt)},
       {altTap}},
      {"altgr character has no modifiers",
       {keyDown(kCtrl, 0, kLeftCtrl | kRightAlt), keyDown(kAlt, 0, kLeftCtrl | kRightAlt),
        keyDown('Q', u'@', kLeftCtrl | kRightAlt), keyUp(kAlt)},
       {runeEvent('@')}},
      {"ctrl+a", {keyDown('A', 1, kLeftCtrl)}, {runeEvent('a', screen::ModCtrl)}},
      {"ctrl+shift+a", {keyDown('A', 1, kLeftCtrl | kShiftPressed)},
       {runeEvent('a', screen::ModCtrl | screen::ModShift)}},
      {"shift+a", {keyDown('A', 'A', kShiftPressed)}, {runeEvent('A')}},
      {"ctrl+alt+shift+a drops shift", {keyDown('A', 'A', kRightCtrl | kLeftAlt | kShiftPressed)},
       {runeEvent('a', screen::ModCtrl | screen::ModAlt)}},
      {"ctrl+] from its control character", {keyDown(221, 0x1d, kLeftCtrl)},
       {runeEvent(']', screen::ModCtrl)}},
      {"ctrl+[ is escape without ctrl", {keyDown(219, 27, kLeftCtrl)}, {keyEvent(screen::KeyEscape)}},
      {"ctrl+2 without a character", {keyDown('2', 0, kLeftCtrl)}, {runeEvent('2', screen::ModCtrl)}},
      {"a key with nothing to give", {keyDown(0xad, 0)}, {}},
      {"emoji as a surrogate pair", {keyDown(0, 0xd83d), keyDown(0, 0xde00)}, {runeEvent(0x1f600)}},
      {"lone low surrogate", {keyDown(0, 0xde00)}, {runeEvent(0xfffd)}},
      {"key ups give nothing", {keyUp('A'), keyUp(38)}, {}},
      {"shift+up", {keyDown(38, 0, kShiftPressed)}, {keyEvent(screen::KeyUp, screen::ModShift)}},
      {"ctrl+alt+delete", {keyDown(46, 0, kLeftCtrl | kLeftAlt)},
       {keyEvent(screen::KeyDelete, screen::ModCtrl | screen::ModAlt)}},
      {"enter has its character too", {keyDown(13, '\r')}, {keyEvent(screen::KeyEnter)}},
  };
  for (const auto& c : cases) {
    // A new decoder for each case, so that a pending high surrogate or a half-done Alt tap cannot
    // leak into the next one.
    ConsoleKeys keys;
    EXPECT_EQ(run(keys, c.records), c.want) << c.name;
  }
}

TEST(ConsoleKeys, VirtualKeyTable) {
  const std::pair<std::uint16_t, screen::Key> rows[] = {
      {38, screen::KeyUp},     {40, screen::KeyDown},  {37, screen::KeyLeft},
      {39, screen::KeyRight},  {36, screen::KeyHome},  {35, screen::KeyEnd},
      {33, screen::KeyPgUp},   {34, screen::KeyPgDn},  {45, screen::KeyInsert},
      {46, screen::KeyDelete}, {112, screen::KeyF1},   {123, screen::KeyF12},
      {8, screen::KeyBackspace}, {9, screen::KeyTab},  {13, screen::KeyEnter},
      {27, screen::KeyEscape},
  };
  for (auto [vk, key] : rows) EXPECT_EQ(keyOfVirtualKey(vk), key) << vk;
  // Needs the codes 112 to 123 and the keys KeyF1 to KeyF12 to be consecutive on both sides; a key
  // inserted between them in the enum would break this.
  for (int f = 0; f < 12; ++f) {
    EXPECT_EQ(keyOfVirtualKey(static_cast<std::uint16_t>(112 + f)), screen::KeyF1 + f);
  }
  // Codes outside the table, among them 65, the letter A, which is decoded from its character, and
  // 124, the first one past F12.
  for (std::uint16_t vk : {0, 16, 65, 124, 144}) EXPECT_EQ(keyOfVirtualKey(vk), screen::KeyNone) << vk;
}

// Takes the flags before the state, the reverse of the struct's order, so that most calls can
// leave the state out.
ConsoleMouseRecord mouseAt(int x, int y, std::uint32_t buttons, std::uint32_t flags,
                           std::uint32_t state = 0) {
  return ConsoleMouseRecord{x, y, buttons, state, flags};
}

Event mouseEvent(screen::MouseKind kind, int x, int y, screen::Mod mod = 0) {
  Event ev = keyEvent(screen::KeyMouse, mod);
  ev.mouse = kind;
  ev.x = x;
  ev.y = y;
  return ev;
}

TEST(ConsoleMice, Sequences) {
  struct Case {
    const char* name;
    std::vector<ConsoleMouseRecord> records;
    std::vector<Event> want;
  };
  // The wheel delta sits in the high 16 bits as a signed number: 0xff88 is 65416, or -120 when
  // signed, hence wheel down. A release carries no button bit and is known only from the left
  // button having been down in an earlier record.
  const Case cases[] = {
      {"press, drag, release",
       {mouseAt(1, 2, 1, 0), mouseAt(3, 2, 1, 1), mouseAt(4, 2, 0, 0)},
       {mouseEvent(screen::MousePress, 1, 2), mouseEvent(screen::MouseDrag, 3, 2),
        mouseEvent(screen::MouseRelease, 4, 2)}},
      {"moving without a button", {mouseAt(1, 1, 0, 1)}, {}},
      {"right button", {mouseAt(1, 1, 2, 0), mouseAt(1, 1, 0, 0)}, {}},
      {"double click is a press", {mouseAt(5, 5, 1, 2)}, {mouseEvent(screen::MousePress, 5, 5)}},
      {"wheel forward", {mouseAt(0, 0, 120u << 16, 4)}, {mouseEvent(screen::MouseWheelUp, 0, 0)}},
      {"wheel back", {mouseAt(0, 0, 0xff88u << 16, 4)}, {mouseEvent(screen::MouseWheelDown, 0, 0)}},
      {"horizontal wheel", {mouseAt(0, 0, 120u << 16, 8)}, {}},
      {"modifiers", {mouseAt(2, 3, 1, 0, kShiftPressed | kRightCtrl | kLeftAlt)},
       {mouseEvent(screen::MousePress, 2, 3, screen::ModShift | screen::ModCtrl | screen::ModAlt)}},
  };
  for (const auto& c : cases) {
    ConsoleMice mice;
    std::vector<Event> got;
    for (const auto& r : c.records) {
      if (auto ev = mice.onMouse(r)) got.push_back(*ev);
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

ConsoleRecord keyRecord(ConsoleKeyRecord k) {
  ConsoleRecord r;
  r.type = ConsoleRecord::Key;
  r.key = k;
  return r;
}

ConsoleRecord mouseRecord(ConsoleMouseRecord m) {
  ConsoleRecord r;
  r.type = ConsoleRecord::Mouse;
  r.mouse = m;
  return r;
}

// The record carries no size of its own; the device has to ask the console for its window.
ConsoleRecord sizeRecord() {
  ConsoleRecord r;
  r.type = ConsoleRecord::BufferSize;
  return r;
}

// Uses EXPECT because the ASSERT macros return without a value and so work only in void functions.
// A failed open is recorded and gives null.
std::shared_ptr<WinTty> opened(const std::shared_ptr<FakeConsole>& c, bool screenMode = true) {
  auto t = WinTty::open(c, screenMode);
  EXPECT_TRUE(t.ok()) << (t.ok() ? "" : t.error().message);
  return t.ok() ? *t : nullptr;
}

TEST(WinTty, OpenSetsModesAndCodePage) {
  auto c = std::make_shared<FakeConsole>();
  auto t = opened(c);
  // 152 is 0x80 + 0x10 + 0x8: extended flags, mouse input and window input. Without screen mode
  // the mouse bit is missing, which makes the 136 further down.
  EXPECT_EQ(c->log, (std::vector<std::string>{"in 152", "out 15", "cp 65001"}));
  auto size = t->size();
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(*size, (std::pair{80, 25}));

  auto keys = std::make_shared<FakeConsole>();
  ASSERT_TRUE(opened(keys, false));
  EXPECT_EQ(keys->log.front(), "in 136");
}

TEST(WinTty, OpenFailures) {
  struct Case {
    const char* fail;
    std::string message;
    std::vector<std::string> log;
  };
  // Both modes are read before either is set, so a failed read leaves an empty log. A refused
  // output mode comes after the input mode has changed, hence the third entry, 503.
  const Case cases[] = {
      {"inputMode", "standard input is not a console, and there is none", {}},
      {"outputMode", "standard output is not a console, and there is none", {}},
      {"in", "in refused", {"in 152"}},
      // No VT mode: the input mode goes back to what it was.
      {"out", "this console has no VT mode: the editors need Windows 10 or later",
       {"in 152", "out 15", "in 503"}},
  };
  for (const auto& c : cases) {
    auto con = std::make_shared<FakeConsole>();
    con->failing.insert(c.fail);
    auto t = WinTty::open(con, true);
    ASSERT_FALSE(t.ok()) << c.fail;
    EXPECT_EQ(t.error().message, c.message) << c.fail;
    EXPECT_EQ(con->log, c.log) << c.fail;
  }
}

TEST(WinTty, PauseResumeRestore) {
  auto c = std::make_shared<FakeConsole>();
  auto t = opened(c);
  // Drops the entries made by opening, so that only the three calls below are compared.
  c->log.clear();
  EXPECT_TRUE(t->pause().ok());
  EXPECT_TRUE(t->resume().ok());
  EXPECT_TRUE(t->restore().ok());
  EXPECT_EQ(c->log, (std::vector<std::string>{"in 503", "cp 437", "out 3",    // pause
                                              "in 152", "cp 65001", "out 15",  // resume
                                              "cp 437", "in 503", "out 3"}));  // restore
}

// With the code page unreadable at opening there is nothing to go back to, so neither pause nor
// restore may log a "cp" entry. Opening itself must still succeed.
TEST(WinTty, UnknownCodePageIsLeftAlone) {
  auto c = std::make_shared<FakeConsole>();
  c->failing.insert("outputCodePage");
  auto t = opened(c);
  c->log.clear();
  EXPECT_TRUE(t->pause().ok());
  EXPECT_TRUE(t->restore().ok());
  EXPECT_EQ(c->log, (std::vector<std::string>{"in 503", "out 3", "in 503", "out 3"}));
}

TEST(WinTty, RestoreReportsTheInputModeErrorFirst) {
  auto c = std::make_shared<FakeConsole>();
  auto t = opened(c);
  c->failing = {"in", "out"};
  auto st = t->restore();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "in refused");
  c->failing = {"out"};
  EXPECT_EQ(t->pause().error().message, "out refused");
  EXPECT_EQ(t->resume().error().message, "out refused");
}

TEST(WinTty, ReadKeysRepeatsAndShiftsMouseIntoTheWindow) {
  auto c = std::make_shared<FakeConsole>();
  auto t = opened(c);
  // The window keeps its 80 by 25 size and only moves. The click at (12, 105) becomes (12 - 10,
  // 105 - 100) = (2, 5).
  c->win = ConsoleWindow{10, 100, 89, 124};  // scrolled down and right
  ConsoleKeyRecord x = keyDown('X', 'x');
  x.repeat = 3;
  ConsoleRecord focus;
  focus.type = ConsoleRecord::Focus;
  c->input.push_back({keyRecord(x), focus, mouseRecord(mouseAt(12, 105, 1, 0))});
  auto events = t->readKeys(std::chrono::milliseconds(10));
  ASSERT_TRUE(events.ok());
  EXPECT_EQ(*events, (std::vector<Event>{runeEvent('x'), runeEvent('x'), runeEvent('x'),
                                         mouseEvent(screen::MousePress, 2, 5)}));

  // Without the window's position the coordinates stay as they came.
  c->failing.insert("window");
  // Gives a release only because the device remembers the press from the previous read.
  c->input.push_back({mouseRecord(mouseAt(12, 105, 0, 0))});
  events = t->readKeys(std::chrono::milliseconds(10));
  ASSERT_TRUE(events.ok());
  EXPECT_EQ(*events, (std::vector<Event>{mouseEvent(screen::MouseRelease, 12, 105)}));
}

TEST(WinTty, ResizeTokens) {
  auto c = std::make_shared<FakeConsole>();
  auto t = opened(c);
  // A size record with no change posts nothing.
  c->input.push_back({sizeRecord()});
  // The window is still 80 by 25, so the size seen at opening must already count as the last one.
  ASSERT_TRUE(t->readKeys(std::chrono::milliseconds(0)).ok());
  EXPECT_FALSE(t->resized().tryTake());
  // Two changes before the token is taken leave one token.
  c->win.right = 99;
  c->input.push_back({sizeRecord()});
  ASSERT_TRUE(t->readKeys(std::chrono::milliseconds(0)).ok());
  c->win.bottom = 39;
  // The queue is empty here, so the new height can be noticed only on the time-out path.
  ASSERT_TRUE(t->readKeys(std::chrono::milliseconds(0)).ok());  // a time-out looks too
  EXPECT_TRUE(t->resized().tryTake());
  EXPECT_FALSE(t->resized().tryTake());
  EXPECT_EQ(*t->size(), (std::pair{100, 40}));
  // A size that cannot be read is ignored.
  c->failing.insert("window");
  ASSERT_TRUE(t->readKeys(std::chrono::milliseconds(0)).ok());
  EXPECT_FALSE(t->resized().tryTake());
}

// Byte reads must fail with a message, while writes pass through to the console unchanged.
TEST(WinTty, RefusesByteReads) {
  auto c = std::make_shared<FakeConsole>();
  auto t = opened(c);
  char buf[4];
  auto r = t->readTimeout(buf, sizeof buf, std::chrono::milliseconds(0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "the Windows console reads keys, not bytes");
  EXPECT_TRUE(t->write("\x1b[H").ok());
  EXPECT_EQ(c->written, "\x1b[H");
}

}  // namespace
