// Micro-benchmarks of the interpreter's per-line work: parsing a typical
// line and a 1 MB line, percent expansion of a 1 MB line, SET /A on a
// mixed expression; and the prompt's work on a key: colouring and redrawing
// a line of 200 and of 10,000 characters (goals: 0.2 ms and 5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Qorsh/batch.h"
#include "Qorsh/expand.h"
#include "Qorsh/lineedit.h"
#include "Qorsh/linecolor.h"
#include "Qorsh/parse.h"
#include "Qorsh/set.h"
#include "Qorsh/shell.h"

namespace qorsh {
namespace {

constexpr size_t kMegabyte = 1 << 20;

Shell benchShell() {
  Drives drives;
  drives.set('C', "/");
  Shell sh = Shell::create(drives, "C:\\", harbex::Host{});
  sh.setVar("a", "Hello World of batch files");
  sh.setVar("b", "another value here");
  sh.setVar("y", "12");
  sh.setVar("z", "0x2A");
  // The expansion benchmark reads %1 and %~2 from these arguments. Entry 0 is the batch name, so
  // %1 is "first", and the second argument has quotes for %~2 to strip.
  sh.batch = std::make_shared<BatchFile>();
  sh.batch->name = "bench.bat";
  sh.batch->args = {"bench.bat", "first", "\"second arg\""};
  return sh;
}

// Repeats piece until the text is at least n bytes long.
std::string repeatTo(std::string_view piece, size_t n) {
  std::string out;
  // The loop overshoots n by less than one piece, so this reserve avoids regrowth. A non-zero n
  // needs a non-empty piece, or the loop never ends.
  out.reserve(n + piece.size());
  while (out.size() < n) out += piece;
  return out;
}

const char* const kTypicalLine =
    "if /i \"first\"==\"%~1\" (echo found \"a b\" ^& more >>log.txt 2>&1) else set /a n+=1";

void BM_ParseTypicalLine(benchmark::State& state) {
  for (auto _ : state) {
    ParseResult r = parseLine(kTypicalLine);
    // Keeps the parse from being optimised away; r is destroyed inside the loop, so freeing the
    // result is timed too.
    benchmark::DoNotOptimize(r.node.get());
  }
}
BENCHMARK(BM_ParseTypicalLine);

void BM_ParseMegabyteLine(benchmark::State& state) {
  // Quotes protect one ampersand and a caret the other, so the text stays a single echo command.
  std::string line = "echo " + repeatTo("word \"quoted & text\" ^& caret 2>nul ", kMegabyte);
  for (auto _ : state) {
    ParseResult r = parseLine(line);
    benchmark::DoNotOptimize(r.node.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ParseMegabyteLine)->Unit(benchmark::kMillisecond);

void BM_ExpandMegabyteLine(benchmark::State& state) {
  Shell sh = benchShell();
  // With benchShell's values, %b:~2,3% gives "oth" and %a:o=0% gives "Hell0 W0rld 0f batch files";
  // %undefined% is never set.
  std::string line = repeatTo("text %a% %b:~2,3% %a:o=0% %1 %~2 100%% %undefined% ", kMegabyte);
  for (auto _ : state) {
    std::string out = expandPercent(sh, line, true);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ExpandMegabyteLine)->Unit(benchmark::kMillisecond);

void BM_SetArithMixed(benchmark::State& state) {
  Shell sh = benchShell();
  for (auto _ : state) {
    // By SET /A's rules, y=12 and z=42 give 268 | (0 ^ -6) = -2 for x, then w = 0 + 2 = 2. The
    // shell outlives the iterations, so n keeps growing.
    setArith(sh, "x = (y * 3 + 0x1F) << 2 | z % 7 ^ ~5, w = x / 3 - -2, n += 1");
    benchmark::DoNotOptimize(sh.errorlevel);
  }
}
BENCHMARK(BM_SetArithMixed);

// A terminal that pastes a line, then types a character and takes it back
// again for as long as the benchmark runs; what the editor writes is
// counted and dropped.
class KeyLoop : public harbex::term::KeyTerminal {
 public:
  KeyLoop(benchmark::State& state, std::string line) : state_(state), line_(std::move(line)) {}
  harbex::Status pause() override { return {}; }
  harbex::Status resume() override { return {}; }
  harbex::Result<harbex::screen::Code> readKey() override {
    using namespace harbex::screen;
    if (!pasted_) {
      pasted_ = true;
      return keyCode(KeyPaste);
    }
    if (!state_.KeepRunning()) return harbex::makeError("done", harbex::ErrKind::Eof);
    typed_ = !typed_;
    return typed_ ? Code{'x'} : kCodeBackspace;
  }
  std::string takePaste() override { return line_; }
  std::pair<int, int> size() override { return {120, 40}; }
  harbex::Result<size_t> write(std::string_view data) override {
    written += data.size();
    return data.size();
  }
  size_t written = 0;

 private:
  benchmark::State& state_;
  std::string line_;
  bool pasted_ = false;
  bool typed_ = false;
};

// A line of built-ins, quotes, variables, redirections and operators, n
// characters long.
std::string colouredLine(size_t n) {
  std::string line = repeatTo("echo \"a b\" %a% %nosuch% >>log.txt 2>&1 & dir /b | sort && ", n);
  line.resize(n);
  return line;
}

void colourAndRedraw(benchmark::State& state, size_t n) {
  Shell sh = benchShell();
  auto keys = std::make_shared<KeyLoop>(state, colouredLine(n));
  LineEditor ed(keys);
  ed.setPainter(shellPainter(sh));
  auto got = ed.readLine("C:\\>");
  benchmark::DoNotOptimize(got);
  state.counters["bytes_drawn"] = benchmark::Counter(static_cast<double>(keys->written),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_ColourAndRedraw200(benchmark::State& state) { colourAndRedraw(state, 200); }
BENCHMARK(BM_ColourAndRedraw200)->Unit(benchmark::kMicrosecond);

void BM_ColourAndRedraw10000(benchmark::State& state) { colourAndRedraw(state, 10000); }
BENCHMARK(BM_ColourAndRedraw10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qorsh

BENCHMARK_MAIN();
