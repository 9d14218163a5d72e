// The host's command interpreter, through which the editor runs shell
// commands and filters.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Harbex/io.h"
#include "Harbex/result.h"

namespace brask {

struct ShellIO {
  std::shared_ptr<harbex::Reader> in;
  std::shared_ptr<harbex::Writer> out;
  // Raised once when the user presses Ctrl-C; may be absent.
  std::shared_ptr<std::atomic<bool>> interrupt;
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
