// Runs the built qorsh program and captures what it does.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
  bool timedOut = false;
};

struct Options {
  std::string input;                     // standard input
  std::string inputFile;                 // standard input is this file instead
  std::vector<int> closed;               // standard streams (0, 1, 2) the program starts without
  std::string dir;                       // working directory; empty: inherit
  std::vector<std::string> env;          // extra NAME=value entries
  std::string interruptAfter;            // once the output holds this, Ctrl+C (SIGINT) once
  bool keepInputOpen = false;            // standard input stays open (a pipe nobody writes to)
  int timeoutSeconds = 30;
};

Outcome runQorsh(const std::vector<std::string>& args, const Options& opts = {});

// A scratch directory removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file under the directory; returns its full path.
  std::string write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  // The directory as the shell shows it with C: mapped to "/".
  std::string shellPath() const;

 private:
  std::string path_;
};

// Writes text as t.bat in dir and runs it there.
Outcome runBatchFile(const TempDir& dir, const std::string& text, Options opts = {});

// Runs a bash command line in dir (as run.sh), expecting it to succeed
// without a word on standard error; what it writes on standard output.
std::string bash(const TempDir& dir, const std::string& line);

}  // namespace e2e
