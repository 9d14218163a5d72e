#ifndef _WIN32

#include "Harbex/osprocs.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "Harbex/osfiles.h"
#include "Harbex/paths.h"

extern char** environ;

namespace harbex {

namespace {

// A descriptor number the child's 0, 1 and 2 can be filled from without one
// dup2 clobbering the source of another.
int aboveStdio(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int e = errno;
  ::close(fd);
  errno = e;
  return moved;
}

// A write into a pipe whose reader is gone must fail on this thread, not
// stop the program, whatever the process-wide disposition.
void blockSigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void feedChild(std::shared_ptr<Reader> from, std::shared_ptr<OSFile> to) {
  blockSigpipe();
  copyUntilEnd(*from, *to);
  (void)to->close();
}

void drainChild(std::shared_ptr<OSFile> from, std::shared_ptr<Writer> to) {
  blockSigpipe();
  copyUntilEnd(*from, *to);
  (void)from->close();
}

// The descriptors of one start: what the child gets as 0, 1, 2 and the
// parent's pipe ends with their copying work.
struct Plumbing {
  int child[3] = {-1, -1, -1};
  std::shared_ptr<OSFile> feed;      // parent's write end of the child's stdin
  std::shared_ptr<OSFile> drain[3];  // parent's read ends of stdout, stderr

