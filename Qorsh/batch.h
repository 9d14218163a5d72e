// Batch files: the running context of one batch file or CALL :label, and the
// SETLOCAL frames.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Qorsh/shell.h"

namespace qorsh {

struct BatchFile {
  std::string name;  // the file name as it was called
  std::shared_ptr<const std::vector<std::string>> lines;  // shared by CALL :label
  size_t pos = 0;                 // next line to read
  std::vector<std::string> args;  // args[0]: name as called, or ":label"
  size_t shift = 0;               // added to parameter numbers 1..9
  std::shared_ptr<BatchFile> parent;
  int locals = 0;  // SETLOCAL frames pushed and not yet ended
  bool done = false;
  int64_t code = 0;
  bool jumped = false;  // a GOTO happened while the current line ran

  // Arguments from position 1 on, joined with single blanks (%*).
  std::string allArgs() const;
};

struct LocalFrame {
  std::unordered_map<std::string, EnvVar> vars;
  bool delayed = false;
  std::string cwd;
  std::shared_ptr<BatchFile> batch;
};

}  // namespace qorsh
