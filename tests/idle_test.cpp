// The full-screen editors at rest in a real terminal: an idle editor does
// not wake up (its threads' voluntary context switches stay where they are
// while nothing happens), and a resize and Ctrl+C still arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"
#include "tests/wakeups.h"

namespace {

using e2e::TmuxSession;
using e2e::wakeUps;
using namespace std::chrono_literals;

class IdleEditors : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  std::unique_ptr<TmuxSession> start(const std::string& commandLine, const std::string& shown) {
    std::vector<std::string> env = {"XDG_STATE_HOME=" + state_.path(), "HOME=" + home_.path(),
                                    "ASAN_OPTIONS=handle_segv=0"};
    auto t = std::make_unique<TmuxSession>(std::vector<std::string>{QORSH_BINARY, "/C", commandLine},
                                           e2e::TmuxOptions{.cols = 80, .rows = 24, .dir = dir_.path(), .env = env});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor(shown)) << t->screen();
    return t;
  }

  // A few switches are allowed for whatever the system does to a sleeping
  // process; a poll of the terminal would give dozens a second.
  static void expectAsleep(TmuxSession& t) {
    int pid = t.programPid();
    ASSERT_GT(pid, 0);
    // The recovery copy of the change just made is written within a second.
    std::this_thread::sleep_for(1500ms);
    long long before = wakeUps(pid);
    // A live process has woken at least once: none read means no counts.
    ASSERT_GT(before, 0) << "no wake-up counts for pid " << pid;
    std::this_thread::sleep_for(2s);
    long long after = wakeUps(pid);
    EXPECT_LE(after - before, 4) << "woke " << after - before << " times in 2 s";
  }

  e2e::TempDir dir_, state_, home_;
};

TEST_F(IdleEditors, ViSleepsAndStillTakesResizesAndCtrlC) {
  dir_.write("a.txt", "one\n");
  auto t = start("VI a.txt", "\"a.txt\" 1L, 4B");
  t->type("Otwo");
  ASSERT_TRUE(t->waitFor("two")) << t->screen();
  expectAsleep(*t);
  // Ctrl-C leaves insert mode, and the next key is a command.
  t->keys({"C-c"});
  t->type("x");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "tw"; })) << t->screen();
  t->resize(60, 12);
  ASSERT_TRUE(t->waitUntil([&] { return t->row(11).find("a.txt") != std::string::npos || t->row(11).empty(); }))
      << t->screen();
  ASSERT_TRUE(t->waitUntil([&] { return t->row(2) == "~" && t->row(10) == "~" && t->row(11) != "~"; }))
      << t->screen();
  t->type(":q!");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 0);
}

TEST_F(IdleEditors, EditSleepsAndStillTakesResizes) {
  dir_.write("b.txt", "one\n");
  auto t = start("EDIT b.txt", "B.TXT");
  t->type("two");
  ASSERT_TRUE(t->waitFor("twoone")) << t->screen();
  expectAsleep(*t);
  t->resize(60, 12);
  // The status line moves to the new last row.
  ASSERT_TRUE(t->waitUntil([&] { return t->row(11).find("00001:004") != std::string::npos; })) << t->screen();
  t->keys({"C-q"});
  ASSERT_TRUE(t->waitFor("Save it now?")) << t->screen();
  t->type("n");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

}  // namespace
