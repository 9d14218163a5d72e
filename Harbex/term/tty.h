// Terminal devices: the low-level interfaces the key terminal and the
// full-screen terminal work on, and the function that opens this system's
// device.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Harbex/result.h"
#include "Harbex/screen/screen.h"
#include "Harbex/term/terminfo.h"

namespace harbex::term {

// A queue with room for one token. Posting never blocks; a token posted
// while one is waiting is dropped (the reader looks at the state anyway).
class SignalQueue {
 public:
  void post();
  bool tryTake();
  // Waits up to the time-out; true when a token was taken.
  bool waitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool token_ = false;
};

// A byte-stream terminal device.
class Tty {
 public:
  virtual ~Tty() = default;
  // Reads what has arrived, waiting up to the time-out; 0 on time-out, or
  // sooner when a token came to resized() or continued(), or wake() was
  // called.
  virtual Result<size_t> readTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) = 0;
  // Makes a read waiting on another thread (or the next read) return at
  // once, so that its caller looks at its state again. A device that cannot
  // (canWake() false) is read in short slices instead.
  virtual void wake() {}
  virtual bool canWake() const { return false; }
  // Receives a token when the size changed.
  virtual SignalQueue& resized() = 0;
  // Puts the device back as it was found.
  virtual Status restore() = 0;
  // Columns and rows.
  virtual Result<std::pair<int, int>> size() = 0;
  virtual Result<size_t> write(std::string_view data) = 0;

  // Full-screen use. The bytes that put the terminal's output modes back
  // (style, cursor, keypad, mouse, paste, alternate screen): a device that
  // can writes them before it restores its input mode when a fatal signal
  // ends the program. Empty: none.
  virtual void setUndoBytes(std::string_view bytes) {}
  // Receives a token when the program goes on after it was stopped; the
  // device has put its raw mode back by then. Null where programs do not
  // stop.
  virtual SignalQueue* continued() { return nullptr; }
};

// A device that delivers decoded events; it is never asked for bytes.
class KeyTty {
 public:
  virtual ~KeyTty() = default;
  // No events on time-out, or sooner when a token came to resized().
  virtual Result<std::vector<screen::Event>> readKeys(std::chrono::milliseconds timeout) = 0;
};

// A device that can give the terminal back to other programs for a while.
class Pauser {
 public:
  virtual ~Pauser() = default;
  virtual Status pause() = 0;
  virtual Status resume() = 0;
};

// Opens this system's terminal device in raw mode. screenMode asks for what
// the full-screen terminal needs rather than the prompt's line mode: mouse
// input where the device has a mode for it, and on POSIX systems SIGHUP and
// SIGTERM end the input (as end of file) instead of the program, which
// ends when the device is restored.
Result<std::shared_ptr<Tty>> openTty(bool screenMode);

struct KeysDevice {
  std::shared_ptr<Tty> device;
  Terminfo description;
};

// The device for the prompt's key terminal, with its description.
Result<KeysDevice> openKeysTty();

}  // namespace harbex::term
