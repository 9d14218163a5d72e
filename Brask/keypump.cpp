#include "Brask/keypump.h"

#include <chrono>

namespace brask {

namespace scr = harbex::screen;

namespace {

// How long the thread waits for input before it looks whether it should
// end, on a screen that cannot be woken; the others are woken when it
// should.
constexpr std::chrono::milliseconds kPumpWait{1000};

}  // namespace

void appendEvents(std::deque<ScreenEvent>& out, scr::Event ev) {
  if (ev.resize) {
    out.push_back(ScreenEvent{0, true, std::nullopt, {}});
  } else if (ev.key == scr::KeyMouse) {
    out.push_back(ScreenEvent{0, false, ev, {}});
  } else if (ev.key == scr::KeyPaste) {
    out.push_back(ScreenEvent{kPasteCode, false, std::nullopt, std::move(ev.text)});
  } else {
    for (Code c : scr::codesOf(ev)) out.push_back(ScreenEvent{c, false, std::nullopt, {}});
  }
}

void KeyPump::shutdown() {
  bool reading;
  {
    std::lock_guard lock(mu_);
    stop_ = done_ = true;
    if (interrupt_) interrupt_->close();
    cond_.notify_all();
    reading = running_;
  }
  // Only a reading thread needs the screen (which may be gone otherwise).
  if (reading) screen_->wake();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<InterruptSignal> KeyPump::start() {
  std::unique_lock lock(mu_);
  stop_ = done_ = false;
  interrupt_ = std::make_shared<InterruptSignal>();
  if (!running_ && !endedWithError()) {
    // A thread that ended has nothing left to do but return.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this] { read(); });
  }
  cond_.notify_all();
  return interrupt_;
}

void KeyPump::finish() {
  bool reading;
  {
    std::lock_guard lock(mu_);
    stop_ = done_ = true;
    if (interrupt_) interrupt_->close();
    std::erase_if(queue_, [](const Unit& u) { return u.interrupting; });
    cond_.notify_all();
    reading = running_;
  }
  if (reading) screen_->wake();
}

void KeyPump::read() {
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stop_ && wanting_ == 0) {
        running_ = false;
        cond_.notify_all();
        return;
      }
    }
    auto ev = screen_->pollEventFor(kPumpWait);
    std::lock_guard lock(mu_);
    if (!ev) {
      // The terminal is gone: nobody can stop the command any more, so it
      // is stopped now (interrupted, and killed if that is not enough).
      if (!done_) {
        interrupt_->raise();
        interrupt_->raise();
      }
      queue_.push_back(Unit{{}, ev.error(), false});
      running_ = false;
      cond_.notify_all();
      return;
    }
    if (!*ev) continue;
    std::deque<ScreenEvent> units;
    appendEvents(units, std::move(**ev));
    for (ScreenEvent& u : units) {
      bool interrupting = !done_ && !u.resize && !u.mouse && u.key == scr::ctrlCode('c');
      if (interrupting) interrupt_->raise();
      queue_.push_back(Unit{std::move(u), std::nullopt, interrupting});
    }
    cond_.notify_all();
  }
}

std::optional<harbex::Result<ScreenEvent>> KeyPump::next() {
  std::unique_lock lock(mu_);
  while (queue_.empty()) {
    if (!running_) return std::nullopt;
    ++wanting_;
    cond_.notify_all();
    cond_.wait(lock);
    --wanting_;
  }
  // Nobody waits for the thread any more: it may end now rather than read
  // on until the next key.
  if (stop_ && running_ && wanting_ == 0) screen_->wake();
  if (queue_.front().err) return harbex::Result<ScreenEvent>(*queue_.front().err);
  ScreenEvent ev = std::move(queue_.front().ev);
  queue_.pop_front();
  return harbex::Result<ScreenEvent>(std::move(ev));
}

std::optional<ScreenEvent> KeyPump::commandKey() {
  std::unique_lock lock(mu_);
  for (;;) {
    if (done_) return std::nullopt;
    while (!queue_.empty()) {
      if (queue_.front().err) return std::nullopt;
      Unit u = std::move(queue_.front());
      queue_.pop_front();
      if (!u.ev.resize && !u.ev.mouse) return std::move(u.ev);
    }
    if (!running_) return std::nullopt;
    ++wanting_;
    cond_.wait(lock);
    --wanting_;
  }
}

}  // namespace brask
