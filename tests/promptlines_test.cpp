// Entries over several lines at the prompt ("More? "), pastes of several
// lines, the menu of a command's switches and the colours of the line
// being typed, in a real terminal (tmux).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::TmuxSession;

class PromptLinesE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(dir.path() + "/work");
    std::filesystem::create_directory(dir.path() + "/state");
    std::filesystem::create_directory(dir.path() + "/bin");
  }

  std::unique_ptr<TmuxSession> start(std::vector<std::string> env = {},
                                     std::vector<std::string> unset = {"NO_COLOR"},
                                     int rows = 30) {
    env.push_back("XDG_STATE_HOME=" + dir.path() + "/state");
    env.push_back("PATH=" + dir.path() + "/bin");
    unset.push_back("PATHEXT");
    auto t = std::make_unique<TmuxSession>(
        std::vector<std::string>{QORSH_BINARY},
        e2e::TmuxOptions{
            .cols = 100, .rows = rows, .dir = dir.path() + "/work", .env = env, .unset = unset});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor(prompt())) << t->screen();
    return t;
  }

  std::string prompt() const { return dir.shellPath() + "\\work>"; }

  // Types a line and Enter.
  static void enter(TmuxSession& t, const std::string& line) {
    t.type(line);
    t.keys({"Enter"});
  }

  e2e::TempDir dir;
};

TEST_F(PromptLinesE2E, BlockAndCaretContinueAfterMore) {
  auto t = start();
  // A block open at the line's end goes on over the lines typed after it.
  enter(*t, "if 1==1 (");
  ASSERT_TRUE(t->waitFor(prompt() + "if 1==1 (\nMore?\n")) << t->screen();
  enter(*t, "echo first-of-block");
  ASSERT_TRUE(t->waitFor("More? echo first-of-block\nMore?\n")) << t->screen();
  enter(*t, "echo second-of-block");
  EXPECT_EQ(t->screen().find("first-of-block\n"), t->screen().find("first-of-block\nMore?"))
      << "nothing runs before the block is closed:\n" << t->screen();
  enter(*t, ")");
  ASSERT_TRUE(t->waitFor("More? )\nfirst-of-block\nsecond-of-block\n")) << t->screen();

  // A caret at the end joins the next line as a batch file's reader does;
  // a doubled one is a caret of its own and ends the line.
  enter(*t, "echo ab^");
  ASSERT_TRUE(t->waitFor(prompt() + "echo ab^\nMore?\n")) << t->screen();
  enter(*t, "cd");
  ASSERT_TRUE(t->waitFor("More? cd\nabcd\n")) << t->screen();
  enter(*t, "echo \"q^\" two^^");
  ASSERT_TRUE(t->waitFor("\n\"q^\" two^\n")) << t->screen();

  // Ctrl+C at "More? " gives up the whole entry.
  enter(*t, "(echo never-run");
  ASSERT_TRUE(t->waitFor("(echo never-run\nMore?\n")) << t->screen();
  t->type("echo nor-this");
  t->keys({"C-c"});
  ASSERT_TRUE(t->waitFor("More? echo nor-this^C\n" + prompt())) << t->screen();
  enter(*t, "echo after-cancel");
  ASSERT_TRUE(t->waitFor("\nafter-cancel\n")) << t->screen();
  EXPECT_EQ(t->screen().find("\nnever-run"), std::string::npos) << t->screen();

  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

TEST_F(PromptLinesE2E, EntryOfSeveralLinesIsRecalledWholeAndEdited) {
  auto t = start();
  enter(*t, "for %a in (x y) do (");
  enter(*t, "echo got-%a");
  enter(*t, ")");
  ASSERT_TRUE(t->waitFor("\ngot-x\ngot-y\n")) << t->screen();
  enter(*t, "cls");
  ASSERT_TRUE(t->waitUntil([&] { return t->screen().find("got-x") == std::string::npos; }))
      << t->screen();
  ASSERT_TRUE(t->waitFor(prompt())) << t->screen();
  const int top = t->cursor().second;

  // Up gives the whole entry back, each line after its prompt.
  t->keys({"Up", "Up"});
  ASSERT_TRUE(t->waitFor(prompt() + "for %a in (x y) do (\nMore? echo got-%a\nMore? )\n"))
      << t->screen();
  EXPECT_EQ(t->cursor(), std::make_pair(7, top + 2));
  // Edited in its last line and run again (what follows the block is
  // still the body of the FOR).
  t->keys({"BSpace"});
  t->type(") & echo edited");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("More? ) & echo edited\ngot-x\nedited\ngot-y\nedited\n")) << t->screen();

  // In the history it is one entry: one Up back is the edited one, the
  // next the line before.
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor("\nMore? ) & echo edited\n")) << t->screen();
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor(prompt() + "cls\n")) << t->screen();
  t->keys({"Escape"});
  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

TEST_F(PromptLinesE2E, PasteOfSeveralLinesRunsThemOneAfterAnother) {
  auto t = start();
  // The lines run in order, a block among them; the last line, without a
  // line end, waits on the prompt to be edited.
  t->paste("echo one\nif 1==1 (\necho two\n) else (\necho not\n)\necho ab^\ncd\necho left-on-line");
  ASSERT_TRUE(t->waitFor(prompt() + "echo left-on-line")) << t->screen();
  std::string s = t->screen();
  EXPECT_NE(s.find(prompt() + "echo one\none\n"), std::string::npos) << s;
  EXPECT_NE(s.find(prompt() + "if 1==1 (\nMore? echo two\nMore? ) else (\nMore? echo not\nMore? )\ntwo\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(prompt() + "echo ab^\nMore? cd\nabcd\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("\nnot\n"), std::string::npos) << s;
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("\nleft-on-line\n")) << t->screen();
  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

}  // namespace
