/*
 * Runs the terminal device against a pseudo-terminal and checks both the bytes that pass through
 * and the mode left behind. Input is typed and output collected on the master side, while a
 * separate descriptor of the terminal side shows the mode even after the device, or a whole child
 * process, is gone. Signals that end a process are raised in exit tests, so the parent can look at
 * the terminal afterwards. A second fixture puts a full screen on the same setup.
 */
#include "Harbex/term/tty_posix.h"

#include "Harbex/term/fullscreen.h"
#include "Harbex/term/keys.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace harbex::term {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: the test plays the user on the master side and looks
// at the mode through its own descriptor of the terminal side.
class PtyTest : public testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pair from becoming the test's controlling terminal, so closing the master
    // later cannot hang up the test itself.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    path_ = ptsname(master_);
    observer_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(observer_, 0);
    // The usual cooked mode of an interactive terminal.
    termios t{};
    ASSERT_EQ(tcgetattr(observer_, &t), 0);
    t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(tcsetattr(observer_, TCSANOW, &t), 0);
    // Read back instead of copied from t, because tcsetattr succeeds even when only some of the
    // changes were taken.
    cooked_ = mode();
  }

  void TearDown() override {
    close(observer_);
    close(master_);
  }

  // The mode belongs to the terminal, not to a descriptor, so observer_ sees what the device sets
  // through its own.
  termios mode() {
    termios t{};
    EXPECT_EQ(tcgetattr(observer_, &t), 0);
    return t;
  }

  bool isRaw() {
    termios t = mode();
    // Output processing must still be on, and VMIN of 1 lets a read return as soon as one byte is
    // there.
    return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (ICRNL | IXON)) &&
           (t.c_oflag & OPOST) && t.c_cc[VMIN] == 1;
  }

  bool isCooked() {
    termios t = mode();
    return t.c_lflag == cooked_.c_lflag && t.c_iflag == cooked_.c_iflag &&
           t.c_oflag == cooked_.c_oflag && t.c_cflag == cooked_.c_cflag;
  }

  std::shared_ptr<PosixTty> openTerminal() {
    Result<std::shared_ptr<PosixTty>> t = PosixTty::open(path_);
    EXPECT_TRUE(t) << (t ? "" : t.error().message);
    return t ? *t : nullptr;
  }

  // A failed assertion here leaves only this helper; the calling test goes on.
  void type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string shown() {
    std::string out;
    char buf[256];
    pollfd p = {master_, POLLIN, 0};
    // Ends after 200 ms of silence, so a call that finds nothing takes that long.
    while (poll(&p, 1, 200) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  int master_ = -1;
  int observer_ = -1;
  std::string path_;
  termios cooked_{};
};

TEST_F(PtyTest, RawWhileOpenAndBackAfterRestore) {
  auto t = openTerminal();
  ASSERT_TRUE(t);
  EXPECT_TRUE(isRaw());
  ASSERT_TRUE(t->pause());
  EXPECT_TRUE(isCooked());
  ASSERT_TRUE(t->pause());
  EXPECT_TRUE(isCooked());
  ASSERT_TRUE(t->resume());
  EXPECT_TRUE(isRaw());
  ASSERT_TRUE(t->restore());
  EXPECT_TRUE(isCooked());
  EXPECT_TRUE(t->restore());
  EXPECT_FALSE(t->resume());  // a restored terminal stays restored
  EXPECT_TRUE(isCooked());
}

TEST_F(PtyTest, DestructionRestores) {
  // The returned pointer is a temporary, so the device is destroyed at the end of this statement,
  // before the check.
  openTerminal();
  EXPECT_TRUE(isCooked());
}

TEST_F(PtyTest, ReadsKeysRawWithTimeOut) {
  auto t = openTerminal();
  ASSERT_TRUE(t);
  char buf[256];
  auto start = std::chrono::steady_clock::now();
  Result<size_t> n = t->readTimeout(buf, sizeof buf, 30ms);
  ASSERT_TRUE(n);
  // A time-out is a success with zero bytes, not an error.
  EXPECT_EQ(*n, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

  // Cooked mode would turn these into an interrupt, stopped output and "\n".
  type("\x03\x13\r");  // Ctrl+C, Ctrl+S and Enter arrive as bytes
  n = t->readTimeout(buf, sizeof buf, 1000ms);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), "\x03\x13\r");
  EXPECT_EQ(shown(), "");  // no echo
}

