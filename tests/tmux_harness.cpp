/*
 * Runs a program in a tmux session on a server of its own, feeds it keys, mouse reports and
 * pastes, and reads back its screen, cursor and terminal modes. Commands for the session go
 * through TmuxSession::tmux, which escapes the arguments and has runProgram start the client and
 * collect its output. The constructor wraps the program in a small shell script that leaves
 * terminal modes and the exit status as files in a scratch directory, and exitStatus and the
 * ttyModes methods read those files. Sending input does not wait for the program to react, so a
 * caller follows it with a wait method; these all poll through waitUntil.
 */
#include "tests/tmux_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

constexpr auto kPoll = 20ms;
const char* const kTarget = "main";

// Records the terminal's modes around the program and its exit status, then
// keeps the window as the program left it (tmux's own message for a dead
// pane would scroll it by a line): $1 to $3 are the files for the modes and
// the status, the rest the program.
const char* const kWrapper =
    "b=$1 a=$2 st=$3; shift 3; stty -a >\"$b\" 2>&1; \"$@\"; s=$?; stty -a >\"$a\" 2>&1; "
    "echo $s >\"$st.new\"; mv \"$st.new\" \"$st\"; exec sleep infinity";

// The status stays -1 when the pipe or the spawn failed, so a caller that tests for 0 sees a
// failure to start as any other failure.
struct Ran {
  int status = -1;
  std::string out;
};

// tmux takes an argument that ends in ";" for the end of a command; one
// that ends in "\;" is the argument with a plain ";".
std::string escapeForTmux(const std::string& arg) {
  // Only the last character matters: "ls;" becomes "ls\;", while "a;b" goes through unchanged.
  if (!arg.empty() && arg.back() == ';') return arg.substr(0, arg.size() - 1) + "\\;";
  return arg;
}

std::vector<std::string> tmuxEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // TMUX and TMUX_PANE would tie the client to a session the tests themselves run in. LC_ALL has
    // to go because it would override the LC_CTYPE added below.
    if (entry.starts_with("TMUX=") || entry.starts_with("TMUX_PANE=") || entry.starts_with("LC_ALL=") ||
        entry.starts_with("LC_CTYPE=")) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("LC_CTYPE=C.UTF-8");
  return env;
}

// Runs a program with standard input from /dev/null and returns its status
// and standard output.
Ran runProgram(const std::vector<std::string>& argv) {
  Ran ran;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 loses the
  // flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return ran;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawnp takes pointers to writable strings. They point into args and env, so both vectors
  // must be complete before the pointers are taken and must outlive the call.
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> env = tmuxEnvironment();
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid;
  int spawnError = posix_spawnp(&pid, cargs[0], &fa, nullptr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  // While the parent holds the write end, the read loop below would never see the end of the
  // output.
  close(out[1]);
  if (spawnError != 0) {
    close(out[0]);
    return ran;
  }
  char buf[4096];
  ssize_t n;
  // The output is drained before waitpid: a child that fills the pipe blocks until someone reads,
  // and waiting for it first would hang.
  while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) ran.out.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported the way a shell does it: signal 9 gives 137.
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ran;
}

// A file that does not exist reads as the empty string, which the callers take for "not written
// yet".
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// "rows 24; columns 80; " out of stty -a, so that a resize does not count
// as a change of mode.
std::string withoutSize(std::string modes) {
  for (const char* word : {"rows ", "columns "}) {
    size_t at = modes.find(word);
    if (at == std::string::npos) continue;
    size_t end = modes.find("; ", at);
    // Erases the word, its number and the "; " after it: "speed 38400 baud; rows 24; columns 80;
    // line = 0;" ends as "speed 38400 baud; line = 0;".
    if (end != std::string::npos) modes.erase(at, end + 2 - at);
  }
  return modes;
}

// Closes the quotes around each single quote: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

bool TmuxSession::available() { return runProgram({"tmux", "-V"}).status == 0; }

