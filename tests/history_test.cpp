// The prompt's history across sessions, its reverse search and its
// suggestions, typed in a real terminal (tmux).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::TmuxSession;

// Starts the shell in a tmux window with its state kept under a scratch directory, types lines as
// a user would and compares the history file or the screen with what is expected. A session goes
// from start() through run() to exit(), which waits for the process to end, so the file is read
// only after that. Sessions of one test share the directory, so a later one sees what an earlier
// one saved.
class HistoryE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // The prompt in the scratch directory, its state kept under it.
  std::unique_ptr<TmuxSession> start(std::vector<std::string> env = {}) {
    env.push_back("XDG_STATE_HOME=" + dir.path() + "/state");
    // An inherited NO_COLOR would keep suggestions from being drawn, so it is unset here; a test
    // that wants it passes it in env.
    auto t = std::make_unique<TmuxSession>(
        std::vector<std::string>{QORSH_BINARY},
        e2e::TmuxOptions{.cols = 80, .rows = 24, .dir = dir.path(), .env = env, .unset = {"NO_COLOR"}});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor(">")) << t->screen();
    return t;
  }

  // Runs a line and waits for what it shows.
  static void run(TmuxSession& t, const std::string& line, const std::string& shows) {
    t.type(line);
    t.keys({"Enter"});
    // Callers start the expected text with a line break, so that it matches output at the start of
    // a row and not the typed line, which holds the same words.
    EXPECT_TRUE(t.waitFor(shows)) << t.screen();
  }

  static void exit(TmuxSession& t) {
    t.type("exit");
    t.keys({"Enter"});
    EXPECT_TRUE(t.waitExit()) << t.screen();
  }

  std::string historyFile() const { return dir.path() + "/state/qorsh/history"; }
  std::string history() const { return dir.read("state/qorsh/history"); }

  // The prompt line: the last row that holds the prompt.
  static std::string promptRow(TmuxSession& t) {
    std::istringstream rows(t.screen());
    std::string last;
    for (std::string row; std::getline(rows, row);) {
      if (row.find('>') != std::string::npos) last = row;
    }
    return last;
  }

  e2e::TempDir dir;
};

int modeOf(const std::string& path) {
  struct stat st {};
  // -1 equals no mode, so a missing file fails the comparison.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST_F(HistoryE2E, LineOfOneSessionIsRecalledInTheNext) {
  {
    auto t = start();
    run(*t, "echo first-line", "\nfirst-line");
    // The leading space keeps this line out of the file, though it still runs.
    run(*t, " echo kept-out", "\nkept-out");
    exit(*t);
  }
  EXPECT_EQ(history(), "echo first-line\nexit\n");
  EXPECT_EQ(modeOf(historyFile()), 0600);
  EXPECT_EQ(modeOf(dir.path() + "/state/qorsh"), 0700);
  auto t = start();
  // The newest entry is "exit", so the second Up reaches "echo first-line".
  t->keys({"Up", "Up"});
  EXPECT_TRUE(t->waitUntil([&] { return promptRow(*t).ends_with(">echo first-line"); })) << t->screen();
  t->keys({"Enter"});
  EXPECT_TRUE(t->waitUntil([&] { return t->screen().find("\nfirst-line\n") != std::string::npos; }))
      << t->screen();
  exit(*t);
  // A recalled line is appended again when it runs, although the file already holds it.
  EXPECT_EQ(history(), "echo first-line\nexit\necho first-line\nexit\n");
}

TEST_F(HistoryE2E, TwoSessionsAtOnceKeepAllTheirLines) {
  auto a = start();
  auto b = start();
  // Each run waits for its output, which fixes the order to a-1, b-1, a-2 and so on. A session
  // that rewrote the file from its own lines alone would lose the other's.
  for (int i = 1; i <= 5; ++i) {
    std::string n = std::to_string(i);
    run(*a, "echo a-" + n, "\na-" + n);
    run(*b, "echo b-" + n, "\nb-" + n);
  }
  exit(*a);
  exit(*b);
  std::string want;
  for (int i = 1; i <= 5; ++i) want += "echo a-" + std::to_string(i) + "\necho b-" + std::to_string(i) + "\n";
  EXPECT_EQ(history(), want + "exit\nexit\n");
}

TEST_F(HistoryE2E, CtrlRFindsAndRunsAnOlderLine) {
  dir.write("state/qorsh/history", "echo older-one\necho newer-two\necho other\n");
  auto t = start();
  t->keys({"C-r"});
  t->type("older");
  EXPECT_TRUE(t->waitFor("search back: older")) << t->screen();
  EXPECT_TRUE(t->waitUntil([&] { return t->screen().find(">echo older-one\n") != std::string::npos; }))
      << t->screen();
  t->keys({"Enter"});
  EXPECT_TRUE(t->waitFor("\nolder-one\n")) << t->screen();
  EXPECT_EQ(t->screen().find("search back"), std::string::npos) << t->screen();
  exit(*t);
}

TEST_F(HistoryE2E, SuggestionShowsDimAndRightTakesIt) {
  dir.write("state/qorsh/history", "echo suggested-text\n");
  auto t = start();
  t->type("echo sug");
  EXPECT_TRUE(t->waitFor("echo suggested-text")) << t->screen();
  EXPECT_NE(t->styledScreen().find("\x1b[2mgested-text"), std::string::npos) << t->styledScreen();
  // The cursor stays right after the typed "sug", not after the dim text.
  EXPECT_EQ(t->cursor().first, static_cast<int>(promptRow(*t).find("sug") + 3));
  t->keys({"Right", "Enter"});
  EXPECT_TRUE(t->waitFor("\nsuggested-text\n")) << t->screen();
  exit(*t);
}

TEST_F(HistoryE2E, NoSuggestionWithoutColours) {
  dir.write("state/qorsh/history", "echo suggested-text\n");
  for (const char* setting : {"NO_COLOR=1", "TERM=dumb"}) {
    auto t = start({setting});
    t->type("echo sug");
    EXPECT_TRUE(t->waitFor("echo sug")) << t->screen();
    t->type("X");
    EXPECT_TRUE(t->waitFor("echo sugX")) << t->screen();
    EXPECT_EQ(t->screen().find("gested-text"), std::string::npos) << setting << "\n" << t->screen();
    // Escape empties the line; otherwise "exit" would be added to "echo sugX" and the session
    // would not end.
    t->keys({"Escape"});
    exit(*t);
  }
}

TEST_F(HistoryE2E, OffWritesNothing) {
  // An empty value counts as off too, and not even the state directory is made.
  for (const char* setting : {"QORSH_HISTORY=off", "QORSH_HISTORY="}) {
    auto t = start({setting});
    run(*t, "echo not-kept", "\nnot-kept");
    exit(*t);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/state")) << setting;
  }
}

TEST_F(HistoryE2E, FileNamedByTheVariable) {
  auto t = start({"QORSH_HISTORY=" + dir.path() + "/mine"});
  run(*t, "echo kept", "\nkept");
  exit(*t);
  EXPECT_EQ(dir.read("mine"), "echo kept\nexit\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/state"));
}

}  // namespace
