// The terminal device on POSIX systems: a terminal (normally the controlling
// one, /dev/tty) switched to raw input while the program reads keys from it.
#pragma once

#ifndef _WIN32

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "Harbex/term/tty.h"

namespace harbex::term {

constexpr size_t kMaxUndoBytes = 256;

// Raw input: no echo, no line editing, no signal keys (Ctrl+C arrives as a
// key), no flow control; output processing stays as it was, so "\r\n" and
// "\n" keep working. Fatal signals write the undo bytes and put the
// terminal back before the process dies; size changes (SIGWINCH) reach
// Resized; after SIGCONT raw input is set again and continued() gets a token.
class PosixTty : public Tty, public Pauser {
 public:
  // Opens the terminal device at path and switches it to raw input. With
  // screenMode, SIGHUP and SIGTERM make reads fail with an end-of-input
  // error instead of ending the program; the signal takes effect when the
  // last such device is restored, so a full-screen program can save its
  // work and give the terminal back first.
  static Result<std::shared_ptr<PosixTty>> open(const std::string& path, bool screenMode = false);
  ~PosixTty() override;

  PosixTty(const PosixTty&) = delete;
  PosixTty& operator=(const PosixTty&) = delete;

  // Also notices size changes: a read posts on Resized when one came in,
  // and returns.
  Result<size_t> readTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) override;
  // Through the pipe the signal handlers write to.
  void wake() override;
  bool canWake() const override { return true; }
  SignalQueue& resized() override { return resized_; }
  // Puts back the mode found at opening; later calls return the first result.
  Status restore() override;
  Result<std::pair<int, int>> size() override;
  // Writes everything, across short writes and interruptions.
  Result<size_t> write(std::string_view data) override;
  // At most kMaxUndoBytes are kept.
  void setUndoBytes(std::string_view bytes) override;
  SignalQueue* continued() override { return &continued_; }

  // The mode found at opening, while other programs use the terminal.
  Status pause() override;
  // Raw input again.
  Status resume() override;

 private:
  PosixTty() = default;
  // Whether anything but the end of input came.
  bool drainWakeups();
  std::optional<Error> endedBySignal() const;

  int fd_ = -1;
  int wakeRead_ = -1;  // readable after SIGWINCH
  int wakeWrite_ = -1;
  int slot_ = -1;      // entry in the table the signal handlers use
  termios saved_{};
  termios raw_{};
  SignalQueue resized_;
  SignalQueue continued_;
  bool screenMode_ = false;
  std::optional<Status> restored_;
};

}  // namespace harbex::term

#endif  // _WIN32
