// EDIT and VI on big files, side by side with two editors of another
// family (jed and mg, as Debian ships them), through the tmux harness of the
// end-to-end tests:
//   - open a 200 MB file of 2.5 million lines, go to its end, quit: wall
//     time and peak resident memory of each editor;
//   - open a 1 GB file the same way (EDIT and VI only);
//   - one key typed at the end of a 100 MB line: the time from the key to
//     the frame that shows it, read straight from a pseudo-terminal.
//   - an idle editor: its wake-ups a second (voluntary context switches
//     of all its threads, from /proc) over 10 s.
//   - typing for 20 s in the middle of the 200 MB file in VI: the bytes it
//     writes (recovery copies and frames), extrapolated to 60 s.
// Usage: edit_bench QORSH_BINARY [runs] [idle|typing]  (that part alone;
// typing comes after idle)
//
// Each editor runs under this program in its measuring mode (edit_bench
// --measure OUT -- PROGRAM ARGS...), which starts it, waits for it and
// writes its wall time, peak memory and exit status to OUT.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tmux_harness.h"
#include "tests/wakeups.h"
#include "bench/benchkit.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kMB = 1e6;

// --- Measuring mode. ---

int measure(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) return 2;
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ofstream out(argv[2]);
  out << seconds << ' ' << ru.ru_maxrss << ' ' << code << '\n';
  return 0;
}

// --- Data. ---

void writeLongLine(const std::string& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk(1 << 20, 'x');
  for (size_t done = 0; done < bytes; done += chunk.size()) {
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), bytes - done)));
  }
  out << '\n';
}

// --- Whole runs through the tmux harness. ---

struct Editor {
  std::string name;
  std::vector<std::string> argv;  // the file name is appended
  std::vector<std::string> endAndQuit;
};

struct Outcome {
  bool ok = false;
  double seconds = 0;
  double rssMB = 0;
  std::string problem;
};

Outcome openGoToEndQuit(const std::string& self, const Editor& ed, const std::string& dir,
                        const std::string& file) {
  Outcome o;
  std::string result = dir + "/measured." + ed.name;
  std::filesystem::remove(result);
  std::vector<std::string> argv = {self, "--measure", result, "--"};
  argv.insert(argv.end(), ed.argv.begin(), ed.argv.end());
  // Named from dir, where the editor starts: VI takes a word beginning with
  // "/" for a switch.
  argv.push_back(std::filesystem::path(file).filename().string());
  e2e::TmuxSession t(argv, {.cols = 80, .rows = 24, .dir = dir,
                            .env = {"HOME=" + dir, "XDG_STATE_HOME=" + dir + "/state"}});
  if (!t.ok()) {
    o.problem = t.error();
    return o;
  }
  if (!t.waitFor("line 0000001", 600s)) {
    o.problem = "the file did not show:\n" + t.screen();
    return o;
  }
  t.keys(ed.endAndQuit);
  if (!t.waitExit(600s) || !t.waitUntil([&] { return std::filesystem::exists(result); })) {
    o.problem = "it did not quit:\n" + t.screen();
    return o;
  }
  std::ifstream in(result);
  long rssKB = 0;
  int status = -1;
  in >> o.seconds >> rssKB >> status;
  o.rssMB = static_cast<double>(rssKB) * 1024 / kMB;
  o.ok = status == 0;
  if (!o.ok) o.problem = "exit status " + std::to_string(status);
  return o;
}

bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string d;
  while (std::getline(dirs, d, ':')) {
    if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

struct Summary {
  double seconds = 0, rssMB = 0;
};

std::optional<Summary> report(const std::string& self, const Editor& ed, const std::string& dir,
                              const std::string& file, int runs) {
  std::vector<double> secs, rss;
  for (int i = 0; i < runs; ++i) {
    Outcome o = openGoToEndQuit(self, ed, dir, file);
    if (!o.ok) {
      std::printf("  %-6s failed: %s\n", ed.name.c_str(), o.problem.c_str());
      return std::nullopt;
    }
    secs.push_back(o.seconds);
    rss.push_back(o.rssMB);
  }
  Summary s{bench::median(secs), bench::median(rss)};
  std::printf("  %-6s %7.2f s %8.0f MB peak\n", ed.name.c_str(), s.seconds, s.rssMB);
  std::fflush(stdout);
  return s;
}

// --- A key on a long line, through a pseudo-terminal. ---

class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 24;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
      if (slave > 2) close(slave);
      close(master_);
      if (chdir(dir.c_str()) != 0) _exit(126);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(slave);
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && pid_ > 0; }
  pid_t pid() const { return pid_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  // Reads until what came since the last mark holds text; false after the
  // time-out.
  bool readUntil(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (seen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !readSome(left)) return false;
    }
    return true;
  }
  // Reads what comes until nothing more comes for quiet.
  void drain(std::chrono::milliseconds quiet) {
    while (readSome(quiet)) {
    }
  }
  // Waits up to timeout for output; false when none came.
  bool readSome(std::chrono::milliseconds timeout) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    seen_.append(buf, static_cast<size_t>(n));
    return true;
  }
  void mark() { seen_.clear(); }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

