// The full-screen terminal both editors draw on: a drawing buffer the
// program writes cells into, a second buffer that mirrors what the terminal
// shows, and frames that send only what changed. Input (keys, mouse,
// pastes, size changes) is read by whoever polls for an event, in one wait
// on the terminal and its signals: an idle screen costs no wake-ups.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Harbex/term/decode.h"
#include "Harbex/term/input.h"
#include "Harbex/term/paint.h"
#include "Harbex/term/terminfo.h"
#include "Harbex/term/tty.h"

namespace harbex::term {

// How a screen uses its terminal.
struct ScreenSettings {
  screen::Caps caps{16, false, false};
  bool shapes = true;  // send cursor shapes (block, underline)
  bool mouse = false;  // ask for mouse reports: press, drag, release, wheel
  bool paste = false;  // ask for bracketed pastes, delivered as KeyPaste
  // Switch to the alternate screen and back. Without one (the Linux
  // console) the screen is cleared when it closes.
  bool alternateScreen = true;

  bool operator==(const ScreenSettings&) const = default;
};

// The settings for a terminal type (the TERM variable; null when it is not
// set) and the presence of NO_COLOR. A dumb terminal, or none named, is
// refused: it cannot show a full screen.
Result<ScreenSettings> screenSettingsFor(const char* term, bool noColor);

class Screen : public screen::Terminal {
 public:
  // Takes over the device: writes the sequences that set the terminal up
  // (alternate screen, keypad, mouse, paste, a cleared screen) and registers
  // the ones that undo them with the device. On a failed write the device
  // is restored and the error returned.
  static Result<std::shared_ptr<Screen>> create(std::shared_ptr<Tty> device, Terminfo description,
                                                ScreenSettings settings);
  // Closes the screen if the program did not.
  ~Screen() override;

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  screen::Caps caps() override { return settings_.caps; }
  // Ends a poll waiting on another thread, writes the undo sequences and
  // restores the device; later calls return the first call's result.
  Status close() override;
  // One write with everything that changed since the last frame; "the screen
  // is closed" after Close.
  Status flush() override;
  Result<screen::Event> pollEvent() override;
  Result<std::optional<screen::Event>> pollEventFor(std::chrono::milliseconds timeout) override;
  void setCell(int col, int row, const screen::Cell& cell) override;
  void showCursor(int col, int row, screen::Cursor shape) override;
  std::pair<int, int> size() override;
  // The next Flush clears the terminal and sends everything again, modes
  // and style included.
  void sync() override;
  void wake() override;
  void copyToClipboard(std::string_view text) override;
  // Input read and not yet taken stays queued between polls: a caller may
  // poll as often as it likes without losing keys.
  bool readAhead() const { return true; }

 private:
  Screen(std::shared_ptr<Tty> device, Terminfo description, ScreenSettings settings);

  std::string setUpBytes() const;
  std::string undoBytes(bool shapeSent) const;
  Status flushLocked();
  void afterContinue();
  void resizeTo(int cols, int rows);

  using Clock = std::chrono::steady_clock;
  // The next event, waiting until the deadline (none: for ever); nothing
  // when it passed.
  Result<std::optional<screen::Event>> wait(std::optional<Clock::time_point> deadline);
  // One read from the device, its events queued.
  void readOnce(Clock::time_point until);
  // A size change or a continue the device signalled, handled.
  void takeSignals();
  Result<std::optional<screen::Event>> take();

  const Terminfo ti_;
  const std::shared_ptr<Tty> tty_;
  KeyTty* const keyDevice_;  // tty_ as an event device, if it is one
  const KeyDecoder dec_;
  const ScreenSettings settings_;

  std::mutex mu_;  // guards everything down to closed_
  Painter painter_;
  int cols_ = 0, rows_ = 0;
  std::vector<screen::Cell> front_, back_;
  std::vector<unsigned char> changedRows_;  // rows SetCell changed since the last frame
  CursorWish cursor_;
  bool full_ = true;
  std::string clipboardOut_;  // OSC 52 bytes for the next frame
  bool shapeRegistered_ = false;
  bool closed_ = false;

  std::once_flag closing_;
  Status closeResult_;

  std::mutex inputMu_;  // held by the one caller reading the device; guards down to error_
  InputDecoder input_;
  Clock::time_point lastBytes_{};  // when the decoder's held bytes came
  std::deque<screen::Event> events_;
  std::optional<Error> error_;

  std::atomic<bool> stop_{false};   // closing: every poll gives the end of input
  std::atomic<bool> woken_{false};  // the next poll returns at once
};

// Opens the full-screen terminal on this system's terminal device, with
// the settings for $TERM and $NO_COLOR. The host's screen factory.
Result<std::shared_ptr<screen::Terminal>> openScreen();

}  // namespace harbex::term
