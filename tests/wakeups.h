// How often a process has woken up, read from /proc (Linux): for the idle
// editor test and benchmark, which watch a program that should be asleep.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace e2e {

// The voluntary context switches of every thread of a process so far: each
// is a wake-up from a wait.
inline long long wakeUps(int pid) {
  long long total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("voluntary_ctxt_switches:")) total += std::stoll(line.substr(24));
  }
  return total;
}

}  // namespace e2e
