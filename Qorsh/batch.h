// Batch files: the running context of one batch file or CALL :label, and the
// SETLOCAL frames.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Qorsh/shell.h"

namespace qorsh {

// Where the labels of a batch file are: folded label word to the indexes of
// its label lines, ascending. Built once per loaded file.
struct LabelIndex;

// A batch file started without CALL while another one ran: it takes the
// running context's place once the current line has unwound.
struct BatchSuccessor {
  std::string name;
  std::vector<std::string> args;
  std::optional<std::string> argText;
};

struct BatchFile {
  std::string name;  // the file name as it was called
  // The file's full path, taken when it was loaded: what the %~ forms of
  // %0 describe, in a label reached by CALL too, wherever CD went since.
  std::string path;
  std::shared_ptr<const std::vector<std::string>> lines;  // shared by CALL :label
  size_t pos = 0;                 // next line to read
  std::vector<std::string> args;  // args[0]: name as called, or ":label"
  // The arguments as they were written, blanks, commas and equals signs
  // kept (%*); none (a context made by hand): args from position 1 joined
  // with blanks.
  std::optional<std::string> argText;
  size_t shift = 0;               // added to parameter numbers 1..9
  std::shared_ptr<BatchFile> parent;
  int locals = 0;  // SETLOCAL frames pushed and not yet ended
  bool done = false;
  int64_t code = 0;
  bool jumped = false;  // a GOTO happened while the current line ran
  std::shared_ptr<const LabelIndex> labels;  // shared like lines
  std::optional<BatchSuccessor> successor;

  // The arguments as written (%*), which SHIFT does not change.
  std::string allArgs() const;
};

struct LocalFrame {
  std::unordered_map<std::string, EnvVar> vars;
  bool delayed = false;
  std::string cwd;
  std::shared_ptr<BatchFile> batch;
};

}  // namespace qorsh