// How one editor is driven on the long line.
struct LongLineKeys {
  std::string name;
  std::string command;  // the command line, with long.txt
  std::string ready;    // shown once the file is loaded
  std::string toEnd;
  std::string keys;     // one of them per measured key, in turn
  std::string quit;     // leaves without saving
  std::string quitAnswer;
};

void keyOnLongLine(const std::string& qorsh, const std::string& dir, const LongLineKeys& how) {
  std::string file = dir + "/long.txt";
  PtyProgram p({qorsh, "/c", how.command}, dir, {"TERM=xterm", "HOME=" + dir, "XDG_STATE_HOME=" + dir + "/state"});
  if (!p.ok() || !p.readUntil(how.ready, 60s)) {
    std::printf("  %-6s failed: the editor did not start\n", how.name.c_str());
    return;
  }
  // A frame only sends the cells that changed, so it is known by its
  // arrival: the editor writes nothing but the frames that follow events.
  p.send(how.toEnd);
  p.drain(500ms);
  std::vector<double> ms;
  for (int i = 0; i < 30; ++i) {
    p.mark();
    auto t0 = Clock::now();
    p.send(std::string(1, how.keys[static_cast<size_t>(i) % how.keys.size()]));
    if (!p.readSome(10s)) {
      std::printf("  %-6s failed: the key did not show\n", how.name.c_str());
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    p.drain(20ms);
  }
  std::printf(
      "  %-6s key to frame: median %.2f ms, slowest %.2f ms over %zu keys (goal: at most 30 ms)\n",
      how.name.c_str(), bench::median(ms), *std::max_element(ms.begin(), ms.end()), ms.size());
  p.send(how.quit);
  if (!how.quitAnswer.empty()) {
    p.readUntil("Save it now?", 5s);
    p.send(how.quitAnswer);
  }
}

// --- An idle editor, through a pseudo-terminal. ---

// The editor is started on a small file, given one change (so that its
// recovery copy is due and written), left alone for 2 s and then watched
// for 10 s.
void idleWakeUps(const std::string& qorsh, const std::string& dir, const LongLineKeys& how) {
  std::ofstream(dir + "/idle.txt") << "one line\n";
  PtyProgram p({qorsh, "/c", how.command}, dir, {"TERM=xterm", "HOME=" + dir, "XDG_STATE_HOME=" + dir + "/state"});
  if (!p.ok() || !p.readUntil(how.ready, 30s)) {
    std::printf("  %-6s failed: the editor did not start\n", how.name.c_str());
    return;
  }
  p.send(how.keys);
  p.drain(2s);
  long long before = e2e::wakeUps(p.pid());
  auto t0 = Clock::now();
  p.drain(10s);  // nothing comes: the editor writes only after events
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  long long after = e2e::wakeUps(p.pid());
  std::printf("  %-6s idle: %.1f wake-ups a second over %.0f s (goal: 0)\n", how.name.c_str(),
              static_cast<double>(after - before) / seconds, seconds);
  p.send(how.quit);
  if (!how.quitAnswer.empty()) {
    p.readUntil("Save it now?", 5s);
    p.send(how.quitAnswer);
  }
}

// --- Typing in a large file, through a pseudo-terminal. ---

// The bytes a process has handed to write calls so far (its frames
// included, which are small).
long long bytesWritten(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("wchar:")) return std::stoll(line.substr(6));
  return -1;
}

