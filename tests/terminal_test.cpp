// The interactive prompt in a real terminal: qorsh runs inside tmux, keys are
// typed and the screen is read through the tmux harness.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

TEST(TerminalE2E, EditRecallCompleteAndRestore) {
  if (!e2e::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  e2e::TempDir dir;
  dir.write("alphafile.txt", "");
  e2e::TmuxSession t({QORSH_BINARY}, {.cols = 100, .rows = 30, .dir = dir.path()});
  ASSERT_TRUE(t.ok()) << t.error();
  ASSERT_TRUE(t.waitFor("Qorsh [Version")) << t.screen();
  std::string prompt = dir.shellPath() + ">";
  ASSERT_TRUE(t.waitFor(prompt)) << t.screen();

  // Type with a mistake, complete a file name with Tab, go back and fix it.
  t.type("echo hllo alph");
  t.keys({"Tab", "Home", "Right", "Right", "Right", "Right", "Right", "Right", "e", "Enter"});
  ASSERT_TRUE(t.waitFor("hello alphafile.txt\n")) << t.screen();

  // Up recalls the line; F7 lists the history and Enter runs the entry.
  t.keys({"Up", "Enter"});
  t.keys({"F7"});
  ASSERT_TRUE(t.waitFor("0: echo hello alphafile.txt")) << t.screen();
  t.keys({"Enter"});
  t.type("echo done");
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitFor("\ndone\n")) << t.screen();
  std::string s = t.screen();
  size_t runs = 0;
  for (size_t p = 0; (p = s.find("\nhello alphafile.txt\n", p)) != std::string::npos; ++p) ++runs;
  EXPECT_EQ(runs, 3u) << s;

  t.type("exit");
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitExit()) << t.screen();
  EXPECT_EQ(t.exitStatus(), 0);
  EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
}

}  // namespace
