// Shell commands from VI in a real terminal: the console with its "Press
// ENTER", reading a command's output, filters, Ctrl+C stopping a command,
// and the interactive shell, each leaving the terminal as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::TmuxSession;

constexpr int kStatusRow = 23;
constexpr const char* kPressEnter = "Press ENTER or type command to continue";

class ViShellE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // VI on a file in the scratch directory, once its status line shows.
  std::unique_ptr<TmuxSession> startVi(const std::string& file, const std::string& status) {
    std::vector<std::string> env = {"XDG_STATE_HOME=" + state_.path(), "HOME=" + state_.path(),
                                    "ASAN_OPTIONS=handle_segv=0"};
    auto t = std::make_unique<TmuxSession>(std::vector<std::string>{QORSH_BINARY, "/C", "VI " + file},
                                           e2e::TmuxOptions{.cols = 80, .rows = 24, .dir = dir_.path(), .env = env});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitUntil([&] { return t->row(kStatusRow) == status; })) << t->screen();
    return t;
  }
  static void command(TmuxSession& t, const std::string& line) {
    t.type(line);
    t.keys({"Enter"});
  }
  static void quit(TmuxSession& t, const std::string& line) {
    command(t, line);
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), 0);
    e2e::TerminalModes m = t.modes();
    EXPECT_FALSE(m.alternateScreen);
    EXPECT_TRUE(m.mouseOff());
    EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
  }

  // Ctrl+C until stopped() holds. Nothing shows when a command has started:
  // a Ctrl+C before that is an editor key, and one that reaches the
  // interpreter before it started the program only stops the interpreter's
  // next step. Another is sent after a while without an answer (not at
  // once: an editor key would clear the answer).
  static bool stopWithCtrlC(TmuxSession& t, const std::function<bool()>& stopped) {
    for (int tries = 0; tries < 4; ++tries) {
      t.keys({"C-c"});
      if (t.waitUntil(stopped, std::chrono::seconds(4))) return true;
    }
    return false;
  }

  e2e::TempDir dir_, state_;
};

TEST_F(ViShellE2E, BangShowsTheOutputUntilEnter) {
  dir_.write("a.txt", "one\n");
  auto t = startVi("a.txt", "\"a.txt\" 1L, 4B");
  command(*t, ":!echo hi");
  ASSERT_TRUE(t->waitFor(kPressEnter)) << t->screen();
  EXPECT_EQ(t->row(0), ":!echo hi");
  EXPECT_EQ(t->row(1), "hi");
  EXPECT_EQ(t->row(2), kPressEnter);
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "one" && t->row(1) == "~"; })) << t->screen();
  // A key other than Enter is the editor's: ":" opens the command line.
  command(*t, ":!echo again");
  ASSERT_TRUE(t->waitFor(kPressEnter)) << t->screen();
  t->type(":");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(kStatusRow) == ":" && t->row(0) == "one"; })) << t->screen();
  quit(*t, "q");
}

TEST_F(ViShellE2E, ReadTakesTheCommandsOutput) {
  dir_.write("a.txt", "one\n");
  auto t = startVi("a.txt", "\"a.txt\" 1L, 4B");
  command(*t, ":r !echo x");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(1) == "x"; })) << t->screen();
  // Without a blank, too: never a file named "echo".
  command(*t, ":r!echo y");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(2) == "y"; })) << t->screen();
  // A failing command changes nothing and says why on one line (shortened
  // to the screen's width), without the CRs of its line ends.
  command(*t, ":r !nosuchprogram");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(kStatusRow).find("shell returned: exit code") != std::string::npos; }))
      << t->screen();
  std::string status = t->row(kStatusRow);
  EXPECT_EQ(status.rfind("'nosuchprogram' is not recognized as a", 0), 0u) << status;
  EXPECT_NE(status.find("h file. | shell returned: exit code "), std::string::npos) << status;
  EXPECT_EQ(status.find("^M"), std::string::npos) << status;
  EXPECT_EQ(t->row(3), "~");
  quit(*t, ":wq");
  EXPECT_EQ(dir_.read("a.txt"), "one\nx\ny\n");
}

