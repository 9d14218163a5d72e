/*
 * Passes a wake-up between threads through one flag under a mutex; posts made before a take merge
 * into one, and taking clears it.
 */
#include "Harbex/term/tty.h"

namespace harbex::term {

void SignalQueue::post() {
  {
    std::lock_guard lock(mu_);
    token_ = true;
  }
  cv_.notify_one();
}

bool SignalQueue::tryTake() {
  std::lock_guard lock(mu_);
  return std::exchange(token_, false);
}

bool SignalQueue::waitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, timeout, [this] { return token_; });
  return std::exchange(token_, false);
}

}  // namespace harbex::term
