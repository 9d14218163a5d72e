// The fixture the end-to-end tests of VI share: qorsh runs Brask inside
// tmux in a scratch directory, with recovery copies under a scratch state
// directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace e2e {

constexpr int kStatusRow = 23;
using Cursor = std::pair<int, int>;

class ViFixture : public testing::Test {
 protected:
  // Where HOME points: a scratch directory of its own, or the state one.
  enum class Home { Own, State };
  ViFixture() = default;
  explicit ViFixture(Home home) : homeIn_(home) {}

  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // qorsh /C with the command line in an 80 by 24 window in the scratch
  // directory; more: further variables for its environment.
  std::unique_ptr<TmuxSession> start(const std::string& commandLine, std::vector<std::string> more = {}) {
    std::vector<std::string> env = {"XDG_STATE_HOME=" + state_.path(),
                                    "HOME=" + (homeIn_ == Home::Own ? home_ : state_).path(),
                                    // The address sanitizer would take SIGSEGV for itself.
                                    "ASAN_OPTIONS=handle_segv=0"};
    env.insert(env.end(), more.begin(), more.end());
    auto t = std::make_unique<TmuxSession>(std::vector<std::string>{QORSH_BINARY, "/C", commandLine},
                                           e2e::TmuxOptions{.cols = 80, .rows = 24, .dir = dir_.path(), .env = env});
    EXPECT_TRUE(t->ok()) << t->error();
    return t;
  }
  // Starts VI and waits until its status line shows `status`.
  std::unique_ptr<TmuxSession> startVi(const std::string& commandLine, const std::string& status,
                                       std::vector<std::string> more = {}) {
    auto t = start(commandLine, std::move(more));
    EXPECT_TRUE(waitStatus(*t, status)) << t->screen();
    return t;
  }

  static bool waitStatus(TmuxSession& t, const std::string& status, int row = kStatusRow) {
    return t.waitUntil([&] { return t.row(row) == status; });
  }
  static bool waitCursor(TmuxSession& t, Cursor where) {
    return t.waitUntil([&] { return t.cursor() == where; });
  }
  // Ends the editor with a command typed as it stands, then Enter.
  static void quitWith(TmuxSession& t, const std::string& command, int status = 0) {
    t.type(command);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), status);
  }
  std::string recoveryDir() const { return state_.path() + "/qorsh/recovery"; }

  e2e::TempDir dir_, state_, home_;

 private:
  Home homeIn_ = Home::Own;
};

}  // namespace e2e