// VI on the file, a line opened in its middle, ten keys a second for the
// given time, then Esc and two quiet seconds for the last copy: what the
// editor wrote, and that rate over 60 s.
void typingWrites(const std::string& qorsh, const std::string& dir, const std::string& ready, int seconds) {
  PtyProgram p({qorsh, "/c", "vi lines.txt"}, dir, {"TERM=xterm", "HOME=" + dir, "XDG_STATE_HOME=" + dir + "/state"});
  if (!p.ok() || !p.readUntil(ready, 60s)) {
    std::printf("  brask  failed: the editor did not start\n");
    return;
  }
  p.send("1250000Go");
  p.drain(500ms);
  long long before = bytesWritten(p.pid());
  auto t0 = Clock::now();
  for (int i = 0; i < seconds * 10; ++i) {
    p.send(std::string(1, static_cast<char>('a' + i % 26)));
    p.drain(100ms);
  }
  p.send("\x1b");
  p.drain(2s);
  double typed = std::chrono::duration<double>(Clock::now() - t0).count();
  long long after = bytesWritten(p.pid());
  double mb = static_cast<double>(after - before) / kMB;
  std::printf("  brask  wrote %.2f MB in %.0f s of typing: %.2f MB for 60 s (goal: under 50 MB)\n", mb, typed,
              mb * 60 / typed);
  p.send(":q!\r");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return measure(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: edit_bench QORSH_BINARY [runs]\n");
    return 2;
  }
  if (!e2e::TmuxSession::available()) {
    std::printf("edit_bench: tmux is not installed; skipped\n");
    return 0;
  }
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::string qorsh = std::filesystem::canonical(argv[1]).string();
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::string dir = (std::filesystem::temp_directory_path() / "edit-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;

  const Editor velmo{"velmo", {qorsh, "/c", "edit"}, {"C-End", "C-q"}};
  const Editor brask{"brask", {qorsh, "/c", "vi"}, {"G", ":", "q", "Enter"}};
  std::vector<Editor> peers;
  for (const char* name : {"jed", "mg"}) {
    if (onPath(name)) {
      peers.push_back({name, {name}, {"M->", "C-x", "C-c"}});
    }
  }

  std::printf("An idle editor after one change\n");
  idleWakeUps(qorsh, dir, {"velmo", "edit idle.txt", "00001:001", "", "x", "\x11", "n"});
  idleWakeUps(qorsh, dir, {"brask", "vi idle.txt", "9B", "", "x", ":q!\r", ""});
  if (argc > 3 && std::strcmp(argv[3], "idle") == 0) {
    std::filesystem::remove_all(dir);
    return 0;
  }

  std::string file = dir + "/lines.txt";
  bench::writeLines(file, 2'500'000);
  std::printf("Typing in the middle of a %.0f MB file: the recovery copies' writes (20 s, extrapolated)\n",
              static_cast<double>(std::filesystem::file_size(file)) / kMB);
  typingWrites(qorsh, dir, "2500000L", 20);
  if (argc > 3 && std::strcmp(argv[3], "typing") == 0) {
    std::filesystem::remove_all(dir);
    return 0;
  }
  double size = static_cast<double>(std::filesystem::file_size(file)) / kMB;
  std::printf("Open a %.0f MB file of 2,500,000 lines, go to its end, quit (median of %d runs)\n",
              size, runs);
  std::optional<Summary> mine[] = {report(self, velmo, dir, file, runs), report(self, brask, dir, file, runs)};
  std::optional<double> fastest;
  for (const Editor& ed : peers) {
    if (auto s = report(self, ed, dir, file, runs)) {
      fastest = fastest ? std::min(*fastest, s->seconds) : s->seconds;
    }
  }
  for (size_t i = 0; i < 2; ++i) {
    if (!mine[i]) continue;
    const char* name = i == 0 ? "velmo" : "brask";
    if (fastest) {
      std::printf("  %s / fastest peer: %.2fx time (goal: at most 1.0x)\n", name, mine[i]->seconds / *fastest);
    }
    std::printf("  %s peak memory / file size: %.2fx (goal: at most 1.5x)\n", name, mine[i]->rssMB / size);
  }
  std::filesystem::remove(file);

  file = dir + "/huge.txt";
  bench::writeLines(file, 12'500'000);
  std::printf("Open a %.0f MB file, go to its end, quit\n",
              static_cast<double>(std::filesystem::file_size(file)) / kMB);
  report(self, velmo, dir, file, 1);
  report(self, brask, dir, file, 1);
  std::filesystem::remove(file);

  std::printf("One key typed at the end of a 100 MB line\n");
  writeLongLine(dir + "/long.txt", 100'000'000);
  keyOnLongLine(qorsh, dir, {"velmo", "edit long.txt", "00001:001", "\x1b[F", "zy", "\x11", "n"});
  // In VI each key deletes the last character, one undo step each.
  keyOnLongLine(qorsh, dir, {"brask", "vi long.txt", "1L, 100000001B", "$", "x", ":q!\r", ""});
  std::filesystem::remove(dir + "/long.txt");

  std::filesystem::remove_all(dir);
  return 0;
}
