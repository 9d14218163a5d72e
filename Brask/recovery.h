// Keeps recovery copies of unwritten changes on a thread of its own, so that
// a copy held back by the once-a-second limit is still written when the user
// stops typing, and a large buffer is encoded without stalling the keys.
// Copies are made from snapshots of the text, which are never changed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Brask/files.h"
#include "Brask/linetree.h"

namespace brask {

class RecoveryKeeper {
 public:
  explicit RecoveryKeeper(RecoveryStore& store) : store_(store) {}
  ~RecoveryKeeper();
  RecoveryKeeper(const RecoveryKeeper&) = delete;
  RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

  // Hands over a text to keep for `name`. It is written at once when the
  // last copy is at least a second old, otherwise a second after that one.
  void offer(const std::string& name, LineTree lines, bool dos);
  // Writes what is pending now and waits until it is written.
  void flush();
  // Forgets what is pending and removes this session's copy of `name`.
  harbex::Status remove(const std::string& name);
  // The error of the last write that failed, once.
  std::optional<harbex::Error> takeError();

 private:
  struct Job {
    std::string name;
    LineTree lines;
    bool dos = false;
  };
  using Clock = std::chrono::steady_clock;
  void loop();
  void start();

  RecoveryStore& store_;
  std::mutex mu_;
  std::condition_variable cond_;
  std::optional<Job> pending_;
  bool writing_ = false;
  bool now_ = false;  // write the pending job without waiting
  bool stop_ = false;
  std::optional<Clock::time_point> lastWrite_;
  std::optional<harbex::Error> error_;
  std::thread thread_;
};

}  // namespace brask
