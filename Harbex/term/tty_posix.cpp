#ifndef _WIN32

#include "Harbex/term/tty_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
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
// signal writes every terminal's undo bytes and puts every terminal that is
// in raw mode back into the mode it was found in; SIGWINCH, SIGCONT and the
// signals that end a full screen's input wake each terminal's reader
// through its pipe. Signal handlers can reach nothing but globals, hence
// this table.
constexpr int kSlots = 8;

struct TtySlot {
  std::atomic<int> fd{-1};  // -1: free
  std::atomic<int> wake{-1};
  std::atomic<bool> raw{false};
  std::atomic<bool> screen{false};  // SIGHUP and SIGTERM end its input
  termios saved{};
  char undo[kMaxUndoBytes] = {};
  std::atomic<size_t> undoLength{0};
};

TtySlot slots[kSlots];
std::mutex slotsMu;
struct sigaction previousAction[NSIG];
// SIGHUP or SIGTERM, held back while a full screen is open.
std::atomic<int> heldSignal{0};

// What the reader finds in its wake-up pipe.
constexpr char kWakeResize = 'w';
constexpr char kWakeContinue = 'c';
constexpr char kWakeEnd = 'e';
constexpr char kWakeCaller = 'r';  // the program itself: look at your state

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

int takeSlot(int fd, int wake, const termios& saved, bool screen) {
  std::lock_guard lock(slotsMu);
  for (int i = 0; i < kSlots; i++) {
    if (slots[i].fd.load() >= 0) continue;
    slots[i].saved = saved;
    slots[i].raw.store(false);
    slots[i].screen.store(screen);
    slots[i].undoLength.store(0);
    slots[i].wake.store(wake);
    slots[i].fd.store(fd);
    return i;
  }
  return -1;
}

void freeSlot(int i) {
  std::lock_guard lock(slotsMu);
  slots[i].raw.store(false);
  slots[i].screen.store(false);
  slots[i].undoLength.store(0);
  slots[i].wake.store(-1);
  slots[i].fd.store(-1);
}

bool anyScreenOpen() {
  for (const TtySlot& slot : slots) {
    if (slot.fd.load() >= 0 && slot.screen.load()) return true;
  }
  return false;
}

void wakeAll(char why, bool screensOnly) {
  for (TtySlot& slot : slots) {
    int wake = slot.wake.load();
    if (wake >= 0 && (!screensOnly || slot.screen.load())) {
      ssize_t n = write(wake, &why, 1);
      (void)n;  // a full pipe already holds a wake-up
    }
  }
}

// Later terminals first, so that the first one's saved mode, the one the
// user had, is what stays. Undo bytes go out before the mode changes.
void restoreAllForSignal() {
  for (int i = kSlots - 1; i >= 0; i--) {
    int fd = slots[i].fd.load();
    if (fd < 0) continue;
    size_t undo = slots[i].undoLength.load();
    if (undo > 0) {
      ssize_t n = ::write(fd, slots[i].undo, undo);
      (void)n;  // nothing more can be done about a terminal that is gone
    }
    if (slots[i].raw.load()) tcsetattr(fd, TCSANOW, &slots[i].saved);
  }
}

// Puts every terminal back and hands the signal to whatever was there
// before us (normally the default action, which ends the process).
void dieOf(int sig) {
  restoreAllForSignal();
  sigaction(sig, &previousAction[sig], nullptr);
  raise(sig);
}

void onFatalSignal(int sig) {
  int savedErrno = errno;
  if ((sig == SIGHUP || sig == SIGTERM) && anyScreenOpen()) {
    int none = 0;
    heldSignal.compare_exchange_strong(none, sig);
    wakeAll(kWakeEnd, true);
  } else {
    dieOf(sig);
  }
  errno = savedErrno;
}

bool isFunction(const struct sigaction& act) {
  if (act.sa_flags & SA_SIGINFO) return act.sa_sigaction != nullptr;
  return act.sa_handler != SIG_DFL && act.sa_handler != SIG_IGN;
}

void chain(int sig, siginfo_t* info, void* context) {
  const struct sigaction& prev = previousAction[sig];
  if (isFunction(prev)) {
    if (prev.sa_flags & SA_SIGINFO) prev.sa_sigaction(sig, info, context);
    else prev.sa_handler(sig);
  }
}

void onResize(int sig, siginfo_t* info, void* context) {
  int savedErrno = errno;
  wakeAll(kWakeResize, false);
  chain(sig, info, context);
  errno = savedErrno;
}

void onContinue(int sig, siginfo_t* info, void* context) {
  int savedErrno = errno;
  wakeAll(kWakeContinue, false);
  chain(sig, info, context);
  errno = savedErrno;
}

void installChained(int sig, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction prev {};
  if (sigaction(sig, nullptr, &prev) != 0) return;
  previousAction[sig] = prev;
  struct sigaction act {};
  act.sa_sigaction = handler;
  act.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&act.sa_mask);
  sigaction(sig, &act, nullptr);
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
    installChained(SIGWINCH, onResize);
    installChained(SIGCONT, onContinue);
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

