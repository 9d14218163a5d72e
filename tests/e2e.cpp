/*
 * Runs the qorsh binary as a child process with pipes on its standard streams and collects what it
 * writes and how it ends. One poll loop feeds the input and drains both outputs together, so
 * neither process can block for good on a full pipe. The child is reaped before the result is
 * returned. Scratch directories give a run its files and working directory, and must outlive it.
 */
#include "tests/e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace {

std::vector<std::string> childEnv(const Options& opts) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // Settings of the calling environment would change results. A test can still pass such a
    // variable, since extra entries are added after this filter.
    if (entry.rfind("QORSH_", 0) == 0) continue;
    // An extra entry replaces the inherited one of its name (TZ, say).
    std::string name = entry.substr(0, entry.find('=') + 1);
    // The name keeps its "=", so an extra TZ=UTC replaces TZ=CET but leaves TZDIR=/x alone.
    bool replaced = false;
    for (const auto& extra : opts.env) replaced = replaced || extra.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& extra : opts.env) env.push_back(extra);
  return env;
}

// The pointers lead into v's strings, so v must stay alive and unchanged while they are used. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> cstrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Outcome runQorsh(const std::vector<std::string>& args, const Options& opts) {
  Outcome res;
  int in[2], out[2], err[2];
  // Close-on-exec leaves the child only its copies on 0, 1 and 2. With a stray write end of its
  // own input it would never see the end of it.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
    res.err = "pipe failed";
    return res;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (opts.inputFile.empty()) {
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, opts.inputFile.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  for (int fd : opts.closed) posix_spawn_file_actions_addclose(&fa, fd);
  // Actions run in the order added: a relative inputFile is opened before the directory changes.
  if (!opts.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, opts.dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child leads a new process group whose number is its pid, which lets the timeout kill its
  // descendants in that group too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<std::string> argv{QORSH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = childEnv(opts);
  auto cargv = cstrings(argv);
  auto cenv = cstrings(env);
  pid_t pid;
  int spawnError = posix_spawn(&pid, QORSH_BINARY, &fa, &attr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // While the parent held these write ends, its reads would never reach the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawnError != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    res.err = std::string("spawn failed: ") + std::strerror(spawnError);
    return res;
  }

  // Writing to a program that has already exited then fails with -1 instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  int inFd = in[1];
  int heldFd = -1;
  if (opts.keepInputOpen) {
    heldFd = inFd;
    inFd = -1;
  } else if (opts.input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write of a large input could stall while the child waits for its output to be
    // read.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opts.timeoutSeconds);
  int outFd = out[0], errFd = err[0];
  bool interrupted = false;
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      res.timedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
    if (poll(fds, n, static_cast<int>(left)) < 0) continue;
    for (int i = 0; i < n; ++i) {
      // A hang-up or error counts as well: the read or write below then finds the end.
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      if (fd == inFd) {
        ssize_t w = write(fd, opts.input.data() + written, opts.input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written == opts.input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t r = read(fd, buf, sizeof buf);
      if (r <= 0) {
        close(fd);
        (fd == outFd ? outFd : errFd) = -1;
      } else {
        (fd == outFd ? res.out : res.err).append(buf, static_cast<size_t>(r));
      }
      // The search covers all output so far, so a text split between two reads is still found.
      if (!interrupted && !opts.interruptAfter.empty() &&
          res.out.find(opts.interruptAfter) != std::string::npos) {
        kill(pid, SIGINT);
        interrupted = true;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (heldFd >= 0) close(heldFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // A run killed at the timeout normally gives 128 + 9 = 137.
  res.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return res;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qorsh-e2e-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code, a failed removal can't throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::filesystem::path p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << content;
  return p.string();
}

// A missing file reads as an empty string, just like an empty one.
std::string TempDir::read(const std::string& name) const {
  std::ifstream f(std::filesystem::path(path_) / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// For example, /tmp/x becomes C:\tmp\x.
std::string TempDir::shellPath() const {
  std::string s = "C:" + path_;
  for (auto& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace e2e
