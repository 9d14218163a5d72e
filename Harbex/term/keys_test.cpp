/*
 * Runs the key terminal against scripted devices and checks the codes, errors and wait times that
 * come out. The fakes play back one script entry per read and record what was asked of them, so a
 * test can compare both ends. One fake delivers bytes, one adds pause and resume, and one delivers
 * events. Each script ends in an error, which is also how the helper that collects codes knows to
 * stop.
 */
#include "Harbex/term/keys.h"

#include <gtest/gtest.h>

namespace harbex::term {
namespace {

using namespace screen;
using namespace std::chrono_literals;

// A device that plays back a script of reads: bytes, a time-out (empty
// bytes) or an error. When the script is used up every read fails, so a
// test cannot hang.
class FakeTty : public Tty {
 public:
  struct Read {
    std::string bytes;
    bool fail = false;
  };

  explicit FakeTty(std::vector<Read> script) : script_(std::move(script)) {}

  Result<size_t> readTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) override {
    // Recorded before the script is checked, so the read that finds the script used up counts too.
    timeouts.push_back(timeout);
    if (next_ >= script_.size()) return makeError("script ended", ErrKind::Eof);
    // A failing entry is used up like any other, so the next read moves on to what follows it.
    const Read& r = script_[next_++];
    if (r.fail) return makeError("device failed");
    EXPECT_LE(r.bytes.size(), len);
    r.bytes.copy(buf, len);
    return std::min(r.bytes.size(), len);
  }
  SignalQueue& resized() override { return resized_; }
  Status restore() override {
    restores++;
    return restoreResult;
  }
  Result<std::pair<int, int>> size() override { return reportedSize; }
  Result<size_t> write(std::string_view data) override {
    written.append(data);
    return data.size();
  }

  std::vector<std::chrono::milliseconds> timeouts;
  std::string written;
  int restores = 0;
  Status restoreResult;
  Result<std::pair<int, int>> reportedSize = std::pair{100, 40};

 private:
  std::vector<Read> script_;
  size_t next_ = 0;
  SignalQueue resized_;
};

class FakePausingTty : public FakeTty, public Pauser {
 public:
  using FakeTty::FakeTty;
  // Pause succeeds and resume fails, so a test can tell that each result is passed on; the letters
  // record the order of calls.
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
class FakeEventTty : public FakeTty, public KeyTty {
 public:
  // The byte script of the base stays empty, so a read of bytes would fail instead of giving
  // codes.
  explicit FakeEventTty(std::vector<std::vector<Event>> batches)
      : FakeTty({}), batches_(std::move(batches)) {}
  Result<std::vector<Event>> readKeys(std::chrono::milliseconds timeout) override {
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
    Result<Code> c = keys.readKey();
    if (!c) return codes;
    codes.push_back(*c);
  }
}

TEST(KeysTest, DecodesReadsIntoCodes) {
  struct Case {
    const char* what;
    std::vector<FakeTty::Read> reads;
    std::vector<Code> want;
  };
  // An empty read stands for a time-out and settles what is held back. In the last case two bytes
  // of a three-byte character are held, and each becomes its own U+FFFD once the time-out comes.
  const Case cases[] = {
      {"text and Enter", {{"ab\r"}}, {'a', 'b', kCodeEnter}},
      {"line feed is Ctrl+j", {{"\n"}}, {0x4000006a}},
      {"Ctrl+C is a key", {{"\x03"}}, {kCodeCtrl | 'c'}},
      {"Escape alone after the wait", {{"\x1b"}, {""}}, {kCodeEscape}},
      {"Escape then x together is Alt+x", {{"\x1bx"}}, {kCodeEscape, 'x'}},
      {"sequence split across reads", {{"\x1b[1;"}, {"5A"}}, {kCodeUp | kCodeCtrl}},
      {"UTF-8 split across reads", {{"\xe2\x82"}, {"\xac!"}}, {0x20ac, '!'}},
      {"idle reads in between", {{""}, {"q"}, {""}}, {'q'}},
      {"mouse reports give nothing", {{"\x1b[<0;1;1Mz"}}, {'z'}},
      {"Escape Escape", {{"\x1b\x1b"}, {""}}, {kCodeEscape, kCodeEscape}},
      {"incomplete UTF-8 for good", {{"\xe2\x82"}, {""}}, {0xfffd, 0xfffd}},
  };
  for (const Case& c : cases) {
    auto dev = std::make_shared<FakeTty>(c.reads);
    Keys keys(dev, ansiTerminfo());
    EXPECT_EQ(readAllCodes(keys), c.want) << c.what;
  }
}

TEST(KeysTest, WaitsBrieflyOnlyForTheRestOfASequence) {
  auto dev = std::make_shared<FakeTty>(std::vector<FakeTty::Read>{{""}, {"\x1b"}, {""}, {"a"}});
  Keys keys(dev, ansiTerminfo());
  EXPECT_EQ(*keys.readKey(), kCodeEscape);
  EXPECT_EQ(*keys.readKey(), 'a');
  // The read that returns ESC still had the long wait, because nothing was held before it. Only
  // the third read, with ESC held, gets 25 ms; its time-out yields Escape, and the wait is long
  // again for the last one.
  EXPECT_EQ(dev->timeouts, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 25ms, 1000ms}));
}

