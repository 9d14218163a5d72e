// A test harness for full-screen programs: runs one program in a tmux
// window of a fixed size and drives it as a user at a terminal would.
//
// Each TmuxSession has a tmux server of its own (a private socket, no
// configuration file, no status line, remain-on-exit), whose one window runs
// the program through a small shell wrapper. The wrapper records the
// terminal's modes (stty -a) just before the program starts and just after
// it ends, and the program's exit status; then it keeps the window open
// untouched, so the program's last screen, its status and the terminal's
// modes can still be read. The server is killed when the session object
// goes away.
//
// Nothing here sleeps for a fixed time: every wait polls tmux until what is
// expected shows or a time-out passes (10 s by default), and then reports
// whether it showed. A typical test:
//
//   e2e::TmuxSession t({DEMO_BINARY, "--flag"}, {.cols = 80, .rows = 24});
//   ASSERT_TRUE(t.ok()) << t.error();
//   ASSERT_TRUE(t.waitFor("Ready")) << t.screen();
//   t.type("hello");
//   t.keys({"Enter", "C-q"});
//   ASSERT_TRUE(t.waitExit());
//   EXPECT_EQ(t.exitStatus(), 0);
//   EXPECT_FALSE(t.modes().alternateScreen);
//   EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

struct TmuxOptions {
  int cols = 80;
  int rows = 24;
  std::string dir = {};                 // working directory; empty: the test's own
  std::vector<std::string> env = {};    // NAME=value entries for the program (TERM too)
  std::vector<std::string> unset = {};  // names taken out of the program's environment
};

enum class MouseAction { Press, Drag, Release, WheelUp, WheelDown };

// Modifier bits for mouse reports.
enum : int { MouseShift = 4, MouseAlt = 8, MouseCtrl = 16 };

// The terminal modes of the window, as tmux keeps them.
struct TerminalModes {
  bool alternateScreen = false;  // #{alternate_on}
  bool cursorVisible = false;    // #{cursor_flag}
  bool keypad = false;           // #{keypad_flag}: application keypad
  bool keypadCursor = false;     // #{keypad_cursor_flag}: application cursor keys
  bool mouseStandard = false;    // #{mouse_standard_flag}: mode 1000
  bool mouseButton = false;      // #{mouse_button_flag}: mode 1002
  bool mouseAll = false;         // #{mouse_all_flag}: mode 1003
  bool mouseSgr = false;         // #{mouse_sgr_flag}: mode 1006

  bool mouseAny = false;         // #{mouse_any_flag}: any of the three
  bool mouseOff() const { return !mouseStandard && !mouseButton && !mouseAll && !mouseAny && !mouseSgr; }
};

class TmuxSession {
 public:
  // Starts argv (a program and its arguments) in a new window of cols by
  // rows cells. The program inherits the test's environment (with TMUX
  // removed and a UTF-8 LC_CTYPE, QORSH_HISTORY taken out and, unless
  // options.unset names it, XDG_STATE_HOME in the session's scratch
  // directory) plus options.env; tmux sets TERM=screen unless options.env
  // gives another.
  explicit TmuxSession(std::vector<std::string> argv, TmuxOptions options = {});
  ~TmuxSession();

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The session started; error() tells why not.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Whether tmux can be run at all (tests skip without it).
  static bool available();

  // --- Input. Everything goes to the program as terminal input. ---
  // Literal text, as if typed.
  void type(std::string_view text);
  // Keys by their tmux names: "Enter", "Escape", "Tab", "BSpace", "Up",
  // "PageDown", "F2", "C-q" (Ctrl), "M-x" (Alt), "S-Up" (Shift)... They
  // arrive as a terminal sends them in the modes the program set (cursor
  // keys as ESC O A in application mode).
  void keys(const std::vector<std::string>& names);
  // Raw bytes, sent as they are.
  void sendBytes(std::string_view bytes);
  // One SGR mouse report (as modes 1002 and 1006 give) at a zero-based cell,
  // with MouseShift, MouseAlt, MouseCtrl or'ed into mods. A Release report
  // is the same button's release; the wheel reports press only.
  void mouse(MouseAction action, int col, int row, int mods = 0);
  // A left click: press and release at the cell.
  void click(int col, int row);
  // n left clicks at the cell, sent at once (a double or triple click).
  void clicks(int col, int row, int n);
  // Pastes text as tmux's paste-buffer -p does: bracketed (ESC [200~ ...
  // ESC [201~) when the program switched bracketed paste on, else as typed.
  // Like a real terminal, tmux turns each line feed into a carriage return,
  // unless keepLineFeeds is set.
  void paste(std::string_view text, bool keepLineFeeds = false);
  // Changes the window's size; the program gets SIGWINCH.
  void resize(int cols, int rows);

  // --- Output. ---
  // The visible screen as text: one line per row ("\n" after each), with
  // trailing blanks dropped.
  std::string screen();
  // One row of it (zero-based), without the line end.
  std::string row(int r);
  // The screen with its colours and attributes as SGR sequences (tmux's
  // capture-pane -e).
  std::string styledScreen();
  // Polls the screen until it contains text; false after the time-out.
  bool waitFor(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Polls until the screen no longer contains text.
  bool waitGone(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Polls until cond is true.
  bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 10s);
  // The cursor's zero-based column and row.
  std::pair<int, int> cursor();
  TerminalModes modes();
  // Any tmux format of the window's pane, e.g. format("#{pane_width}").
  std::string format(std::string_view fmt);

  // --- The program. ---
  // Its process id (0 when it is not running).
  int programPid();
  // Sends it a signal (SIGHUP, SIGTERM, SIGSEGV...); false if it has ended.
  bool signal(int sig);
  // Polls until it has ended.
  bool waitExit(std::chrono::milliseconds timeout = 10s);
  // Its exit status once it has ended (128 + the signal's number when a
  // signal ended it), else nothing. Does not wait.
  std::optional<int> exitStatus();
  // The terminal's modes (stty -a) just before the program started and
  // just after it ended, with the size left out; ttyModesAfter waits for
  // the end.
  std::string ttyModesBefore();
  std::string ttyModesAfter();

  // --- Bytes the program writes (tmux's pipe-pane). ---
  // Keeps every byte the program writes from now on, until stopRecording.
  void startRecording();
  void stopRecording();
  // What was written since startRecording.
  std::string recorded();
  // Polls until cond holds for what was written since startRecording. A
  // frame is one write, so once part of it shows, all of it is there.
  bool waitRecorded(const std::function<bool(const std::string&)>& cond,
                    std::chrono::milliseconds timeout = 10s);

  // Runs a tmux command on this session's server; returns its output, or
  // nothing when it failed.
  std::optional<std::string> tmux(std::vector<std::string> args);

 private:
  std::string file(const std::string& name) const { return dir_ + "/" + name; }

  std::string socket_;
  std::string dir_;  // scratch files: modes, paste text, recording
  std::string error_;
};

}  // namespace e2e