TEST_F(PtyTest, WritesWithOutputProcessing) {
  auto t = openTerminal();
  ASSERT_TRUE(t);
  Result<size_t> n = t->write("a\nb\r\n");
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 5u);
  // Each "\n" gains a "\r", also one that already had it: 5 bytes written, 7 shown. The result
  // counts the bytes handed in.
  EXPECT_EQ(shown(), "a\r\nb\r\r\n");
}

TEST_F(PtyTest, LongWriteGoesOutWhole) {
  auto t = openTerminal();
  ASSERT_TRUE(t);
  std::string big(200000, 'x');
  std::string got;
  // The reader has to run during the write, which would otherwise block once the terminal's buffer
  // is full. The text has no newline, so output processing adds nothing and the lengths can match.
  std::thread reader([&] { got = shown(); });
  Result<size_t> n = t->write(big);
  reader.join();
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, big.size());
  EXPECT_EQ(got, big);
}

TEST_F(PtyTest, SizeAndResize) {
  auto t = openTerminal();
  ASSERT_TRUE(t);
  winsize ws{};
  ws.ws_col = 132;
  ws.ws_row = 43;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  Result<std::pair<int, int>> size = t->size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (std::pair{132, 43}));

  // Setting the size has left no token; the signal is raised by hand below.
  EXPECT_FALSE(t->resized().tryTake());
  raise(SIGWINCH);
  raise(SIGWINCH);
  char buf[16];
  Result<size_t> n = t->readTimeout(buf, sizeof buf, 20ms);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
  EXPECT_TRUE(t->resized().tryTake());
  EXPECT_FALSE(t->resized().tryTake());  // two changes, one token
}

TEST_F(PtyTest, KeysOverTheTerminal) {
  auto t = openTerminal();
  ASSERT_TRUE(t);
  Keys keys(t, ansiTerminfo());
  // The last ESC has nothing after it, so it must come out as Escape and not wait forever as the
  // start of a sequence.
  type("\x1b[A\x1b");
  EXPECT_EQ(*keys.readKey(), screen::kCodeUp);
  EXPECT_EQ(*keys.readKey(), screen::kCodeEscape);
  ASSERT_TRUE(keys.pause());
  EXPECT_TRUE(isCooked());
  ASSERT_TRUE(keys.resume());
  EXPECT_TRUE(isRaw());
  ASSERT_TRUE(keys.close());
  EXPECT_TRUE(isCooked());
}

TEST_F(PtyTest, OpeningSomethingElseFails) {
  // This path opens but is no terminal; the second one fails already at opening.
  Result<std::shared_ptr<PosixTty>> t = PosixTty::open("/dev/null");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message, "/dev/null is not a terminal");
  EXPECT_FALSE(PosixTty::open("/nonexistent/tty"));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Clang is asked through __has_feature in a nested #if, since a preprocessor without it could not
// parse the call.
#define QORSH_SANITIZER_TAKES_SEGV 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QORSH_SANITIZER_TAKES_SEGV 1
#endif
#endif

TEST_F(PtyTest, FatalSignalRestoresTheTerminal) {
#ifdef QORSH_SANITIZER_TAKES_SEGV
  // The address and thread sanitizers take SIGSEGV for themselves.
  const int signals[] = {SIGTERM, SIGHUP};
#else
  const int signals[] = {SIGTERM, SIGHUP, SIGSEGV};
#endif
  for (int sig : signals) {
    // The exit codes only tell how far the child came; any normal exit fails the test, as death by
    // the signal is expected.
    EXPECT_EXIT(
        {
          auto t = PosixTty::open(path_);
          if (!t) exit(1);
          raise(sig);
          exit(2);
        },
        testing::KilledBySignal(sig), "")
        << sig;
    EXPECT_TRUE(isCooked()) << sig;
  }
}