  ~Plumbing() { closeChildEnds(); }
  void closeChildEnds() {
    for (int& fd : child) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
};

Status plumb(const Cmd& cmd, Plumbing& p) {
  // Standard input.
  if (cmd.stdinStream && cmd.stdinStream->osHandle() >= 0) {
    p.child[0] = ::fcntl(cmd.stdinStream->osHandle(), F_DUPFD_CLOEXEC, 3);
  } else if (!cmd.stdinStream) {
    p.child[0] = aboveStdio(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  } else {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return osError(errno);
    p.feed = std::make_shared<OSFile>(aboveStdio(fds[1]));
    p.child[0] = aboveStdio(fds[0]);
  }
  if (p.child[0] < 0) return osError(errno);

  // Standard output and error; the same writer for both shares one pipe so
  // that one thread writes into it, in the child's order.
  const std::shared_ptr<Writer> outs[2] = {cmd.stdoutStream, cmd.stderrStream};
  for (int i = 1; i <= 2; ++i) {
    const auto& w = outs[i - 1];
    if (w && w->osHandle() >= 0) {
      p.child[i] = ::fcntl(w->osHandle(), F_DUPFD_CLOEXEC, 3);
    } else if (!w) {
      p.child[i] = aboveStdio(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    } else if (i == 2 && w == cmd.stdoutStream) {
      p.child[i] = ::fcntl(p.child[1], F_DUPFD_CLOEXEC, 3);
    } else {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) return osError(errno);
      p.drain[i] = std::make_shared<OSFile>(aboveStdio(fds[0]));
      p.child[i] = aboveStdio(fds[1]);
    }
    if (p.child[i] < 0) return osError(errno);
  }
  return {};
}

std::vector<char*> cStrings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Spawns with the child's streams, directory and default signal handling;
// returns the errno of a failure (of the exec itself included).
int spawn(pid_t* pid, const Cmd& cmd, const Plumbing& p) {
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  for (int i = 0; i < 3; ++i) posix_spawn_file_actions_adddup2(&fa, p.child[i], i);
  if (!cmd.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, cmd.dir.c_str());

  sigset_t defaults, mask;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT}) sigaddset(&defaults, sig);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (cmd.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> args = cmd.args;
  if (args.empty()) args.push_back(cmd.path);
  auto argv = cStrings(args);
  std::vector<char*> envp;
  if (cmd.env) envp = cStrings(*cmd.env);
  char** env = cmd.env ? envp.data() : environ;

  int spawnError = ::posix_spawn(pid, cmd.path.c_str(), &fa, &attr, argv.data(), env);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return spawnError;
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> processEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

namespace {

// The lowest usable address and the size of this thread's stack; size 0
// when the system does not say.
struct StackBounds {
  uintptr_t low = 0;
  size_t size = 0;
};

StackBounds threadStack() {
  StackBounds b;
#if defined(__linux__)
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
  void* addr = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
    b.low = reinterpret_cast<uintptr_t>(addr);
    b.size = size;
  }
  pthread_attr_destroy(&attr);
#endif
  return b;
}

}  // namespace

std::optional<StackRoom> threadStackRoom() {
  thread_local const StackBounds bounds = threadStack();
  if (bounds.size == 0) return std::nullopt;
  char here = 0;
  uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  return StackRoom{at < bounds.low ? 0 : at - bounds.low, bounds.size};
}

void ignoreSigpipe() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
}

std::string programPath() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

Result<std::string> OSProcesses::lookPath(const std::string& name,
                                          const std::vector<std::string>& dirs) {
  return lookPathWith(name, dirs, [](const std::string& path) -> std::optional<std::string> {
    if (isExecutableFile(path)) return path;
    return std::nullopt;
  });
}

Result<std::shared_ptr<Process>> OSProcesses::start(Cmd cmd) {
  Plumbing p;
  if (auto st = plumb(cmd, p); !st) return st.error();
  pid_t pid = 0;
  int spawnError = spawn(&pid, cmd, p);
  p.closeChildEnds();
  if (spawnError == E2BIG) {
    // The bare system text would not say which command failed, nor that a
    // large variable is the usual cause.
    const std::string& name = cmd.args.empty() ? cmd.path : cmd.args[0];
    return makeError("Cannot start " + name + ": its arguments and variables are too large (" +
                     errnoText(spawnError) + ").");
  }
  if (spawnError != 0) return osError(spawnError);

  std::thread feeder;
  if (p.feed) feeder = std::thread(feedChild, cmd.stdinStream, p.feed);
  std::vector<std::thread> drains;
  if (p.drain[1]) drains.emplace_back(drainChild, p.drain[1], cmd.stdoutStream);
  if (p.drain[2]) drains.emplace_back(drainChild, p.drain[2], cmd.stderrStream);
  return std::shared_ptr<Process>(
      std::make_shared<OSProcess>(pid, std::move(feeder), std::move(drains), cmd.newSession));
}

// OSProcess

OSProcess::OSProcess(pid_t pid, std::thread feeder, std::vector<std::thread> drains, bool leader)
    : pid_(pid), feeder_(std::move(feeder)), copiers_(std::move(drains)), leader_(leader) {}

OSProcess::~OSProcess() {
  // The copying threads own what they use and end with the child's streams
  // (the feeder at its source's end or its first write after the child
  // went away).
  if (feeder_.joinable()) feeder_.detach();
  for (auto& t : copiers_) {
    if (t.joinable()) t.detach();
  }
}

void OSProcess::waitInput() {
  std::lock_guard<std::mutex> waiting(waitMu_);
  if (feeder_.joinable()) feeder_.join();
}

Result<int> OSProcess::wait() {
  std::lock_guard<std::mutex> waiting(waitMu_);
  if (result_) return *result_;

  // Wait for the end without reaping, so that a signal sent meanwhile can
  // never reach another process that reuses the number.
  siginfo_t info{};
  int err = 0;
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  int status = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (err == 0) {
      while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
          err = errno;
          break;
        }
      }
    }
    reaped_ = true;
    if (err == 0) {
      if (WIFEXITED(status)) {
        code_ = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        code_ = 128 + WTERMSIG(status);
        signaled_ = WTERMSIG(status) == SIGINT;
      }
    }
  }
  joinCopiers();
  if (err != 0) {
    result_ = Result<int>(osError(err));
  } else {
    result_ = Result<int>(code_ < 0 ? 1 : code_ & 0xff);
  }
  return *result_;
}

Status OSProcess::signal(int sig) {
  std::lock_guard<std::mutex> lock(mu_);
  if (reaped_) return makeError("process already finished");
  // Not yet reaped, the leader's number still names its group.
  if (::kill(leader_ ? -pid_ : pid_, sig) != 0) return osError(errno);
  return {};
}

Status OSProcess::interrupt() { return signal(SIGINT); }
Status OSProcess::kill() { return signal(SIGKILL); }

bool OSProcess::interrupted() const {
  std::lock_guard<std::mutex> lock(mu_);
  return signaled_;
}

}  // namespace harbex

#endif  // _WIN32
