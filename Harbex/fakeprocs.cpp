/*
 * Runs functions in place of real programs. The maps in State hold the programs and the planned
 * faults by path; start looks them up under the mutex, then hands the function to a FakeProcess,
 * which runs it on its own thread until wait joins it. Each process shares the State with the
 * FakeProcesses object, so interrupts and kills are counted in one place.
 */
#include "Harbex/fakeprocs.h"

#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "Harbex/paths.h"

namespace harbex {

// Held by shared_ptr from the FakeProcesses and from each process, so a process that outlives its
// maker can still lock mu and count.
struct FakeProcesses::State {
  mutable std::mutex mu;
  std::map<std::string, Program> programs;
  std::map<std::string, Error> startFaults;
  std::map<std::string, Error> waitFaults;
  std::vector<Cmd> started;
  int interrupts = 0;
  int kills = 0;
};

namespace {

// One started fake program: its body runs on a thread until Wait joins it.
class FakeProcess : public Process {
 public:
  FakeProcess(std::shared_ptr<FakeProcesses::State> st, std::optional<Error> waitFault)
      : st_(std::move(st)), waitFault_(std::move(waitFault)) {}
  ~FakeProcess() override {
    // Destroying a joinable std::thread ends the whole program, and the body writes code_ in this
    // object, so a process nobody waited for is joined here.
    if (thread_.joinable()) thread_.join();
  }

  void start(FakeProcesses::Program program, Cmd cmd) {
    thread_ = std::thread([this, program = std::move(program), cmd = std::move(cmd)] {
      code_ = program(cmd);
    });
  }

  Status interrupt() override {
    std::lock_guard<std::mutex> lock(st_->mu);
    ++st_->interrupts;
    return {};
  }
  Status kill() override {
    std::lock_guard<std::mutex> lock(st_->mu);
    ++st_->kills;
    return {};
  }
  Result<int> wait() override {
    // Lets several threads wait: the first joins, later ones find the thread no longer joinable
    // and return the same result. The join also makes code_ visible to the waiter.
    std::lock_guard<std::mutex> waiting(waitMu_);
    if (thread_.joinable()) thread_.join();
    if (waitFault_) return *waitFault_;
    // The low eight bits, as a real exit status has: 300 gives 44, -1 gives 255.
    return code_ & 0xff;
  }

 private:
  std::shared_ptr<FakeProcesses::State> st_;
  std::optional<Error> waitFault_;
  std::mutex waitMu_;
  std::thread thread_;
  int code_ = 0;
};

}  // namespace

FakeProcesses::FakeProcesses() : st_(std::make_shared<State>()) {}
FakeProcesses::~FakeProcesses() = default;

void FakeProcesses::addProgram(const std::string& path, Program program) {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->programs[path] = std::move(program);
}

void FakeProcesses::failStart(const std::string& path, Error error) {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->startFaults[path] = std::move(error);
}

void FakeProcesses::failWait(const std::string& path, Error error) {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->waitFaults[path] = std::move(error);
}

std::vector<Cmd> FakeProcesses::started() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->started;
}

int FakeProcesses::interrupts() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->interrupts;
}

int FakeProcesses::kills() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->kills;
}

Result<std::string> FakeProcesses::lookPath(const std::string& name,
                                            const std::vector<std::string>& dirs) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (name.find('/') != std::string::npos) {
    if (st_->programs.count(name)) return name;
  } else {
    for (const auto& dir : dirs) {
      // An empty entry stands for the bare name, without a directory.
      std::string path = dir.empty() ? name : joinPath(dir, name);
      if (st_->programs.count(path)) return path;
    }
  }
  return makeError("executable file not found", ErrKind::NotExist);
}

Result<std::shared_ptr<Process>> FakeProcesses::start(Cmd cmd) {
  Program program;
  std::optional<Error> waitFault;
  {
    std::lock_guard<std::mutex> lock(st_->mu);
    // Recorded before the lookups, so starts that fail are in started() too.
    st_->started.push_back(cmd);
    if (auto it = st_->startFaults.find(cmd.path); it != st_->startFaults.end()) return it->second;
    auto it = st_->programs.find(cmd.path);
    if (it == st_->programs.end()) {
      return makeError(cmd.path + ": no such file or directory", ErrKind::NotExist);
    }
    program = it->second;
    if (auto w = st_->waitFaults.find(cmd.path); w != st_->waitFaults.end()) waitFault = w->second;
  }
  // Filled in after the recording, so started() still shows null for streams the caller left out.
  if (!cmd.stdinStream) cmd.stdinStream = std::make_shared<EmptyReader>();
  if (!cmd.stdoutStream) cmd.stdoutStream = std::make_shared<DiscardWriter>();
  if (!cmd.stderrStream) cmd.stderrStream = std::make_shared<DiscardWriter>();
  auto process = std::make_shared<FakeProcess>(st_, std::move(waitFault));
  process->start(std::move(program), std::move(cmd));
  return std::shared_ptr<Process>(process);
}

}  // namespace harbex