// A screen over the terminal device, as the editors use it.
class PtyScreenTest : public PtyTest {
 protected:
  std::shared_ptr<Screen> openScreenHere() {
    // Screen mode is what lets SIGHUP and SIGTERM end the input before they end the program.
    Result<std::shared_ptr<PosixTty>> t = PosixTty::open(path_, true);
    if (!t) return nullptr;
    ScreenSettings s = *screenSettingsFor("xterm", false);
    Result<std::shared_ptr<Screen>> screen = Screen::create(*t, ansiTerminfo(), s);
    return screen ? *screen : nullptr;
  }

  // Waits until the condition holds; false after five seconds.
  static bool eventually(const std::function<bool()>& cond) {
    for (int i = 0; i < 500; i++) {
      if (cond()) return true;
      std::this_thread::sleep_for(10ms);
    }
    // One more look, so a condition met during the last sleep still counts.
    return cond();
  }

  // Searched for as one string, so the order counts: mouse reporting and bracketed paste go off
  // before the alternate screen is left.
  const std::string undoneModes = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?2004l\x1b[?1049l";
};

TEST_F(PtyScreenTest, ContinuingSetsRawInputAgainAndRedraws) {
  auto s = openScreenHere();
  ASSERT_TRUE(s);
  s->setCell(2, 1, screen::Cell{U'a'});
  ASSERT_TRUE(s->flush());
  // Drains the first drawing, so that what is collected later can only come from the redraw.
  shown();
  // What a shell does to the terminal while the program is stopped.
  ASSERT_EQ(tcsetattr(observer_, TCSANOW, &cooked_), 0);
  raise(SIGCONT);
  // A poll (the editors wait in one whenever they are idle) takes it.
  Result<std::optional<screen::Event>> none = s->pollEventFor(std::chrono::milliseconds(50));
  ASSERT_TRUE(none);
  EXPECT_TRUE(eventually([&] { return isRaw(); }));
  std::string redraw;
  EXPECT_TRUE(eventually([&] {
    // Collected across calls, since the output may arrive in pieces.
    redraw += shown();
    // Cell (2, 1) counts from 0 with the column first; the escape sequence counts from 1 with the
    // row first, hence 2;3.
    return redraw.find("\x1b[2;3Ha") != std::string::npos;
  })) << testing::PrintToString(redraw);
  EXPECT_NE(redraw.find("\x1b[?1049h"), std::string::npos);
  ASSERT_TRUE(s->close());
  EXPECT_TRUE(isCooked());
}

TEST_F(PtyScreenTest, HangUpAndTerminateEndTheInputFirst) {
  for (int sig : {SIGHUP, SIGTERM}) {
    // Exit code 4 means that closing the screen returned without the held-back signal taking
    // effect.
    EXPECT_EXIT(
        {
          auto s = openScreenHere();
          if (!s) exit(1);
          raise(sig);
          Result<screen::Event> ev = s->pollEvent();
          if (ev || !ev.error().is(ErrKind::Eof)) exit(2);
          std::string want = sig == SIGHUP ? "the terminal was hung up" : "the program was asked to end";
          if (ev.error().message != want) exit(3);
          (void)s->close();  // the signal takes effect here
          exit(4);
        },
        testing::KilledBySignal(sig), "")
        << sig;
    EXPECT_TRUE(isCooked()) << sig;
    std::string out = shown();
    EXPECT_NE(out.rfind(undoneModes), std::string::npos) << sig << testing::PrintToString(out);
  }
}

TEST_F(PtyScreenTest, FatalSignalWritesTheUndoBytes) {
  // SIGQUIT dumps core by default; the zero limit keeps the child from leaving a core file.
  EXPECT_EXIT(
      {
        rlimit noCore{};
        setrlimit(RLIMIT_CORE, &noCore);
        auto s = openScreenHere();
        if (!s) exit(1);
        s->showCursor(0, 0, screen::CursorBlock);
        (void)s->flush();
        raise(SIGQUIT);
        exit(2);
      },
      testing::KilledBySignal(SIGQUIT), "");
  EXPECT_TRUE(isCooked());
  std::string out = shown();
  EXPECT_NE(out.find("\x1b[m\x1b[0 q\x1b[?25h\x1b[?1l\x1b>" + undoneModes), std::string::npos)
      << testing::PrintToString(out);
}

}  // namespace
}  // namespace harbex::term
