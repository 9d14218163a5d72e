// Micro-benchmarks of Brask's keys on an 80 by 24 screen in memory: x on
// buffers of a hundred thousand and a million lines (one undo step per key,
// with the memory each step keeps), keys at the end of one line of 50 MB,
// and a full screen of a batch file drawn with and without its colours.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "Brask/editor_testing.h"
#include "Qorsh/shell.h"
#include "Qorsh/vi.h"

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

// A full screen of a batch file of typical lines drawn with the prompt's
// colours (first argument 1) and without them (0): after a page forward
// (second argument 1: every line new on the screen) and after a cursor
// move (0: the same lines again, their colours kept from the frame
// before). The label says which; compare the times in pairs.
void BM_DrawBatchScreen(benchmark::State& state) {
  qorsh::Drives drives;
  drives.set('C', "/");
  qorsh::Shell sh = qorsh::Shell::create(drives, "C:\\", harbex::Host{});
  sh.setVar("target", "C:\\out");
  const char* kinds[] = {
      "@echo off",
      "rem Builds the pieces into %target% and reports what it did",
      ":build",
      "if not exist \"%target%\" mkdir \"%target%\" >nul 2>&1",
      "for %%f in (*.txt) do copy /y \"%%f\" \"%target%\\%%~nf.bak\" || goto failed",
      "set /a count=count+1 & echo Copied %count% files to %target% (so far)",
      "call :report \"%undefined%\" && exit /b 0",
      "    echo   an indented line with some words in it and nothing special",
  };
  std::string text;
  for (int i = 0; i < 24 * 400; ++i) text += std::string(kinds[i % 8]) + "\r\n";
  Session s;
  s.files.files["build.bat"] = text;
  const bool coloured = state.range(0) != 0, paging = state.range(1) != 0;
  if (coloured) s.ed.setColourer(qorsh::viColourer(sh));
  (void)s.ed.open("build.bat");
  s.type("gg");
  std::int64_t keys = 0;
  for (auto _ : state) {
    ++keys;
    if (paging) s.type(keys % 390 == 0 ? "gg" : "<C-F>");
    else s.type(keys % 2 ? "j" : "k");
  }
  state.SetLabel(std::string(coloured ? "coloured" : "plain") + (paging ? ", page forward" : ", cursor move"));
}
BENCHMARK(BM_DrawBatchScreen)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brask

BENCHMARK_MAIN();