// Failures do not throw: they leave a message in error_, and the constructor returns early if the
// scratch directory or tmux is missing.
TmuxSession::TmuxSession(std::vector<std::string> argv, TmuxOptions options) {
  static std::atomic<int> sessions{0};
  // The process id separates test programs running at once, the counter the sessions within one of
  // them.
  socket_ = "qorsh-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
  std::string scratch = (std::filesystem::temp_directory_path() / "tmux-harness-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    error_ = "cannot make a scratch directory";
    return;
  }
  // mkdtemp has replaced the X's in place. dir_ is set only after it succeeds, so the destructor
  // removes nothing but a directory made here.
  dir_ = scratch;
  if (!available()) {
    error_ = "tmux is not installed";
    return;
  }
  // One call carries all the commands, since a server without a session may exit between calls.
  // The status line is turned off before the session exists, so that the program gets all the rows
  // asked for.
  std::vector<std::string> args = {"start-server", ";", "set-option", "-g", "status", "off", ";",
                                   "set-option", "-g", "remain-on-exit", "on", ";",
                                   "new-session", "-d", "-s", kTarget, "-x", std::to_string(options.cols),
                                   "-y", std::to_string(options.rows)};
  if (!options.dir.empty()) {
    args.push_back("-c");
    args.push_back(options.dir);
  }
  // "sh" becomes $0, the three files $1 to $3, and everything from /usr/bin/env on is the program
  // the wrapper runs. env wants its -u options first, then the assignments, then the command, so
  // the order of the insertions below matters.
  args.insert(args.end(), {"--", "/bin/sh", "-c", kWrapper, "sh", file("modes.before"), file("modes.after"),
                           file("status"), "/usr/bin/env"});
  for (const std::string& name : options.unset) {
    args.push_back("-u");
    args.push_back(name);
  }
  // The prompt keeps its history in the scratch directory, never in the
  // user's own (options.env may name another place, options.unset HOME's).
  args.insert(args.end(), {"-u", "QORSH_HISTORY"});
  // An assignment would bring back a variable the caller asked to have unset.
  if (std::find(options.unset.begin(), options.unset.end(), "XDG_STATE_HOME") == options.unset.end()) {
    args.push_back("XDG_STATE_HOME=" + file("state"));
  }
  // These follow the default above, so an entry for the same name wins.
  for (const std::string& entry : options.env) args.push_back(entry);
  args.insert(args.end(), argv.begin(), argv.end());
  if (!tmux(args)) error_ = "tmux could not start the session";
}

// The server is killed before its files are removed. The error_code form of remove_all reports a
// failure without throwing out of the destructor.
TmuxSession::~TmuxSession() {
  if (!socket_.empty()) tmux({"kill-server"});
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

// Returns nothing when the client fails; an empty string is a success without output. The socket
// name and the empty configuration keep the user's own server and settings out of it.
std::optional<std::string> TmuxSession::tmux(std::vector<std::string> args) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  for (size_t i = 0; i < args.size(); i++) {
    // A lone ";" separates commands; everything else is an argument.
    argv.push_back(args[i] == ";" ? args[i] : escapeForTmux(args[i]));
  }
  Ran ran = runProgram(argv);
  if (ran.status != 0) return std::nullopt;
  return ran.out;
}

void TmuxSession::type(std::string_view text) {
  // With -l the text is sent as characters, so "Enter" is five letters and not a key; "--" lets it
  // begin with a dash.
  if (!text.empty()) tmux({"send-keys", "-t", kTarget, "-l", "--", std::string(text)});
}

void TmuxSession::keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", kTarget};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void TmuxSession::sendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", kTarget, "-H"};
  // The unsigned type matters: a negative char would be widened and print as ffffffe9 instead of
  // e9.
  for (unsigned char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  if (!bytes.empty()) tmux(args);
}

// Writes an SGR mouse report. Columns and rows count from 0 here and from 1 in the report, so a
// drag at column 4, row 2 without modifiers sends ESC [<32;5;3M. The mods are or-ed into the
// button number and must already be the protocol's bits.
void TmuxSession::mouse(MouseAction action, int col, int row, int mods) {
  int button = 0;
  char final = 'M';
  switch (action) {
    case MouseAction::Press: break;
    case MouseAction::Drag: button = 32; break;
    case MouseAction::Release: final = 'm'; break;
    case MouseAction::WheelUp: button = 64; break;
    case MouseAction::WheelDown: button = 65; break;
  }
  sendBytes("\x1b[<" + std::to_string(button | mods) + ";" + std::to_string(col + 1) + ";" +
            std::to_string(row + 1) + final);
}

void TmuxSession::click(int col, int row) {
  mouse(MouseAction::Press, col, row);
  mouse(MouseAction::Release, col, row);
}

void TmuxSession::clicks(int col, int row, int n) {
  // All in one write, so that however slow the machine, the program reads
  // them as close together as a person's quick clicks.
  std::string cell = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += "\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m";
  sendBytes(bytes);
}

