// The state of one command interpreter: host, drive map, current directory,
// variables, switches, ERRORLEVEL, numbered streams, batch context and exit
// state. Sub-shells (pipeline stages, CMD, FOR /F) are copies of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/io.h"
#include "Harbex/term/terminals.h"
#include "Qorsh/drives.h"
#include "Qorsh/parse.h"

namespace qorsh {

// The interpreter's version text (the build's version number, set again at
// start-up); VER and the banner print it.
extern std::string Version;

struct EnvVar {
  std::string name;  // the spelling of the last assignment
  std::string value;
};

// One numbered stream; several numbers may share one (after 2>&1).
struct FDesc {
  std::shared_ptr<harbex::Reader> r;
  std::shared_ptr<harbex::Writer> w;
};

// A writer whose every write lands whole, from any thread.
class LockedWriter : public harbex::Writer {
 public:
  explicit LockedWriter(std::shared_ptr<harbex::Writer> w) : w_(std::move(w)) {}
  harbex::Result<size_t> write(std::string_view data) override;
  int osHandle() const override { return w_->osHandle(); }
  bool isTerminal() const override { return w_->isTerminal(); }
  const std::shared_ptr<harbex::Writer>& inner() const { return w_; }

 private:
  std::mutex mu_;
  std::shared_ptr<harbex::Writer> w_;
};

// How a shell ends, and what the program ends with.
struct ExitState {
  // EXIT without /B ran, or nobody reads stream 1 any more: nothing more
  // runs, and the shell ends with code.
  bool exited = false;
  int64_t code = 0;
  // The result of the last command that gives one (a built-in that changed
  // the ERRORLEVEL to non-zero, a program, a GOTO or batch call that failed,
  // EXIT /B).
  int64_t lastResult = 0;
  // The exit code of the last program, CMD or EXIT, as the variables
  // =ExitCode and =ExitCodeAscii show it.
  int64_t exitCode = 0;
  // Whether the shell ends with lastResult rather than the ERRORLEVEL: set
  // for a batch file named on the program's command line, cleared again
  // when EXIT /B leaves it.
  bool endsWithLastResult = false;

  // The status the shell ends with.
  int64_t status(int64_t errorLevel) const {
    if (exited) return code;
    return endsWithLastResult ? lastResult : errorLevel;
  }
};

// The ERRORLEVEL, and whether the command that ran last failed, which is
// what "&&" and "||" test. A command fails when it stores a value other than
// 0 (even the one that was there) or reports an error on stream 2; one that
// leaves the ERRORLEVEL alone and reports nothing succeeds, whatever the
// value still is.
class ErrorLevel {
 public:
  ErrorLevel() = default;
  ErrorLevel& operator=(int64_t value) {
    value_ = value;
    failed_ = value != 0;
    return *this;
  }
  operator int64_t() const { return value_; }
  bool failed() const { return failed_; }
  void setFailed(bool failed) { failed_ = failed; }

 private:
  int64_t value_ = 0;
  bool failed_ = false;
};

// What the search for programs works out from PATH: its directories in
// search order with the host path of each that follows from PATH, the
// current directory and the drives alone, and PATH in host form for the
// programs started. Kept while those three stay as they were.
struct PathMemo {
  struct Dir {
    std::string dir;                  // as PATH gives it; "." first
    bool known = false;               // whether host was worked out here
    std::optional<std::string> host;  // nothing when it does not translate
  };
  bool valid = false;
  std::optional<std::string> path;
  std::string cwd;
  std::map<char, std::string> drives;
  std::vector<Dir> dirs;
  std::string hostPath;
};

struct BatchFile;
struct LocalFrame;
class LineEditor;
class Shell;

// Asked when Ctrl+C reaches a running batch file: true to end it, false to
// go on.
using BatchInterruptPolicy = std::function<bool(Shell&)>;

// The names of the dynamic variables, in name order.
std::vector<std::string_view> dynamicVarNames();

class Shell {
 public:
  static Shell create(Drives drives, std::string cwd, harbex::Host host);

  // Variables. Dynamic variables (CD, DATE, TIME, RANDOM, CMDCMDLINE,
  // ERRORLEVEL, CMDEXTVERSION) are answered by getVar when not stored.
  std::optional<std::string> getVar(std::string_view name) const;
  void setVar(std::string_view name, std::string value);
  void removeVar(std::string_view name);
  // A stored variable (no dynamic ones), as IF DEFINED and SET see them.
  const EnvVar* storedVar(std::string_view name) const;
  // "name=value" per stored variable, sorted by byte order.
  std::vector<std::string> environ() const;