TEST(KeysTest, ReadErrorKeepsQueuedCodes) {
  // An error is not remembered: the next call reads the device again. ESC and x arrive in one read
  // and queue two codes, so the second failure shows only after both are out.
  auto dev = std::make_shared<FakeTty>(std::vector<FakeTty::Read>{{"", true}, {"\x1bx"}, {"", true}});
  Keys keys(dev, ansiTerminfo());
  Result<Code> first = keys.readKey();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "device failed");
  EXPECT_EQ(*keys.readKey(), kCodeEscape);
  EXPECT_EQ(*keys.readKey(), 'x');
  EXPECT_EQ(keys.readKey().error().message, "device failed");
}

TEST(KeysTest, CloseRestoresAndEndsReading) {
  auto dev = std::make_shared<FakeTty>(std::vector<FakeTty::Read>{{"ab"}});
  // A failing restore must reach the caller, yet the terminal still counts as closed.
  dev->restoreResult = makeError("restore failed");
  Keys keys(dev, ansiTerminfo());
  EXPECT_EQ(*keys.readKey(), 'a');
  Status closed = keys.close();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "restore failed");
  EXPECT_EQ(dev->restores, 1);
  EXPECT_EQ(*keys.readKey(), 'b');  // already queued
  EXPECT_EQ(keys.readKey().error().message, "the terminal is closed");
}

TEST(KeysTest, SizeFallsBackTo80By24) {
  auto dev = std::make_shared<FakeTty>(std::vector<FakeTty::Read>{});
  Keys keys(dev, ansiTerminfo());
  EXPECT_EQ(keys.size(), (std::pair{100, 40}));
  // One unusable dimension replaces both: the result is 80 by 24, not 80 by 40.
  dev->reportedSize = std::pair{0, 40};
  EXPECT_EQ(keys.size(), (std::pair{80, 24}));
  dev->reportedSize = makeError("no size");
  EXPECT_EQ(keys.size(), (std::pair{80, 24}));
}

TEST(KeysTest, WriteGoesToTheDevice) {
  auto dev = std::make_shared<FakeTty>(std::vector<FakeTty::Read>{});
  Keys keys(dev, ansiTerminfo());
  EXPECT_EQ(*keys.write("C:\\>"), 4u);
  EXPECT_EQ(dev->written, "C:\\>");
}

TEST(KeysTest, PauseAndResumeReachADeviceThatHasThem) {
  auto plain = std::make_shared<FakeTty>(std::vector<FakeTty::Read>{});
  // This device has no pause or resume of its own, so both calls succeed without doing anything.
  Keys plainKeys(plain, ansiTerminfo());
  EXPECT_TRUE(plainKeys.pause());
  EXPECT_TRUE(plainKeys.resume());

  auto pausing = std::make_shared<FakePausingTty>(std::vector<FakeTty::Read>{});
  Keys keys(pausing, ansiTerminfo());
  EXPECT_TRUE(keys.pause());
  EXPECT_EQ(keys.resume().error().message, "cannot resume");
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
  // The empty batch gives no code and causes another read. From the second batch Alt+x becomes
  // Escape and x, the resize gives nothing, and Shift is dropped from Up.
  auto dev = std::make_shared<FakeEventTty>(std::vector<std::vector<Event>>{{}, {altX, resize, up}});
  Keys keys(dev, ansiTerminfo());
  EXPECT_EQ(readAllCodes(keys), (std::vector<Code>{kCodeEscape, 'x', kCodeUp}));
  // Three reads: the empty batch, the full one and the one that fails. The short wait is never
  // used, since no bytes are held back for an event device.
  EXPECT_EQ(dev->timeouts, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 1000ms}));
}

}  // namespace
}  // namespace harbex::term
