// The terminal device on the Windows console: input records decoded into
// events (keys with AltGr, a lone Alt tap and surrogate pairs; the left
// mouse button and the wheel), the visible window's size, and the console
// modes and output code page switched on opening and back. The console
// calls go through the small Console interface, so that all of this runs
// against a fake console in tests on any system.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Harbex/result.h"
#include "Harbex/screen/screen.h"
#include "Harbex/term/tty.h"

namespace harbex::term {

// A key input record.
struct ConsoleKeyRecord {
  bool down = true;
  std::uint16_t repeat = 1;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t ch = 0;  // UTF-16 unit, 0 for none
  std::uint32_t state = 0;  // control-key state
};

// A mouse input record; the position is in screen-buffer coordinates.
struct ConsoleMouseRecord {
  int x = 0;
  int y = 0;
  std::uint32_t buttons = 0;  // bit 0: left; high 16 bits: signed wheel delta
  std::uint32_t state = 0;
  std::uint32_t flags = 0;  // 1 moved, 2 double click, 4 wheel, 8 horizontal wheel
};

// One console input record; only the member for its type is meaningful.
struct ConsoleRecord {
  enum Type : std::uint16_t { Key = 1, Mouse = 2, BufferSize = 4, Menu = 8, Focus = 16 };
  std::uint16_t type = Key;
  ConsoleKeyRecord key;
  ConsoleMouseRecord mouse;
};

// Control-key state bits.
enum : std::uint32_t {
  kRightAlt = 0x1,
  kLeftAlt = 0x2,
  kRightCtrl = 0x4,
  kLeftCtrl = 0x8,
  kShiftPressed = 0x10,
};

// Console modes.
enum : std::uint32_t {
  kWindowInput = 0x8,
  kMouseInput = 0x10,
  kExtendedFlags = 0x80,
  kProcessedOutput = 0x1,
  kVirtualTerminalProcessing = 0x4,
  kNoAutoReturn = 0x8,
  kUtf8CodePage = 65001,
};

// The visible window inside the screen buffer (inclusive edges).
struct ConsoleWindow {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The console calls the device makes, on one input and one output handle.
class Console {
 public:
  virtual ~Console() = default;
  virtual Result<std::uint32_t> inputMode() = 0;
  virtual Status setInputMode(std::uint32_t mode) = 0;
  virtual Result<std::uint32_t> outputMode() = 0;
  virtual Status setOutputMode(std::uint32_t mode) = 0;
  virtual Result<std::uint32_t> outputCodePage() = 0;
  virtual Status setOutputCodePage(std::uint32_t cp) = 0;
  virtual Result<ConsoleWindow> window() = 0;
  virtual Result<size_t> write(std::string_view data) = 0;
  // Waits for input up to the time-out; false when none came.
  virtual Result<bool> waitForInput(std::chrono::milliseconds timeout) = 0;
  // Reads up to max records (at least one; blocks until there is one).
  virtual Result<std::vector<ConsoleRecord>> readInput(size_t max) = 0;
};

// Key records to events.
class ConsoleKeys {
 public:
  std::optional<screen::Event> onKey(const ConsoleKeyRecord& r);

 private:
  char16_t high_ = 0;      // a pending high surrogate
  bool altAlone_ = false;  // Alt is down and nothing else happened since
};

// Mouse records (already shifted into the window) to events.
class ConsoleMice {
 public:
  std::optional<screen::Event> onMouse(const ConsoleMouseRecord& r);

 private:
  bool left_ = false;  // the left button was down at the last record
};

// The key for a virtual-key code of the fixed table, or KeyNone.
screen::Key keyOfVirtualKey(std::uint16_t vk);

class WinTty : public Tty, public KeyTty, public Pauser {
 public:
  // Takes the console into raw, VT-capable mode: screenMode adds mouse
  // input. Fails with a message when either side is no console or the
  // console has no VT mode (the input mode is then put back).
  static Result<std::shared_ptr<WinTty>> open(std::shared_ptr<Console> console, bool screenMode);

  // The console delivers keys, not bytes.
  Result<size_t> readTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) override;
  Result<std::vector<screen::Event>> readKeys(std::chrono::milliseconds timeout) override;
  SignalQueue& resized() override { return resized_; }
  // The code page and both modes found at opening.
  Status restore() override;
  // The visible window, not the buffer.
  Result<std::pair<int, int>> size() override;
  Result<size_t> write(std::string_view data) override { return console_->write(data); }

  Status pause() override;
  Status resume() override;

 private:
  explicit WinTty(std::shared_ptr<Console> console) : console_(std::move(console)) {}
  void checkSize();
  void key(const ConsoleKeyRecord& r, std::vector<screen::Event>& out);
  void mouse(ConsoleMouseRecord r, std::vector<screen::Event>& out);

  std::shared_ptr<Console> console_;
  std::uint32_t inMode_ = 0, outMode_ = 0;
  std::uint32_t rawIn_ = 0, rawOut_ = 0;
  std::uint32_t outCP_ = 0;  // 0: not known
  SignalQueue resized_;
  int lastCols_ = 0, lastRows_ = 0;
  ConsoleKeys keys_;
  ConsoleMice mice_;
};

}  // namespace harbex::term
