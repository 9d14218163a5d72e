// The full-screen terminal both editors draw on: a drawing buffer the
// program writes cells into, a second buffer that mirrors what the terminal
// shows, and frames that send only what changed. Two threads read input
// (keys, mouse, pastes) and watch the size, feeding a queue of events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Harbex/term/decode.h"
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
  // (alternate screen, keypad, mouse, paste, a cleared screen), registers
  // the ones that undo them with the device and starts the input and size
  // threads. On a failed write the device is restored and the error
  // returned.
  static Result<std::shared_ptr<Screen>> create(std::shared_ptr<Tty> device, Terminfo description,
                                                ScreenSettings settings);
  // Closes the screen if the program did not.
  ~Screen() override;

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  screen::Caps caps() override { return settings_.caps; }
  // Stops both threads, writes the undo sequences and restores the device;
  // later calls return the first call's result.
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
  void copyToClipboard(std::string_view text) override;
  // Input is read ahead by a thread: a caller may poll as often as it likes
  // without losing keys.
  bool readAhead() const { return true; }

 private:
  Screen(std::shared_ptr<Tty> device, Terminfo description, ScreenSettings settings);

  std::string setUpBytes() const;
  std::string undoBytes(bool shapeSent) const;
  Status flushLocked();
  void afterContinue();
  void resizeTo(int cols, int rows);

  void readInput();
  void watchSize();
  // Waits for room in the queue; false once the screen is closing.
  bool deliver(screen::Event ev);
  void fail(Error err);
  bool stopping();
  Result<std::optional<screen::Event>> take(std::unique_lock<std::mutex>& lock);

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

  std::mutex queueMu_;  // guards the queue, the error and stop_
  std::condition_variable ready_;  // an event, an error or the stop
  std::condition_variable room_;   // room in the queue, or the stop
  std::deque<screen::Event> events_;
  std::optional<Error> error_;
  bool stop_ = false;

  std::thread input_, sizer_;
};

// Opens the full-screen terminal on this system's terminal device, with
// the settings for $TERM and $NO_COLOR. The host's screen factory.
Result<std::shared_ptr<screen::Terminal>> openScreen();

}  // namespace harbex::term
