// VI's ex commands on big buffers against the standard tools doing the
// same job, side by side in one run:
//   - ":g/5/d" and ":%s/a/b/g" on a file of a million lines, against
//     "sed /5/d" and "sed s/a/b/g" writing the result to a file;
//   - a search for a pattern that occurs nowhere in a 200 MB buffer,
//     against "grep -c".
// For the editor the time of the command alone is the figure compared (it
// keeps its undo step); reading the file in and writing it out is shown
// beside it. Each figure is the median of the runs.
// Beside them, with "goals", the commands that once ran away on two million
// lines, each figure printed beside its goal: ":g/re/s///" within 1.5 times
// the time and memory of ":%s///", and ":g/^/m0" under 3 seconds.
// Usage: viex_bench [runs] [g|s|search|goals]  (the last picks one)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Brask/editor_testing.h"
#include "bench/benchkit.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using brask::tests::EditorFixture;

double secondsOf(const std::function<void()>& fn) {
  auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program with its output going to a file; the wall time.
double timeProgram(std::vector<std::string> argv, const std::string& outPath) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  double secs = secondsOf([&] {
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
      std::fprintf(stderr, "viex_bench: cannot start %s\n", args[0]);
      std::exit(1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  posix_spawn_file_actions_destroy(&actions);
  return secs;
}

struct Figures {
  double command = 0, io = 0, peer = 0;
};

// One ex command on the file in the editor, and the peer on the same file.
Figures compare(const std::string& file, const std::string& command, std::vector<std::string> peer,
                const std::string& dir, int runs, bool write) {
  std::vector<double> cmd, io, other;
  for (int r = 0; r < runs; ++r) {
    EditorFixture f;
    f.files.keepsRecovery = false;
    std::string text;
    double in = secondsOf([&] {
      text = readAll(file);
      f.ed.loadText(text);
    });
    text.clear();
    cmd.push_back(secondsOf([&] {
      if (auto s = f.ed.exCommand(command); !s && s.error().message.rfind("E486", 0) != 0) {
        std::fprintf(stderr, "viex_bench: %s: %s\n", command.c_str(), s.error().message.c_str());
        std::exit(1);
      }
    }));
    double out = 0;
    if (write)
      out = secondsOf([&] {
        std::ofstream o(dir + "/vi.out", std::ios::binary);
        o << f.ed.text();
      });
    io.push_back(in + out);
    other.push_back(timeProgram(peer, dir + "/peer.out"));
  }
  return Figures{bench::median(cmd), bench::median(io), bench::median(other)};
}

// Resident and virtual memory of this process in bytes.
std::pair<double, double> memoryNow() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return {static_cast<double>(resident) * 4096.0, static_cast<double>(pages) * 4096.0};
}

struct Cost {
  double seconds = 0, resident = 0, virt = 0;  // the command's time and the memory it keeps
};

// One ex command on the file, in a child process of its own so that what
// one command leaves allocated cannot hide or inflate another's memory.
Cost costOf(const std::string& file, const std::string& command) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    EditorFixture f;
    f.files.keepsRecovery = false;
    f.ed.loadText(readAll(file));
    auto [r0, v0] = memoryNow();
    Cost c;
    c.seconds = secondsOf([&] {
      if (auto st = f.ed.exCommand(command); !st) {
        std::fprintf(stderr, "viex_bench: %s: %s\n", command.c_str(), st.error().message.c_str());
        _exit(1);
      }
    });
    auto [r1, v1] = memoryNow();
    c.resident = r1 - r0;
    c.virt = v1 - v0;
    if (write(fds[1], &c, sizeof c) != sizeof c) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Cost c;
  bool got = read(fds[0], &c, sizeof c) == sizeof c;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!got) {
    std::fprintf(stderr, "viex_bench: %s failed\n", command.c_str());
    std::exit(1);
  }
  return c;
}

Cost medianCost(const std::string& file, const std::string& command, int runs) {
  std::vector<double> t, r, v;
  for (int i = 0; i < runs; ++i) {
    Cost c = costOf(file, command);
    t.push_back(c.seconds);
    r.push_back(c.resident);
    v.push_back(c.virt);
  }
  return Cost{bench::median(t), bench::median(r), bench::median(v)};
}

// ":g/re/s///" against ":%s///" doing the same on every line, and
// ":g/^/m0" (reversing the buffer), on two million lines.
void goals(const std::string& file, int runs) {
  std::printf("VI ex commands on 2M lines against their goals (median of %d runs)\n", runs);
  Cost all = medianCost(file, "%s/of/OF/", runs);
  Cost each = medianCost(file, "g/of/s/of/OF/", runs);
  auto mb = [](double b) { return b / 1048576.0; };
  std::printf("%-34s %8.3f s  %8.1f MB resident  %8.1f MB virtual\n", ":%s/of/OF/", all.seconds, mb(all.resident),
              mb(all.virt));
  std::printf("%-34s %8.3f s  %8.1f MB resident  %8.1f MB virtual\n", ":g/of/s/of/OF/", each.seconds,
              mb(each.resident), mb(each.virt));
  std::printf("%-34s time %5.2fx, resident %5.2fx, virtual %5.2fx   goal: each within 1.5x\n",
              "  :g/re/s/// against :%s///", each.seconds / all.seconds, each.resident / all.resident,
              each.virt / std::max(all.virt, 1.0));
  Cost rev = medianCost(file, "g/^/m0", runs);
  std::printf("%-34s %8.3f s  %8.1f MB resident                   goal: under 3 s\n", ":g/^/m0", rev.seconds,
              mb(rev.resident));
}

void report(const char* what, const char* peer, const Figures& f) {
  std::printf("%-34s %8.3f s  (+%6.3f s in/out)  %-12s %8.3f s  ratio %5.2f\n", what, f.command, f.io, peer, f.peer,
              f.command / f.peer);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  auto dir = std::filesystem::temp_directory_path() / ("viex_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string d = dir.string();
  std::string million = d + "/million.txt", big = d + "/big.txt";
  std::string only = argc > 2 ? argv[2] : "";
  if (only == "goals") {
    std::string two = d + "/two.txt";
    const char* lines = getenv("VIEX_BENCH_LINES");  // fewer, to try it out
    bench::writeLines(two, lines ? std::atol(lines) : 2000000);
    goals(two, runs);
    std::filesystem::remove_all(dir);
    return 0;
  }
  if (only != "search") bench::writeLines(million, 1000000);
  if (only.empty() || only == "search") bench::writeLines(big, 2500000);  // 200 MB
  setenv("LC_ALL", "C", 1);

  std::printf("VI ex commands against sed and grep (median of %d runs)\n", runs);
  if (only.empty() || only == "g")
    report(":g/5/d, 1M lines", "sed /5/d", compare(million, "g/5/d", {"sed", "/5/d", million}, d, runs, true));
  if (only.empty() || only == "s")
    report(":%s/a/b/g, 1M lines", "sed s/a/b/g",
           compare(million, "%s/a/b/g", {"sed", "s/a/b/g", million}, d, runs, true));
  if (only.empty() || only == "search")
    report("search, no match, 200 MB", "grep -c", compare(big, "/zqxj/", {"grep", "-c", "zqxj", big}, d, runs, false));
  std::filesystem::remove_all(dir);
  return 0;
}