void TmuxSession::paste(std::string_view text, bool keepLineFeeds) {
  std::string path = file("paste");
  {
    // The inner block closes the stream, so the text is on disk before tmux loads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  tmux({"load-buffer", "-b", "harness", path});
  // With -p the paste is bracketed if the program has asked for that, and -d drops the buffer
  // afterwards. Without -r tmux turns line feeds into carriage returns.
  std::vector<std::string> args = {"paste-buffer", "-p", "-d", "-b", "harness", "-t", kTarget};
  if (keepLineFeeds) args.push_back("-r");
  tmux(args);
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", kTarget, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::string TmuxSession::screen() { return tmux({"capture-pane", "-p", "-t", kTarget}).value_or(""); }

std::string TmuxSession::row(int r) {
  std::string s = tmux({"capture-pane", "-p", "-t", kTarget, "-S", std::to_string(r), "-E", std::to_string(r)})
                      .value_or("");
  if (s.ends_with('\n')) s.pop_back();
  return s;
}

std::string TmuxSession::styledScreen() {
  return tmux({"capture-pane", "-p", "-e", "-t", kTarget}).value_or("");
}

bool TmuxSession::waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it is checked at least once even with a zero
  // timeout, and once more after the last sleep.
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

bool TmuxSession::waitFor(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return screen().find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::waitGone(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return screen().find(text) == std::string::npos; }, timeout);
}

std::string TmuxSession::format(std::string_view fmt) {
  std::string out = tmux({"display-message", "-p", "-t", kTarget, std::string(fmt)}).value_or("");
  if (out.ends_with('\n')) out.pop_back();
  return out;
}

std::pair<int, int> TmuxSession::cursor() {
  std::istringstream in(format("#{cursor_x} #{cursor_y}"));
  // Stays at -1, -1 when tmux gives no answer.
  std::pair<int, int> at{-1, -1};
  in >> at.first >> at.second;
  return at;
}

TerminalModes TmuxSession::modes() {
  std::istringstream in(format(
      "#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag} #{mouse_standard_flag} "
      "#{mouse_button_flag} #{mouse_all_flag} #{mouse_sgr_flag} #{mouse_any_flag}"));
  // The values are read in the order of the format above, so the two must change together.
  // Whatever cannot be read stays 0, which means off.
  int v[9] = {};
  for (int& x : v) in >> x;
  TerminalModes m;
  m.alternateScreen = v[0];
  m.cursorVisible = v[1];
  m.keypad = v[2];
  m.keypadCursor = v[3];
  m.mouseStandard = v[4];
  m.mouseButton = v[5];
  m.mouseAll = v[6];
  m.mouseSgr = v[7];
  m.mouseAny = v[8];
  return m;
}

// The pane's process is the wrapper shell and the program is its child; env replaces itself with
// the program and keeps the process id. Returns 0 when there is no child or the exit status is
// already recorded.
int TmuxSession::programPid() {
  std::string shell = format("#{pane_pid}");
  if (shell.empty() || exitStatus()) return 0;
  std::string children = readFile("/proc/" + shell + "/task/" + shell + "/children");
  return std::atoi(children.c_str());
}

bool TmuxSession::signal(int sig) {
  int pid = 0;
  waitUntil([&] { return (pid = programPid()) != 0 || exitStatus().has_value(); }, 5s);
  // The test for 0 is essential: kill with process id 0 would signal the test's own process group.
  return pid != 0 && kill(pid, sig) == 0;
}

// The wrapper renames the finished file into place, so it is either absent or complete.
std::optional<int> TmuxSession::exitStatus() {
  std::string status = readFile(file("status"));
  if (status.empty()) return std::nullopt;
  return std::atoi(status.c_str());
}

bool TmuxSession::waitExit(std::chrono::milliseconds timeout) {
  return waitUntil([&] { return exitStatus().has_value(); }, timeout);
}

std::string TmuxSession::ttyModesBefore() {
  waitUntil([&] { return !readFile(file("modes.before")).empty(); }, 5s);
  return withoutSize(readFile(file("modes.before")));
}

std::string TmuxSession::ttyModesAfter() {
  // The wrapper writes the modes before the status, so once the status is there the modes are
  // complete.
  waitExit();
  return withoutSize(readFile(file("modes.after")));
}

void TmuxSession::startRecording() {
  std::string path = file("recorded");
  // Empties what an earlier recording left and makes sure the file exists before cat appends to
  // it.
  std::ofstream(path, std::ios::trunc).close();
  tmux({"pipe-pane", "-O", "-t", kTarget, "exec cat >> " + shellQuote(path)});
}

// pipe-pane without a command closes the pipe; what was recorded stays readable.
void TmuxSession::stopRecording() { tmux({"pipe-pane", "-t", kTarget}); }

std::string TmuxSession::recorded() { return readFile(file("recorded")); }

bool TmuxSession::waitRecorded(const std::function<bool(const std::string&)>& cond,
                               std::chrono::milliseconds timeout) {
  // The condition is given the whole recording each time, not just what is new.
  return waitUntil([&] { return cond(recorded()); }, timeout);
}

}  // namespace e2e