TEST_F(ViShellE2E, FiltersReplaceLines) {
  dir_.write("s.txt", "c\nb\na\nz\n");
  auto t = startVi("s.txt", "\"s.txt\" 4L, 8B");
  // The operator opens the command line with the range.
  t->type("3!!");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(kStatusRow) == ":.,.+2!"; })) << t->screen();
  command(*t, "sort");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(kStatusRow) == "3 lines filtered"; })) << t->screen();
  EXPECT_EQ(t->row(0), "a");
  EXPECT_EQ(t->row(2), "c");
  EXPECT_EQ(t->row(3), "z");
  t->type("u");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "c"; })) << t->screen();
  command(*t, ":%!sort /R");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "z" && t->row(3) == "a"; })) << t->screen();
  // A filter's standard error never lands in the buffer.
  command(*t, ":1!findstr z nosuchfile");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(kStatusRow).find("shell returned: exit code") != std::string::npos; }))
      << t->screen();
  EXPECT_EQ(t->row(0), "z");
  quit(*t, ":wq");
  EXPECT_EQ(dir_.read("s.txt"), "z\nc\nb\na\n");
}

TEST_F(ViShellE2E, CtrlCStopsARunawayCommand) {
  dir_.write("a.txt", "one\n");
  auto t = startVi("a.txt", "\"a.txt\" 1L, 4B");
  command(*t, ":!yes");
  ASSERT_TRUE(t->waitFor("y\ny\ny")) << t->screen();
  t->keys({"C-c"});
  ASSERT_TRUE(t->waitFor("shell returned: exit code 130")) << t->screen();
  ASSERT_TRUE(t->waitFor(kPressEnter)) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "one"; })) << t->screen();
  // A command that waits: the same (a Ctrl+C that comes before the
  // interpreter started it is taken by the interpreter; a second one kills
  // both).
  command(*t, ":!sleep 30");
  ASSERT_TRUE(t->waitFor(":!sleep 30")) << t->screen();
  ASSERT_TRUE(stopWithCtrlC(*t, [&] { return t->screen().find("shell returned: exit code 1") != std::string::npos; }))
      << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "one"; })) << t->screen();
  // A filter that never ends stops too, and the buffer is as it was.
  command(*t, ":r !sleep 30");
  ASSERT_TRUE(stopWithCtrlC(*t, [&] { return t->row(kStatusRow).find("shell returned: exit code 1") != std::string::npos; }))
      << t->screen();
  EXPECT_EQ(t->row(1), "~");
  // One whose output never ends is cut off.
  command(*t, ":r !yes");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(kStatusRow) == "The command's output is over 64 MB: nothing was changed"; },
                           std::chrono::seconds(60)))
      << t->screen();
  EXPECT_EQ(t->row(1), "~");
  quit(*t, ":q");
}

TEST_F(ViShellE2E, ShellRunsThePromptAndGivesTheScreenBack) {
  dir_.write("a.txt", "one\n");
  auto t = startVi("a.txt", "\"a.txt\" 1L, 4B");
  std::string prompt = dir_.shellPath() + ">";
  command(*t, ":shell");
  ASSERT_TRUE(t->waitFor(prompt)) << t->screen();
  command(*t, "echo hello");
  ASSERT_TRUE(t->waitFor("\nhello\n")) << t->screen();
  // The editor inside it is refused instead of fighting for the screen.
  command(*t, "VI other.txt");
  ASSERT_TRUE(t->waitFor("VI: ")) << t->screen();
  command(*t, "cd ..");
  command(*t, "exit");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "one" && t->row(1) == "~"; })) << t->screen();
  EXPECT_EQ(t->screen().find("hello"), std::string::npos);
  // The directory the editor writes to is still its own.
  t->type("x");
  quit(*t, ":wq");
  EXPECT_EQ(dir_.read("a.txt"), "ne\n");
}

}  // namespace
