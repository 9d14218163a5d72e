#ifndef _WIN32

#include "Harbex/term/tty_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace harbex::term {

namespace {

Error errnoError(const std::string& what, int err = errno) {
  return makeError(what + ": " + std::strerror(err));
}

// The terminals currently open, as the signal handlers see them: a fatal
// signal puts every terminal that is in raw mode back into the mode it was
// found in, and SIGWINCH wakes each terminal's reader through its pipe.
// Signal handlers can reach nothing but globals, hence this table.
constexpr int kSlots = 8;

struct ttySlot {
  std::atomic<int> fd{-1};  // -1: free
  std::atomic<int> wake{-1};
  std::atomic<bool> raw{false};
  termios saved{};
};

ttySlot slots[kSlots];
std::mutex slotsMu;
struct sigaction previousAction[NSIG];

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

int takeSlot(int fd, int wake, const termios& saved) {
  std::lock_guard lock(slotsMu);
  for (int i = 0; i < kSlots; i++) {
    if (slots[i].fd.load() >= 0) continue;
    slots[i].saved = saved;
    slots[i].raw.store(false);
    slots[i].wake.store(wake);
    slots[i].fd.store(fd);
    return i;
  }
  return -1;
}

void freeSlot(int i) {
  std::lock_guard lock(slotsMu);
  slots[i].raw.store(false);
  slots[i].wake.store(-1);
  slots[i].fd.store(-1);
}

// Later terminals first, so that the first one's saved mode, the one the
// user had, is what stays.
void restoreAllForSignal() {
  for (int i = kSlots - 1; i >= 0; i--) {
    int fd = slots[i].fd.load();
    if (fd >= 0 && slots[i].raw.load()) tcsetattr(fd, TCSANOW, &slots[i].saved);
  }
}

void onFatalSignal(int sig) {
  int savedErrno = errno;
  restoreAllForSignal();
  // Whatever was there before us (normally the default action) handles the
  // signal once this handler returns.
  sigaction(sig, &previousAction[sig], nullptr);
  raise(sig);
  errno = savedErrno;
}

bool isFunction(const struct sigaction& act) {
  if (act.sa_flags & SA_SIGINFO) return act.sa_sigaction != nullptr;
  return act.sa_handler != SIG_DFL && act.sa_handler != SIG_IGN;
}

void onResize(int sig, siginfo_t* info, void* context) {
  int savedErrno = errno;
  for (ttySlot& slot : slots) {
    int wake = slot.wake.load();
    if (wake >= 0) {
      ssize_t n = write(wake, "w", 1);
      (void)n;  // a full pipe already holds a wake-up
    }
  }
  const struct sigaction& prev = previousAction[sig];
  if (isFunction(prev)) {
    if (prev.sa_flags & SA_SIGINFO) prev.sa_sigaction(sig, info, context);
    else prev.sa_handler(sig);
  }
  errno = savedErrno;
}

void installSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kFatalSignals) {
      struct sigaction prev {};
      if (sigaction(sig, nullptr, &prev) != 0) continue;
      bool ignored = !(prev.sa_flags & SA_SIGINFO) && prev.sa_handler == SIG_IGN;
      if (ignored) continue;
      previousAction[sig] = prev;
      struct sigaction act {};
      act.sa_handler = onFatalSignal;
      sigemptyset(&act.sa_mask);
      sigaction(sig, &act, nullptr);
    }
    struct sigaction prev {};
    if (sigaction(SIGWINCH, nullptr, &prev) == 0) {
      previousAction[SIGWINCH] = prev;
      struct sigaction act {};
      act.sa_sigaction = onResize;
      act.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&act.sa_mask);
      sigaction(SIGWINCH, &act, nullptr);
    }
  });
}

termios rawMode(termios t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

Status setMode(int fd, const termios& mode) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0) {
    if (errno != EINTR) return errnoError("cannot set the terminal mode");
  }
  return {};
}

bool makePipe(int& readEnd, int& writeEnd) {
  int p[2];
  if (pipe(p) != 0) return false;
  for (int fd : p) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  readEnd = p[0];
  writeEnd = p[1];
  return true;
}

}  // namespace

Result<std::shared_ptr<posixTTY>> posixTTY::open(const std::string& path) {
  std::shared_ptr<posixTTY> t(new posixTTY());
  t->fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t->fd_ < 0) return errnoError("cannot open the terminal " + path);
  if (!isatty(t->fd_)) return makeError(path + " is not a terminal");
  if (tcgetattr(t->fd_, &t->saved_) != 0) return errnoError("cannot read the terminal mode");
  if (!makePipe(t->wakeRead_, t->wakeWrite_)) return errnoError("cannot create a pipe");

  installSignalHandlers();
  t->slot_ = takeSlot(t->fd_, t->wakeWrite_, t->saved_);
  if (t->slot_ < 0) return makeError("too many terminals are open");
  t->raw_ = rawMode(t->saved_);
  if (Status s = t->resume(); !s) return s.error();
  return t;
}

posixTTY::~posixTTY() {
  if (fd_ >= 0 && slot_ >= 0 && !restored_) (void)Restore();
  if (slot_ >= 0) freeSlot(slot_);
  for (int fd : {fd_, wakeRead_, wakeWrite_}) {
    if (fd >= 0) close(fd);
  }
}

void posixTTY::drainWakeups() {
  char sink[64];
  while (read(wakeRead_, sink, sizeof sink) > 0) {
  }
}

Result<size_t> posixTTY::ReadTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + timeout;
  while (true) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
    int waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int ready = poll(fds, 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errnoError("cannot wait for the terminal");
    }
    if (fds[1].revents & POLLIN) {
      drainWakeups();
      resized_.post();
    }
    if (fds[0].revents & POLLNVAL) return makeError("the terminal is closed");
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(fd_, buf, len);
      if (n > 0) return static_cast<size_t>(n);
      if (n == 0) return makeError("the terminal was hung up", ErrKind::Eof);
      if (errno == EINTR || errno == EAGAIN) continue;
      return errnoError("cannot read the terminal");
    }
    if (waitMs == 0) return size_t{0};
  }
}

Result<size_t> posixTTY::Write(std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd_, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out = {fd_, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      return errnoError("cannot write to the terminal");
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

Result<std::pair<int, int>> posixTTY::Size() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0) return errnoError("cannot read the terminal size");
  return std::pair<int, int>{ws.ws_col, ws.ws_row};
}

Status posixTTY::pause() {
  if (restored_) return {};
  Status s = setMode(fd_, saved_);
  slots[slot_].raw.store(false);
  return s;
}

Status posixTTY::resume() {
  if (restored_) return makeError("the terminal is closed");
  // Marked raw first: a signal in between restores a mode that is already
  // the saved one, which does no harm.
  slots[slot_].raw.store(true);
  return setMode(fd_, raw_);
}

Status posixTTY::Restore() {
  if (restored_) return *restored_;
  restored_ = setMode(fd_, saved_);
  freeSlot(slot_);
  slot_ = -1;
  return *restored_;
}

Result<std::shared_ptr<tty>> openTTY(bool screenMode) {
  (void)screenMode;  // a terminal's mouse reports are switched on by escape sequences
  Result<std::shared_ptr<posixTTY>> t = posixTTY::open("/dev/tty");
  if (!t) return t.error();
  return std::shared_ptr<tty>(*t);
}

Result<keysDevice> openKeysTTY() {
  Result<std::shared_ptr<tty>> t = openTTY(false);
  if (!t) return t.error();
  return keysDevice{*t, ANSI()};
}

}  // namespace harbex::term

#endif  // _WIN32
