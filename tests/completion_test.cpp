// Tab at the interactive prompt in a real terminal: qorsh runs inside tmux
// and completes command names (built-in and on PATH) and variable names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::TmuxSession;

class CompletionE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(dir.path() + "/work");
    std::filesystem::create_directory(dir.path() + "/state");
    std::string tool = dir.write("bin/qzmytool", "#!/bin/sh\necho ran-qzmytool\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  }

  // qorsh at its prompt in the work directory, with only the scratch bin
  // directory on PATH and its state (history) kept in the scratch directory.
  std::unique_ptr<TmuxSession> startPrompt() {
    auto t = std::make_unique<TmuxSession>(
        std::vector<std::string>{QORSH_BINARY},
        e2e::TmuxOptions{.cols = 100,
                         .rows = 30,
                         .dir = dir.path() + "/work",
                         .env = {"PATH=" + dir.path() + "/bin",
                                 "XDG_STATE_HOME=" + dir.path() + "/state"},
                         .unset = {"PATHEXT"}});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor(prompt())) << t->screen();
    return t;
  }

  std::string prompt() const { return dir.shellPath() + "\\work>"; }

  e2e::TempDir dir;
};

TEST_F(CompletionE2E, TabCompletesBuiltinsProgramsAndVariables) {
  auto t = startPrompt();
  // Types text, then Tab; whether the line then reads want.
  auto tab = [&](const std::string& text, const std::string& want) {
    if (!text.empty()) t->type(text);
    t->keys({"Tab"});
    return t->waitFor(prompt() + want + "\n");
  };

  // A built-in's name, in the case it was begun in, then a variable's:
  // Tab again goes on to the next variable.
  ASSERT_TRUE(tab("ech", "echo")) << t->screen();
  ASSERT_TRUE(tab(" %PA", "echo %PATH%")) << t->screen();
  ASSERT_TRUE(tab("", "echo %PATHEXT%")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("\n.COM;.EXE;.BAT;.CMD\n")) << t->screen();
  ASSERT_TRUE(tab("EC", "ECHO")) << t->screen();
  t->keys({"Escape"});

  // A program on PATH, completed and run.
  ASSERT_TRUE(tab("qzm", "qzmytool")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("\nran-qzmytool\n")) << t->screen();

  t->type("exit");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 0);
}

}  // namespace
