#include "Harbex/term/keys.h"

#include <gtest/gtest.h>

namespace harbex::term {
namespace {

using namespace screen;
using namespace std::chrono_literals;

// A device that plays back a script of reads: bytes, a time-out (empty
// bytes) or an error. When the script is used up every read fails, so a
// test cannot hang.
class fakeTTY : public tty {
 public:
  struct Read {
    std::string bytes;
    bool fail = false;
  };

  explicit fakeTTY(std::vector<Read> script) : script_(std::move(script)) {}

  Result<size_t> ReadTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) override {
    timeouts.push_back(timeout);
    if (next_ >= script_.size()) return makeError("script ended", ErrKind::Eof);
    const Read& r = script_[next_++];
    if (r.fail) return makeError("device failed");
    EXPECT_LE(r.bytes.size(), len);
    r.bytes.copy(buf, len);
    return std::min(r.bytes.size(), len);
  }
  SignalQueue& Resized() override { return resized_; }
  Status Restore() override {
    restores++;
    return restoreResult;
  }
  Result<std::pair<int, int>> Size() override { return size; }
  Result<size_t> Write(std::string_view data) override {
    written.append(data);
    return data.size();
  }

  std::vector<std::chrono::milliseconds> timeouts;
  std::string written;
  int restores = 0;
  Status restoreResult;
  Result<std::pair<int, int>> size = std::pair{100, 40};

 private:
  std::vector<Read> script_;
  size_t next_ = 0;
  SignalQueue resized_;
};

class fakePausingTTY : public fakeTTY, public pauser {
 public:
  using fakeTTY::fakeTTY;
  Status pause() override {
    calls += "p";
    return {};
  }
  Status resume() override {
    calls += "r";
    return makeError("cannot resume");
  }
  std::string calls;
};

// A device that delivers events itself.
class fakeEventTTY : public fakeTTY, public keyTTY {
 public:
  explicit fakeEventTTY(std::vector<std::vector<Event>> batches)
      : fakeTTY({}), batches_(std::move(batches)) {}
  Result<std::vector<Event>> ReadKeys(std::chrono::milliseconds timeout) override {
    timeouts.push_back(timeout);
    if (next_ >= batches_.size()) return makeError("script ended", ErrKind::Eof);
    return batches_[next_++];
  }

 private:
  std::vector<std::vector<Event>> batches_;
  size_t next_ = 0;
};

// Reads codes until the script runs out.
std::vector<Code> readAllCodes(Keys& keys) {
  std::vector<Code> codes;
  while (true) {
    Result<Code> c = keys.ReadKey();
    if (!c) return codes;
    codes.push_back(*c);
  }
}

TEST(KeysTest, DecodesReadsIntoCodes) {
  struct Case {
    const char* what;
    std::vector<fakeTTY::Read> reads;
    std::vector<Code> want;
  };
  const Case cases[] = {
      {"text and Enter", {{"ab\r"}}, {'a', 'b', CodeEnter}},
      {"line feed is Ctrl+j", {{"\n"}}, {0x4000006a}},
      {"Ctrl+C is a key", {{"\x03"}}, {CodeCtrl | 'c'}},
      {"Escape alone after the wait", {{"\x1b"}, {""}}, {CodeEscape}},
      {"Escape then x together is Alt+x", {{"\x1bx"}}, {CodeEscape, 'x'}},
      {"sequence split across reads", {{"\x1b[1;"}, {"5A"}}, {CodeUp | CodeCtrl}},
      {"UTF-8 split across reads", {{"\xe2\x82"}, {"\xac!"}}, {0x20ac, '!'}},
      {"idle reads in between", {{""}, {"q"}, {""}}, {'q'}},
      {"mouse reports give nothing", {{"\x1b[<0;1;1Mz"}}, {'z'}},
      {"Escape Escape", {{"\x1b\x1b"}, {""}}, {CodeEscape, CodeEscape}},
      {"incomplete UTF-8 for good", {{"\xe2\x82"}, {""}}, {0xfffd, 0xfffd}},
  };
  for (const Case& c : cases) {
    auto dev = std::make_shared<fakeTTY>(c.reads);
    Keys keys(dev, ANSI());
    EXPECT_EQ(readAllCodes(keys), c.want) << c.what;
  }
}

TEST(KeysTest, WaitsBrieflyOnlyForTheRestOfASequence) {
  auto dev = std::make_shared<fakeTTY>(std::vector<fakeTTY::Read>{{""}, {"\x1b"}, {""}, {"a"}});
  Keys keys(dev, ANSI());
  EXPECT_EQ(*keys.ReadKey(), CodeEscape);
  EXPECT_EQ(*keys.ReadKey(), 'a');
  EXPECT_EQ(dev->timeouts, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 25ms, 1000ms}));
}

