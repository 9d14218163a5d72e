// The operating-system process starter.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harbex/host.h"

namespace harbex {

// Makes a write to a closed pipe an error instead of the end of the program.
// Called once at start-up.
void ignoreSigpipe();

// The process's environment as "NAME=value" entries, in the system's order.
std::vector<std::string> processEnvironment();

// The stack room of the calling thread (a StackProbe); the thread's bounds
// are looked up once per thread.
std::optional<StackRoom> threadStackRoom();

// The host path of the running program; empty when the system does not say.
std::string programPath();

// The program a path names, as it is to be started (a path with an
// extension added, say), or nothing.
using ProgramAt = std::function<std::optional<std::string>(const std::string& path)>;

// The program for name: name itself when it holds a "/", else name in the
// first of dirs where programAt finds one.
Result<std::string> lookPathWith(const std::string& name, const std::vector<std::string>& dirs,
                                 const ProgramAt& programAt);

class OSProcesses : public Processes {
 public:
  // The first directory holding an executable file of that name.
  Result<std::string> lookPath(const std::string& name,
                               const std::vector<std::string>& dirs) override;
  // Starts the program; a stream that is an open descriptor is given to the
  // child as it is, any other goes through a pipe and a copying thread. A
  // program that cannot be run is an error here, with the system's reason.
  Result<std::shared_ptr<Process>> start(Cmd cmd) override;
};

// A started child.
class OSProcess : public Process {
 public:
  // feeder copies the child's input (may be empty); drains copy its
  // output; leader: the child leads a process group of its own.
  OSProcess(pid_t pid, std::thread feeder, std::vector<std::thread> drains, bool leader = false);
#ifdef _WIN32
  // Owns the process handle; the copiers include the input's.
  OSProcess(void* handle, pid_t pid, std::vector<std::thread> copiers);
#endif
  ~OSProcess() override;

  Status interrupt() override;
  Status kill() override;
  Result<int> wait() override;

  pid_t pid() const { return pid_; }
  // The full wait status decoded: the exit code, or -1 when none is known yet.
  int exitCode() const;
  // Whether the child ended on an interrupt (SIGINT).
  bool interrupted() const;
  // Waits for the copying of the child's input, which Wait leaves running
  // (for a caller that knows its source ends).
  void waitInput();

 private:
  Status signal(int sig);
  void joinCopiers();

  pid_t pid_;
  std::thread feeder_;
  std::vector<std::thread> copiers_;
  bool leader_ = false;
  mutable std::mutex mu_;
  std::mutex waitMu_;
  bool reaped_ = false;
  int code_ = -1;
  bool signaled_ = false;
  std::optional<Result<int>> result_;
#ifdef _WIN32
  void* handle_ = nullptr;
#endif
};

}  // namespace harbex
