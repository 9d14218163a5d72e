// VI's colours of batch files in a real terminal: the prompt's colours for
// the same tokens, read back from tmux with their attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/styled_text.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::StyledText;
using e2e::TmuxSession;

// The last row of the 24 that startVi asks for, counted from 0; the two numbers must change
// together.
constexpr int kStatusRow = 23;

// Four lines, which is what startVi looks for as "4L" in the status row: adding or removing a line
// here breaks that wait.
const char* const kBatch =
    "@echo off\r\n"
    "rem what follows is a note\r\n"
    "set \"QZV=1\" & echo %QZV% 2>err.txt\r\n"
    ":done\r\n";

class ViColourE2E : public testing::Test {
 protected:
  // The two files hold the same bytes, so a difference in colour between them can come from the
  // name alone.
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    dir_.write("build.bat", kBatch);
    dir_.write("notes.txt", kBatch);
  }

  // NO_COLOR is unset by default, so that a value in the environment of whoever runs the tests
  // cannot turn the colours off. The checks are EXPECTs because gtest's ASSERT macros need a
  // function that returns void.
  std::unique_ptr<TmuxSession> startVi(const std::string& commandLine, std::vector<std::string> env = {},
                                       std::vector<std::string> unset = {"NO_COLOR"}) {
    // Both variables point into the scratch directory, which keeps the user's own home out of the
    // session.
    env.push_back("XDG_STATE_HOME=" + state_.path());
    env.push_back("HOME=" + state_.path());
    auto t = std::make_unique<TmuxSession>(
        std::vector<std::string>{QORSH_BINARY, "/C", commandLine},
        e2e::TmuxOptions{.cols = 80, .rows = 24, .dir = dir_.path(), .env = env, .unset = unset});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitUntil([&] { return t->row(kStatusRow).find("4L") != std::string::npos; })) << t->screen();
    return t;
  }
  // A failed ASSERT here returns from this helper, not from the test that called it.
  static void quit(TmuxSession& t) {
    t.type(":q");
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), 0);
  }

  e2e::TempDir dir_, state_;
};

TEST_F(ViColourE2E, ABatchFileShowsThePromptsColoursUntilSyntaxIsOff) {
  auto t = startVi("VI build.bat");
  struct Want {
    const char* piece;
    const char* style;
  };
  auto expectStyles = [](const StyledText& s, const std::vector<Want>& wants) {
    for (const Want& w : wants) EXPECT_EQ(s.of(w.piece), w.style) << w.piece << "\n" << s.text;
  };
  expectStyles(StyledText(t->styledScreen()), {
                                                  {"echo off", "mixed"},
                                                  {"echo", "1;32"},  // a built-in
                                                  {"rem", "1;32"},
                                                  {" what follows is a note", "90"},
                                                  {"\"QZV=1\"", "33"},
                                                  {"&", "1;36"},
                                                  {"%QZV%", "4;35"},  // not defined where VI runs
                                                  {"2>", "1;33"},
                                                  {"err.txt", "4"},
                                                  {":done", "1;35"},
                                              });
  // A selection shows reversed over the colours: the word is drawn
  // without them.
  t->type("2Gwviw");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(kStatusRow) == "-- VISUAL --"; })) << t->screen();
  const std::string styled = t->styledScreen();
  // Reverse on, default foreground, the word, a reset, and then 90 again for the rest of the
  // remark.
  EXPECT_NE(styled.find("\x1b[7m\x1b[39mwhat\x1b[0m\x1b[90m"), std::string::npos) << styled;
  t->keys({"Escape"});
  t->type(":set nosyntax");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitUntil([&] { return StyledText(t->styledScreen()).of("echo") == ""; }))
      << t->styledScreen();
  EXPECT_EQ(StyledText(t->styledScreen()).of(":done"), "");
  t->type(":set syntax");
  t->keys({"Enter"});
  // The redraw arrives some time after Enter, so the screen is polled until the colour is back.
  ASSERT_TRUE(t->waitUntil([&] { return StyledText(t->styledScreen()).of(":done") == "1;35"; }))
      << t->styledScreen();
  quit(*t);
}

TEST_F(ViColourE2E, NoColoursForOtherFilesOrWithNoColor) {
  {
    // The inner scope destroys this session before the next one starts.
    auto t = startVi("VI notes.txt");
    // A single escape sequence anywhere on the screen fails this, not just a colour.
    EXPECT_EQ(t->styledScreen().find("\x1b["), std::string::npos) << t->styledScreen();
    quit(*t);
  }
  // The same file has colours in the test above. The empty last argument matters: the default
  // would list NO_COLOR as a variable to unset as well as one to set.
  auto t = startVi("VI build.bat", {"NO_COLOR=1"}, {});
  EXPECT_EQ(t->styledScreen().find("\x1b["), std::string::npos) << t->styledScreen();
  quit(*t);
}

}  // namespace