TEST(KeysTest, ReadErrorKeepsQueuedCodes) {
  auto dev = std::make_shared<fakeTTY>(std::vector<fakeTTY::Read>{{"", true}, {"\x1bx"}, {"", true}});
  Keys keys(dev, ANSI());
  Result<Code> first = keys.ReadKey();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "device failed");
  EXPECT_EQ(*keys.ReadKey(), CodeEscape);
  EXPECT_EQ(*keys.ReadKey(), 'x');
  EXPECT_EQ(keys.ReadKey().error().message, "device failed");
}

TEST(KeysTest, CloseRestoresAndEndsReading) {
  auto dev = std::make_shared<fakeTTY>(std::vector<fakeTTY::Read>{{"ab"}});
  dev->restoreResult = makeError("restore failed");
  Keys keys(dev, ANSI());
  EXPECT_EQ(*keys.ReadKey(), 'a');
  Status closed = keys.Close();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "restore failed");
  EXPECT_EQ(dev->restores, 1);
  EXPECT_EQ(*keys.ReadKey(), 'b');  // already queued
  EXPECT_EQ(keys.ReadKey().error().message, "the terminal is closed");
}

TEST(KeysTest, SizeFallsBackTo80By24) {
  auto dev = std::make_shared<fakeTTY>(std::vector<fakeTTY::Read>{});
  Keys keys(dev, ANSI());
  EXPECT_EQ(keys.Size(), (std::pair{100, 40}));
  dev->size = std::pair{0, 40};
  EXPECT_EQ(keys.Size(), (std::pair{80, 24}));
  dev->size = makeError("no size");
  EXPECT_EQ(keys.Size(), (std::pair{80, 24}));
}

TEST(KeysTest, WriteGoesToTheDevice) {
  auto dev = std::make_shared<fakeTTY>(std::vector<fakeTTY::Read>{});
  Keys keys(dev, ANSI());
  EXPECT_EQ(*keys.Write("C:\\>"), 4u);
  EXPECT_EQ(dev->written, "C:\\>");
}

TEST(KeysTest, PauseAndResumeReachADeviceThatHasThem) {
  auto plain = std::make_shared<fakeTTY>(std::vector<fakeTTY::Read>{});
  Keys plainKeys(plain, ANSI());
  EXPECT_TRUE(plainKeys.Pause());
  EXPECT_TRUE(plainKeys.Resume());

  auto pausing = std::make_shared<fakePausingTTY>(std::vector<fakeTTY::Read>{});
  Keys keys(pausing, ANSI());
  EXPECT_TRUE(keys.Pause());
  EXPECT_EQ(keys.Resume().error().message, "cannot resume");
  EXPECT_EQ(pausing->calls, "pr");
}

TEST(KeysTest, EventDeviceIsNeverAskedForBytes) {
  Event altX;
  altX.key = KeyRune;
  altX.rune = 'x';
  altX.mod = ModAlt;
  Event up;
  up.key = KeyUp;
  up.mod = ModShift;
  Event resize;
  resize.resize = true;
  auto dev = std::make_shared<fakeEventTTY>(std::vector<std::vector<Event>>{{}, {altX, resize, up}});
  Keys keys(dev, ANSI());
  EXPECT_EQ(readAllCodes(keys), (std::vector<Code>{CodeEscape, 'x', CodeUp}));
  EXPECT_EQ(dev->timeouts, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 1000ms}));
}

}  // namespace
}  // namespace harbex::term