Result<std::shared_ptr<PosixTty>> PosixTty::open(const std::string& path, bool screenMode) {
  std::shared_ptr<PosixTty> t(new PosixTty());
  t->screenMode_ = screenMode;
  t->fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t->fd_ < 0) return errnoError("cannot open the terminal " + path);
  if (!isatty(t->fd_)) return makeError(path + " is not a terminal");
  if (tcgetattr(t->fd_, &t->saved_) != 0) return errnoError("cannot read the terminal mode");
  if (!makePipe(t->wakeRead_, t->wakeWrite_)) return errnoError("cannot create a pipe");

  installSignalHandlers();
  t->slot_ = takeSlot(t->fd_, t->wakeWrite_, t->saved_, screenMode);
  if (t->slot_ < 0) return makeError("too many terminals are open");
  t->raw_ = rawMode(t->saved_);
  if (Status s = t->resume(); !s) return s.error();
  return t;
}

PosixTty::~PosixTty() {
  if (fd_ >= 0 && slot_ >= 0 && !restored_) (void)restore();
  if (slot_ >= 0) freeSlot(slot_);
  for (int fd : {fd_, wakeRead_, wakeWrite_}) {
    if (fd >= 0) close(fd);
  }
}

// Takes what the signal handlers left in the pipe: a size change, or a
// continue after a stop (raw input again; the size may have changed too),
// or a wake-up from the program.
bool PosixTty::drainWakeups() {
  char why[64];
  bool resized = false, continued = false, woken = false;
  ssize_t n;
  while ((n = read(wakeRead_, why, sizeof why)) > 0) {
    for (ssize_t i = 0; i < n; i++) {
      resized = resized || why[i] == kWakeResize;
      continued = continued || why[i] == kWakeContinue;
      woken = woken || why[i] == kWakeCaller;
    }
  }
  if (continued && slot_ >= 0 && slots[slot_].raw.load()) (void)setMode(fd_, raw_);
  if (continued) continued_.post();
  if (resized || continued) resized_.post();
  return resized || continued || woken;
}

void PosixTty::wake() {
  ssize_t n = ::write(wakeWrite_, &kWakeCaller, 1);
  (void)n;  // a full pipe already holds a wake-up
}

std::optional<Error> PosixTty::endedBySignal() const {
  if (!screenMode_) return std::nullopt;
  switch (heldSignal.load()) {
    case SIGHUP: return makeError("the terminal was hung up", ErrKind::Eof);
    case SIGTERM: return makeError("the program was asked to end", ErrKind::Eof);
  }
  return std::nullopt;
}

Result<size_t> PosixTty::readTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + timeout;
  while (true) {
    if (std::optional<Error> ended = endedBySignal()) return *ended;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
    int waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int ready = poll(fds, 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errnoError("cannot wait for the terminal");
    }
    if (fds[1].revents & POLLIN) {
      if (drainWakeups()) return size_t{0};
      continue;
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

Result<size_t> PosixTty::write(std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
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

Result<std::pair<int, int>> PosixTty::size() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0) return errnoError("cannot read the terminal size");
  return std::pair<int, int>{ws.ws_col, ws.ws_row};
}

Status PosixTty::pause() {
  if (restored_) return {};
  Status s = setMode(fd_, saved_);
  slots[slot_].raw.store(false);
  return s;
}

Status PosixTty::resume() {
  if (restored_) return makeError("the terminal is closed");
  // Marked raw first: a signal in between restores a mode that is already
  // the saved one, which does no harm.
  slots[slot_].raw.store(true);
  return setMode(fd_, raw_);
}

void PosixTty::setUndoBytes(std::string_view bytes) {
  if (slot_ < 0) return;
  TtySlot& slot = slots[slot_];
  size_t n = std::min(bytes.size(), kMaxUndoBytes);
  slot.undoLength.store(0);
  std::memcpy(slot.undo, bytes.data(), n);
  slot.undoLength.store(n);
}

Status PosixTty::restore() {
  if (restored_) return *restored_;
  restored_ = setMode(fd_, saved_);
  freeSlot(slot_);
  slot_ = -1;
  // A signal held back while the screen was open takes effect now that the
  // terminal is given back.
  if (screenMode_ && heldSignal.load() != 0 && !anyScreenOpen()) dieOf(heldSignal.exchange(0));
  return *restored_;
}

Result<std::shared_ptr<Tty>> openTty(bool screenMode) {
  // A terminal's mouse reports are switched on by escape sequences.
  Result<std::shared_ptr<PosixTty>> t = PosixTty::open("/dev/tty", screenMode);
  if (!t) return t.error();
  return std::shared_ptr<Tty>(*t);
}

Result<KeysDevice> openKeysTty() {
  Result<std::shared_ptr<Tty>> t = openTty(false);
  if (!t) return t.error();
  return KeysDevice{*t, ansiTerminfo()};
}

}  // namespace harbex::term

#endif  // _WIN32
