#include "Qorsh/vishell.h"

#include <thread>

#include "Qorsh/external.h"
#include "Qorsh/shell.h"

namespace qorsh {

namespace {

// The editor's console gives the interrupt error for a Ctrl-C typed at a
// line; the child has its interrupt as a signal, and its input goes on.
class GoOnAfterInterrupt : public harbex::Reader {
 public:
  explicit GoOnAfterInterrupt(std::shared_ptr<harbex::Reader> in) : in_(std::move(in)) {}
  harbex::Result<size_t> read(char* buf, size_t len) override {
    for (;;) {
      auto n = in_->read(buf, len);
      if (n || !n.error().is(harbex::ErrKind::Interrupted)) return n;
    }
  }

 private:
  std::shared_ptr<harbex::Reader> in_;
};

}  // namespace

std::vector<std::string> ViShell::childArgs(const std::string* command) const {
  std::vector<std::string> args{"qorsh"};
  if (sh_.delayed) args.emplace_back("/V:ON");
  if (!command) {
    // The prompt without the banner; the console shows what is typed, so
    // lines are not echoed again.
    args.insert(args.end(), {"/Q", "/K", ""});
    return args;
  }
  args.emplace_back("/C");
  // A /C string that begins with a quote loses its outer quotes; quotes put
  // around it keep the line as it is.
  args.push_back(!command->empty() && (*command)[0] == '"' ? "\"" + *command + "\"" : *command);
  return args;
}

harbex::Result<int> ViShell::runChild(const std::string* command, brask::ShellIO& io) {
  if (!sh_.host.processes || sh_.host.program.empty())
    return harbex::makeError("There is no way to start another Qorsh here.");
  harbex::Cmd cmd;
  cmd.path = sh_.host.program;
  cmd.args = childArgs(command);
  if (auto dir = sh_.hostPath(sh_.cwd)) cmd.dir = *dir;
  cmd.env = childEnviron(sh_);
  if (io.in)
    cmd.stdinStream = std::make_shared<GoOnAfterInterrupt>(io.in);
  else
    cmd.stdinStream = std::make_shared<harbex::EmptyReader>();
  cmd.stdoutStream = io.out ? io.out : std::make_shared<harbex::DiscardWriter>();
  cmd.stderrStream = io.err ? io.err : cmd.stdoutStream;
  cmd.newSession = true;
  auto started = sh_.host.processes->start(std::move(cmd));
  if (!started) return started.error();
  std::shared_ptr<harbex::Process> proc = *started;

  std::thread watcher;
  if (io.interrupt) {
    // At the prompt every Ctrl-C is an interrupt; a command that does not
    // stop on the first is killed by the second.
    bool kill = command != nullptr;
    watcher = std::thread([proc, sig = io.interrupt, kill] {
      for (int seen = 0; auto n = sig->waitPast(seen);) {
        (void)(kill && *n > 1 ? proc->kill() : proc->interrupt());
        seen = *n;
      }
    });
  }
  harbex::Result<int> code = proc->wait();
  if (io.interrupt) io.interrupt->close();
  if (watcher.joinable()) watcher.join();
  return code;
}

harbex::Status ViShell::run(const std::string& command, brask::ShellIO& io) {
  harbex::Result<int> code = runChild(&command, io);
  if (!code) return code.error();
  if (*code != 0) return harbex::makeError("exit code " + std::to_string(*code));
  return {};
}

harbex::Status ViShell::interactive(brask::ShellIO& io) {
  harbex::Result<int> code = runChild(nullptr, io);
  if (!code) return code.error();
  return {};
}

}  // namespace qorsh
