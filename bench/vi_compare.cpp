// Brask against the emacs-style editors jed and mg, each driven the same
// way through the tmux harness: open a 200 MB file of 2.5 million lines, go
// to its last line, quit. Prints the median wall time and peak resident
// memory of each, then the same for Brask on a 1 GB file.
//
//   vi_compare QORSH_BINARY [runs]
//
// Each editor runs under this program's --measure mode, which starts it,
// waits for it and writes its wall time and peak resident memory to a file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tmux_harness.h"

namespace {

using namespace std::chrono_literals;

struct Measure {
  double seconds = 0;
  double peakMB = 0;
};

// --measure OUT -- PROGRAM ARGS...: runs the program and writes
// "seconds peak-kilobytes" to OUT.
int measure(int argc, char** argv) {
  if (argc < 5) return 2;
  const char* out = argv[2];
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ofstream(out) << seconds << " " << usage.ru_maxrss << "\n";
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file of `lines` lines of 80 bytes each, the line feed included, in
// dir; returns its name.
std::string makeFile(const std::string& dir, const std::string& name, long lines) {
  std::ofstream f(dir + "/" + name, std::ios::binary);
  char text[81];
  for (long i = 1; i <= lines; ++i) {
    std::snprintf(text, sizeof text, "%-79s\n", ("line " + std::to_string(1000000000 + i).substr(1) +
                                                  " of the benchmark text, the same length every time").c_str());
    f.write(text, 80);
  }
  return name;
}

struct Editor {
  std::string name;
  std::vector<std::string> argv;  // the file name is appended
  std::vector<std::vector<std::string>> keys;  // to the last line, then quit
};

// One run: start, wait until the text shows, send the keys, wait for the end.
std::optional<Measure> runOnce(const std::string& self, const Editor& ed, const std::string& dir,
                               const std::string& file) {
  // The file is named relative to dir, where the editor starts.
  std::string out = dir + "/measure.txt";
  std::filesystem::remove(out);
  std::vector<std::string> argv = {self, "--measure", out, "--"};
  argv.insert(argv.end(), ed.argv.begin(), ed.argv.end());
  argv.push_back(file);
  e2e::TmuxSession t(argv, {.cols = 80, .rows = 24, .dir = dir,
                            .env = {"HOME=" + dir, "XDG_STATE_HOME=" + dir + "/state"}});
  if (!t.ok() || !t.waitFor("line 000000001", 600s)) {
    std::fprintf(stderr, "%s did not show the file:\n%s\n", ed.name.c_str(), t.screen().c_str());
    return std::nullopt;
  }
  for (const auto& k : ed.keys) t.keys(k);
  if (!t.waitExit(600s)) {
    std::fprintf(stderr, "%s did not quit:\n%s\n", ed.name.c_str(), t.screen().c_str());
    return std::nullopt;
  }
  std::ifstream in(out);
  double seconds = 0, kb = 0;
  if (!(in >> seconds >> kb)) return std::nullopt;
  return Measure{seconds, kb / 1024};
}

std::optional<Measure> median(const std::string& self, const Editor& ed, const std::string& dir,
                              const std::string& file, int runs) {
  std::vector<Measure> got;
  for (int i = 0; i < runs; ++i) {
    auto m = runOnce(self, ed, dir, file);
    if (!m) return std::nullopt;
    got.push_back(*m);
  }
  auto mid = [&](auto field) {
    std::vector<double> v;
    for (const Measure& m : got) v.push_back(m.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return Measure{mid(&Measure::seconds), mid(&Measure::peakMB)};
}

bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--measure") return measure(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vi_compare QORSH_BINARY [runs]\n");
    return 2;
  }
  if (!e2e::TmuxSession::available()) {
    std::fprintf(stderr, "vi_compare: tmux is not installed\n");
    return 1;
  }
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::string qorsh = std::filesystem::canonical(argv[1]).string();
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  std::string dir = (std::filesystem::temp_directory_path() / "vi-compare-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const double fileMB = 2'500'000 * 80 / 1e6;
  std::string big = makeFile(dir, "big.txt", 2'500'000);

  const Editor brask{"brask", {qorsh, "/C", "VI"}, {{"G"}, {":", "q", "Enter"}}};
  const std::vector<Editor> peers = {
      {"jed", {"jed"}, {{"Escape", ">"}, {"C-x", "C-c"}}},
      {"mg", {"mg"}, {{"Escape", ">"}, {"C-x", "C-c"}}},
  };
  std::printf("Open %.0f MB of 2.5 million lines, go to the end, quit (median of %d):\n", fileMB, runs);
  int failures = 0;
  auto mine = median(self, brask, dir, big, runs);
  if (!mine) return 1;
  std::printf("  %-6s %7.2f s %8.0f MB peak (%.2fx the file)\n", "brask", mine->seconds, mine->peakMB,
              mine->peakMB / fileMB);
  double fastest = 0;
  for (const Editor& peer : peers) {
    if (!installed(peer.argv[0])) {
      std::printf("  %-6s not installed\n", peer.name.c_str());
      continue;
    }
    auto m = median(self, peer, dir, big, runs);
    if (!m) {
      ++failures;
      continue;
    }
    std::printf("  %-6s %7.2f s %8.0f MB peak\n", peer.name.c_str(), m->seconds, m->peakMB);
    if (fastest == 0 || m->seconds < fastest) fastest = m->seconds;
  }
  if (fastest > 0) std::printf("  brask / fastest peer: %.2fx the time\n", mine->seconds / fastest);
  std::filesystem::remove(dir + "/" + big);

  std::string huge = makeFile(dir, "huge.txt", 12'500'000);
  auto h = median(self, brask, dir, huge, 1);
  if (h)
    std::printf("Open 1000 MB of 12.5 million lines, go to the end, quit: brask %.2f s %.0f MB peak\n", h->seconds,
                h->peakMB);
  else
    ++failures;
  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
