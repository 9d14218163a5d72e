// The host's command interpreter, through which the editor runs shell
// commands and filters.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Harbex/io.h"
#include "Harbex/result.h"

namespace brask {

// The Ctrl-C presses made while one shell command runs. The editor raises
// it; the host stops the command on the first press and kills it on a
// second. Closed when the command is over: later presses count no more.
class InterruptSignal {
 public:
  void raise();
  void close();
  int count() const;
  // Waits until more than `seen` presses were made; the count, or nothing
  // once the signal is closed.
  std::optional<int> waitPast(int seen);

 private:
  mutable std::mutex mu_;
  std::condition_variable cond_;
  int count_ = 0;
  bool closed_ = false;
};

struct ShellIO {
  std::shared_ptr<harbex::Reader> in;
  std::shared_ptr<harbex::Writer> out;
  // Standard error; absent: it goes to out.
  std::shared_ptr<harbex::Writer> err;
  // Ctrl-C presses; may be absent.
  std::shared_ptr<InterruptSignal> interrupt;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs an interactive shell on io until the user leaves it.
  virtual harbex::Status interactive(ShellIO& io) = 0;
  // Runs one command line; a failure (a non-zero exit code) is an error.
  virtual harbex::Status run(const std::string& command, ShellIO& io) = 0;
};

}  // namespace brask
