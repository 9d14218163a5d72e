// FakeProcesses: programs written as functions of the test, behind the
// Processes interface, for tests of anything that starts programs without
// starting real ones, and for the failures real programs cannot be made to
// give on demand. It sits beside FakeFiles, the in-memory file layer.
//
// A program is added under a host path with the function that stands for
// it. Start records the command (started() shows what the caller passed:
// path, arguments, directory, environment) and runs the function on a
// thread of its own, as a child runs beside its parent; the function reads
// and writes the command's streams and returns the exit code, whose low
// eight bits Wait gives. LookPath finds added programs in the directories it
// is given.
//
// Faults:
//   failStart(path, error)  starting that program fails with error, as for
//                           a program the system cannot run;
//   failWait(path, error)   waiting for it fails with error once it ran.
// Starting a path that was never added fails with ErrKind::NotExist.
// Interrupt and Kill are counted (interrupts(), kills()); the program itself
// sees nothing of them. The object may be used from several threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harbex/host.h"

namespace harbex {

class FakeProcesses : public Processes {
 public:
  // The program's body: reads cmd.stdinStream, writes cmd.stdoutStream and cmd.stderrStream
  // (none of them null), returns the exit code.
  using Program = std::function<int(const Cmd& cmd)>;

  FakeProcesses();
  ~FakeProcesses() override;

  void addProgram(const std::string& path, Program program);
  void failStart(const std::string& path, Error error);
  void failWait(const std::string& path, Error error);

  // The commands started so far, in order (their streams included).
  std::vector<Cmd> started() const;
  int interrupts() const;
  int kills() const;

  Result<std::string> lookPath(const std::string& name,
                               const std::vector<std::string>& dirs) override;
  Result<std::shared_ptr<Process>> start(Cmd cmd) override;

  struct State;

 private:
  std::shared_ptr<State> st_;
};

}  // namespace harbex
