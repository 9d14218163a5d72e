// Work shared out among the machine's cores.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace harbex {

// The number of threads worth starting for work that splits evenly.
inline size_t coreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs work(0) ... work(n - 1) at once, one thread each, and returns when
// all are done; the share of a thread that cannot be started runs on this
// one after the others. work must not throw.
template <class Work>
void inParallel(size_t n, const Work& work) {
  std::vector<std::thread> threads;
  std::vector<size_t> leftover;
  threads.reserve(n);
  leftover.reserve(n);
  for (size_t i = 1; i < n; ++i) {
    try {
      threads.emplace_back([&work, i] { work(i); });
    } catch (const std::system_error&) {
      leftover.push_back(i);
    }
  }
  if (n > 0) work(0);
  for (auto& t : threads) t.join();
  for (size_t i : leftover) work(i);
}

}  // namespace harbex
