// Micro-benchmarks of the full-screen terminal on a 200 by 60 screen: the
// bytes a frame writes when one cell changes, and the bytes and time of a
// full repaint (every cell with its own character and colours).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Harbex/term/fullscreen.h"

namespace harbex::term {
namespace {

using namespace screen;

constexpr int kCols = 200, kRows = 60;

// A terminal that takes everything written and never has input.
class SinkTty : public Tty {
 public:
  Result<size_t> readTimeout(char*, size_t, std::chrono::milliseconds timeout) override {
    std::unique_lock lock(mu_);
    woken_.wait_for(lock, timeout, [this] { return wake_; });
    wake_ = false;
    return size_t{0};
  }
  void wake() override {
    std::lock_guard lock(mu_);
    wake_ = true;
    woken_.notify_all();
  }
  bool canWake() const override { return true; }
  SignalQueue& resized() override { return resized_; }
  Status restore() override { return {}; }
  Result<std::pair<int, int>> size() override { return std::pair{kCols, kRows}; }
  Result<size_t> write(std::string_view data) override {
    bytes += data.size();
    frames++;
    return data.size();
  }

  size_t bytes = 0;
  size_t frames = 0;

 private:
  SignalQueue resized_;
  std::mutex mu_;
  std::condition_variable woken_;
  bool wake_ = false;
};

std::pair<std::shared_ptr<SinkTty>, std::shared_ptr<Screen>> openSink() {
  auto dev = std::make_shared<SinkTty>();
  ScreenSettings settings;
  settings.mouse = settings.paste = true;
  return {dev, *Screen::create(dev, ansiTerminfo(), settings)};
}

// Text in changing colours in every cell, and a cursor at the bottom.
void drawPage(Screen& s, int shift) {
  for (int r = 0; r < kRows; r++) {
    for (int c = 0; c < kCols; c++) {
      int k = r * kCols + c + shift;
      Cell cell{static_cast<char32_t>('!' + k % 94), static_cast<Color>(k / 7 % 16),
                static_cast<Color>(k / 13 % 8), static_cast<Attr>(k / 31 % 2 ? AttrBold : 0)};
      s.setCell(c, r, cell);
    }
  }
  s.showCursor(10, kRows - 1, CursorUnderline);
}

void reportBytes(benchmark::State& state, SinkTty& dev, size_t bytesBefore, size_t framesBefore) {
  size_t frames = dev.frames - framesBefore;
  state.counters["bytes/frame"] = frames ? static_cast<double>(dev.bytes - bytesBefore) / frames : 0;
}

void BM_OneCellChange(benchmark::State& state) {
  auto [dev, s] = openSink();
  drawPage(*s, 0);
  (void)s->flush();
  size_t bytes = dev->bytes, frames = dev->frames;
  bool x = false;
  for (auto _ : state) {
    s->setCell(kCols / 2, kRows / 2, Cell{x ? U'x' : U'y'});
    x = !x;
    benchmark::DoNotOptimize(s->flush());
  }
  reportBytes(state, *dev, bytes, frames);
  (void)s->close();
}
BENCHMARK(BM_OneCellChange);

void BM_FullRepaint(benchmark::State& state) {
  auto [dev, s] = openSink();
  drawPage(*s, 0);
  (void)s->flush();
  size_t bytes = dev->bytes, frames = dev->frames;
  for (auto _ : state) {
    s->sync();
    benchmark::DoNotOptimize(s->flush());
  }
  reportBytes(state, *dev, bytes, frames);
  (void)s->close();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// Every cell changes (a page scrolled by one), without clearing first.
void BM_EveryCellChanges(benchmark::State& state) {
  auto [dev, s] = openSink();
  drawPage(*s, 0);
  (void)s->flush();
  size_t bytes = dev->bytes, frames = dev->frames;
  int shift = 0;
  for (auto _ : state) {
    drawPage(*s, shift += kCols);
    benchmark::DoNotOptimize(s->flush());
  }
  reportBytes(state, *dev, bytes, frames);
  (void)s->close();
}
BENCHMARK(BM_EveryCellChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace harbex::term

BENCHMARK_MAIN();
