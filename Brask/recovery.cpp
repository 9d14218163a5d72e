/*
 * Passes texts to a worker thread through a single slot, pending_, so a newer offer replaces one
 * not yet taken. mu_ guards the slot and the flags, and cond_ works both ways: it wakes the worker
 * for a job and wakes flush and remove when a write ends.
 */
#include "Brask/recovery.h"

#include "Brask/fileformat.h"

namespace brask {

// A job still pending is dropped, because loop returns on stop_ before taking it; call flush first
// to keep it. A write already running is finished before join returns.
RecoveryKeeper::~RecoveryKeeper() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cond_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RecoveryKeeper::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
}

void RecoveryKeeper::offer(const std::string& name, LineTree lines, bool dos) {
  {
    std::lock_guard lock(mu_);
    pending_ = Job{name, std::move(lines), dos};
    start();
  }
  cond_.notify_all();
}

void RecoveryKeeper::flush() {
  std::unique_lock lock(mu_);
  if (!pending_ && !writing_) return;
  now_ = true;
  cond_.notify_all();
  cond_.wait(lock, [&] { return !pending_ && !writing_; });
  now_ = false;
}

harbex::Status RecoveryKeeper::remove(const std::string& name) {
  std::unique_lock lock(mu_);
  pending_.reset();
  // Waits so that a running write cannot put the copy back after its removal.
  cond_.wait(lock, [&] { return !writing_; });
  return store_.removeRecovery(name);
}

std::optional<harbex::Error> RecoveryKeeper::takeError() {
  std::lock_guard lock(mu_);
  auto e = std::move(error_);
  error_.reset();
  return e;
}

void RecoveryKeeper::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cond_.wait(lock, [&] { return stop_ || pending_; });
    if (stop_) return;
    if (lastWrite_ && !now_) {
      auto due = *lastWrite_ + std::chrono::seconds(1);
      cond_.wait_until(lock, due, [&] { return stop_ || now_ || !pending_; });
      if (stop_) return;
      if (!pending_ || (!now_ && Clock::now() < due)) continue;
    }
    Job job = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    // Saving runs unlocked so offer does not block; writing_ tells the others.
    lock.unlock();
    harbex::Status s = store_.saveRecovery(job.name, [&](harbex::Writer& w) -> harbex::Status {
      auto n = writeLines(w, job.lines, 0, job.lines.size(), job.dos);
      if (!n) return n.error();
      return {};
    });
    job = Job{};
    lock.lock();
    writing_ = false;
    lastWrite_ = Clock::now();
    if (!s) error_ = s.error();
    cond_.notify_all();
  }
}

}  // namespace brask
