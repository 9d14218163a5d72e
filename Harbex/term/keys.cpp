/*
 * Turns device input into a queue of key codes that readKey hands out one at a time. When the
 * queue is empty, fill does one read: an event device delivers events directly, and other devices
 * deliver bytes that input_ decodes. Both paths meet in enqueue, which puts codes in queue_ and
 * paste texts in pastes_, for takePaste to fetch after a paste code.
 */
#include "Harbex/term/keys.h"

namespace harbex::term {

using namespace std::chrono_literals;

namespace {
// How long the rest of an escape sequence may take to arrive, and how long
// one idle read waits.
constexpr auto kSequenceWait = 25ms;
constexpr auto kIdleWait = 1000ms;
}  // namespace

// Both casts borrow from t_, which is declared before them and keeps the object alive; each is
// null if the device lacks that interface.
Keys::Keys(std::shared_ptr<Tty> device, const Terminfo& description)
    : t_(std::move(device)),
      events_(dynamic_cast<KeyTty*>(t_.get())),
      pauser_(dynamic_cast<Pauser*>(t_.get())),
      dec_(newKeyDecoder(description)) {}

Keys::~Keys() {
  if (!closed_) (void)close();
}

Status Keys::pause() { return pauser_ ? pauser_->pause() : Status(); }

Status Keys::resume() { return pauser_ ? pauser_->resume() : Status(); }

Result<screen::Code> Keys::readKey() {
  // Loops because a read may time out and complete no key. Queued codes come before the closed_
  // check, so they still go out after close.
  while (queue_.empty()) {
    if (closed_) return makeError("the terminal is closed");
    if (Status s = fill(); !s) return s.error();
  }
  screen::Code c = queue_.front();
  queue_.pop_front();
  return c;
}

// One read from the device; whatever it completes goes to the queue.
Status Keys::fill() {
  if (events_) {
    Result<std::vector<screen::Event>> evs = events_->readKeys(kIdleWait);
    if (!evs) return evs.error();
    for (const screen::Event& ev : *evs) enqueue(ev);
    return {};
  }
  // A lone Escape byte makes waiting() true, so the next read lasts 25 ms; if it returns 0 bytes,
  // feed runs as final and yields the Escape key.
  Result<size_t> n = t_->readTimeout(buf_.data(), buf_.size(), input_.waiting() ? kSequenceWait : kIdleWait);
  if (!n) return n.error();
  for (const screen::Event& ev : input_.feed(std::string_view(buf_.data(), *n), *n == 0)) enqueue(ev);
  return {};
}

void Keys::enqueue(const screen::Event& ev) {
  if (ev.key == screen::KeyPaste) {
    // A reader that takes no pastes leaves them: only the newest few wait.
    constexpr size_t kPastesKept = 8;
    if (pastes_.size() == kPastesKept) pastes_.pop_front();
    pastes_.push_back(ev.text);
    queue_.push_back(screen::keyCode(screen::KeyPaste));
    return;
  }
  if (ev.key == screen::KeyTab && ev.mod == screen::ModShift) {
    queue_.push_back(kCodeBackTab);
    return;
  }
  for (screen::Code c : screen::codesOf(ev)) queue_.push_back(c);
}

std::pair<int, int> Keys::size() {
  Result<std::pair<int, int>> size = t_->size();
  if (!size || size->first <= 0 || size->second <= 0) return {80, 24};
  return *size;
}

Result<size_t> Keys::write(std::string_view data) { return t_->write(data); }

std::string Keys::takePaste() {
  if (pastes_.empty()) return {};
  std::string text = std::move(pastes_.front());
  pastes_.pop_front();
  return text;
}

Status Keys::close() {
  // Set before restore, so the destructor does not try again even when restore fails.
  closed_ = true;
  return t_->restore();
}

Result<std::shared_ptr<Keys>> openKeys() {
  Result<KeysDevice> dev = openKeysTty();
  if (!dev) return dev.error();
  return std::make_shared<Keys>(dev->device, dev->description);
}

}  // namespace harbex::term