  // Streams: writing to a number without a writer discards; reading a
  // number without a reader gives end of input. A write that fails is
  // reported (writeFailed) and gives false.
  bool write(int fd, std::string_view data);
  bool out(std::string_view data) { return write(1, data); }
  // A failed write or close: ERRORLEVEL 1 and the host's error text on
  // stream 2. A pipe on stream 1 whose reader is gone means that nobody
  // reads this shell's output any more: every running batch file stops and
  // the shell exits.
  void writeFailed(int fd, const harbex::Error& error);
  std::shared_ptr<harbex::Writer> writer(int fd) const;
  std::shared_ptr<harbex::Reader> reader(int fd) const;
  // message + "\r\n" to stream 2 in one write.
  void errorln(std::string_view message);
  // What a command or line that ran out of memory (std::bad_alloc) ends
  // with: "Not enough memory." and ERRORLEVEL 1; the shell goes on.
  void notEnoughMemory();

  // Paths: a typed path to host form against cwd; to absolute shell form.
  // A path on another drive without a root ("D:tmp") is taken from that
  // drive's own current directory.
  harbex::Result<std::string> hostPath(std::string_view path) const;
  std::string fullPath(std::string_view path) const;

  // Each drive keeps its own current directory, in the variable "=X:" (as
  // the system's own per-drive variables, which children get too).
  // setCwd changes the current directory and its drive's variable;
  // setDriveDir only the variable of dir's drive; driveDir is a drive's
  // current directory ("X:\" when none is known).
  void setCwd(std::string dir);
  void setDriveDir(const std::string& dir);
  std::string driveDir(char letter) const;

  // Runs one command line typed at the prompt or given to /C; returns the
  // EXIT code once exited, otherwise the ERRORLEVEL.
  int64_t runLine(std::string_view line);

  void interrupt() { interrupted->store(true); }
  int64_t exitCode() const { return exitState.code; }
  bool exited() const { return exitState.exited; }

  // Whether nothing more of the current line may run: EXIT, a given-up
  // command line, or a GOTO or the end of the running batch context.
  bool lineStopped() const;
  // Whether the current work must stop because of Ctrl+C, checked before
  // each batch line and each FOR pass. Takes the interrupt; inside a batch
  // asks the interrupt policy whether to end it, and if so ends every
  // running batch file and cancels the command line.
  bool checkInterrupt();
  // Ends every running batch file and gives up the command line.
  void cancelLine();

  harbex::Host host;
  Drives drives;
  std::string cwd;
  std::unordered_map<std::string, EnvVar> vars;  // keyed by upper-case name
  bool echo = true;
  bool delayed = false;
  ErrorLevel errorlevel;
  std::map<int, std::shared_ptr<FDesc>> fds;
  std::shared_ptr<BatchFile> batch;
  std::vector<std::shared_ptr<LocalFrame>> locals;
  bool interactive = false;
  ExitState exitState;
  std::vector<std::string> dirStack;
  // The terminals the shell may open (full screen, questions, keys), and
  // the key terminal of the prompt while it runs.
  harbex::term::Terminals terminals;
  std::shared_ptr<harbex::term::KeyTerminal> term;
  std::shared_ptr<FDesc> termOut;
  std::shared_ptr<LineEditor> editor;
  bool quietInput = false;
  // Shared with every sub-shell, so Ctrl+C reaches loops in pipelines.
  std::shared_ptr<std::atomic<bool>> interrupted = std::make_shared<std::atomic<bool>>(false);
  // Whether Ctrl+C ends a running batch file; empty: it always does.
  BatchInterruptPolicy batchInterruptPolicy;
  bool cancelled = false;
  // Nesting of batch calls (CALL of files and labels), to stop endless
  // recursion before the stack runs out.
  int callDepth = 0;
  // Redirections that failed one after another, with none succeeding in
  // between: past a few dozen each failure waits a little, so that a retry
  // loop on a file that cannot be opened does not spin at full speed.
  int redirectFailures = 0;
  // Batch lines and CALL texts already parsed, reused when the same text
  // runs again.
  ParseCache parsed;
  // PATH as the search for programs reads it; each copy of a shell keeps
  // its own.
  mutable PathMemo pathMemo;
};

}  // namespace qorsh
