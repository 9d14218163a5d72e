/*
 * Counts interrupts under a mutex, so that a thread can sleep until a new one comes or the signal
 * is closed.
 */
#include "Brask/shell.h"

namespace brask {

void InterruptSignal::raise() {
  std::lock_guard lock(mu_);
  if (closed_) return;
  ++count_;
  cond_.notify_all();
}

void InterruptSignal::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  cond_.notify_all();
}

int InterruptSignal::count() const {
  std::lock_guard lock(mu_);
  return count_;
}

std::optional<int> InterruptSignal::waitPast(int seen) {
  std::unique_lock lock(mu_);
  cond_.wait(lock, [&] { return closed_ || count_ > seen; });
  // The count is tested first, so presses counted before closing are still reported.
  if (count_ > seen) return count_;
  return std::nullopt;
}

}  // namespace brask
