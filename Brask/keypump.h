// The editor's input events, and the key pump: while a shell command runs,
// a thread reads the screen's input so that Ctrl-C is seen even when the
// command reads nothing. Keys typed meanwhile are queued: the console takes
// those the command reads, and the editor gets the rest afterwards, in
// order, before it reads the screen itself again.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Brask/shell.h"
#include "Harbex/result.h"
#include "Harbex/screen/screen.h"

namespace brask {

using harbex::screen::Code;

// The code a paste is given; its text travels beside it.
constexpr Code kPasteCode = harbex::screen::keyCode(harbex::screen::KeyPaste);

// One unit of input: a key (or a paste, with its text), a resize, or a
// mouse event.
struct ScreenEvent {
  Code key = 0;
  bool resize = false;
  std::optional<harbex::screen::Event> mouse;
  std::string pasted;
};

// The units of one screen event: one per key code (Alt and a key gives
// two), or one resize, mouse or paste unit.
void appendEvents(std::deque<ScreenEvent>& out, harbex::screen::Event ev);

class KeyPump {
 public:
  explicit KeyPump(harbex::screen::Screen* screen) : screen_(screen) {}
  ~KeyPump() { shutdown(); }
  KeyPump(const KeyPump&) = delete;
  KeyPump& operator=(const KeyPump&) = delete;

  // A command starts: from now on the thread reads the screen, and Ctrl-C
  // raises the signal returned (a new one per command).
  std::shared_ptr<InterruptSignal> start();
  // The command is over: Ctrl-C no longer interrupts, the presses that did
  // are dropped, and the thread ends once nobody waits for it (the screen
  // is woken for that).
  void finish();

  // The editor's next unit: the queued ones first, waiting for the thread
  // while it runs; nothing once it has ended and the queue is empty (the
  // editor then reads the screen itself). An input error stays in the
  // queue: every later call gets it again.
  std::optional<harbex::Result<ScreenEvent>> next();
  // The next key or paste for the command while it runs; nothing after
  // finish, or when input ended.
  std::optional<ScreenEvent> commandKey();
  // Nothing queued and no thread reading: the editor may read the screen
  // itself.
  bool idle() {
    std::lock_guard lock(mu_);
    return !running_ && queue_.empty();
  }
  // Ends the reading thread for good (the screen is about to go), whoever
  // still holds the pump.
  void shutdown();

 private:
  struct Unit {
    ScreenEvent ev;
    std::optional<harbex::Error> err;  // the end of input
    bool interrupting = false;         // a Ctrl-C that interrupted the command
  };
  void read();
  bool endedWithError() const { return !queue_.empty() && queue_.back().err; }

  harbex::screen::Screen* screen_;
  std::mutex mu_;
  std::condition_variable cond_;
  std::deque<Unit> queue_;
  bool running_ = false;
  bool stop_ = true;  // end once nobody waits
  bool done_ = true;  // the command is over
  int wanting_ = 0;
  std::shared_ptr<InterruptSignal> interrupt_;
  std::thread thread_;
};

}  // namespace brask
