// Micro-benchmarks of Brask's keys on an 80 by 24 screen in memory: x on
// buffers of a hundred thousand and a million lines (one undo step per key,
// with the memory each step keeps), and keys at the end of one line of
// 50 MB.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::FakeFiles;
using tests::FakeScreen;

// Resident memory of this process in bytes.
double residentBytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * 4096.0;
}

struct Session {
  FakeScreen screen{80, 24};
  FakeFiles files;
  Editor ed{&screen, &files};

  Session() { files.keepsRecovery = false; }
  void type(std::string_view keys) {
    screen.type(keys);
    (void)ed.run();
  }
};

std::string manyLines(std::int64_t n) {
  std::string text;
  for (std::int64_t i = 0; i < n; ++i) text += "line " + std::to_string(i) + " of the text\n";
  return text;
}

// x in the middle of the buffer; every key is an undo step. The counter is
// the memory each step keeps (the undo history is full after 1000 keys, so
// later steps free as much as they keep).
void BM_DeleteChar(benchmark::State& state) {
  Session s;
  s.ed.loadText(manyLines(state.range(0)));
  s.type(std::to_string(state.range(0) / 2) + "G");
  double before = residentBytes();
  std::int64_t keys = 0;
  for (auto _ : state) {
    s.type(keys % 10 == 9 ? "j0x" : "x");
    ++keys;
  }
  if (keys <= 1000) state.counters["bytes_per_undo_step"] = (residentBytes() - before) / static_cast<double>(keys);
}
BENCHMARK(BM_DeleteChar)->Arg(100000)->Arg(1000000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Keys at the end of a single line of 50 MB, wrapped and not.
void BM_KeysAtEndOfLongLine(benchmark::State& state) {
  Session s;
  s.ed.loadText(std::string(50'000'000, 'a') + "\n");
  if (state.range(0) == 0) s.type(":set nowrap<CR>");
  s.type("$");
  std::int64_t keys = 0;
  for (auto _ : state) {
    switch (keys++ % 3) {
      case 0: s.type("x"); break;
      case 1: s.type("ab<Esc>"); break;
      default: s.type("h"); break;
    }
  }
}
BENCHMARK(BM_KeysAtEndOfLongLine)->Arg(1)->Arg(0)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brask

BENCHMARK_MAIN();
