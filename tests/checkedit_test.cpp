// The batch file checker inside the editors, in a real terminal: VI's
// :check with :cnext and :cprevious, and EDIT's Search, Check Batch File,
// each over a buffer with a change not yet saved.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::TmuxSession;

// Two findings: a SET with a blank before "=" and a GOTO to no label.
constexpr const char* kBatch = "@echo off\r\nset name = value\r\ngoto nowhere\r\n";
constexpr const char* kSetBlank =
    "SET makes a variable named \"name \", with the blank before the equals sign [set-blank]";
constexpr const char* kNoLabel =
    "GOTO names the label :nowhere, which this file does not have [unknown-label]";

class CheckEditE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    dir.write("run.bat", kBatch);
  }

  std::unique_ptr<TmuxSession> start(const std::string& commandLine, const std::string& ready) {
    auto t = std::make_unique<TmuxSession>(
        std::vector<std::string>{QORSH_BINARY, "/C", commandLine},
        e2e::TmuxOptions{.cols = 80,
                         .rows = 24,
                         .dir = dir.path(),
                         .env = {"HOME=" + state.path(), "XDG_STATE_HOME=" + state.path(),
                                 "XDG_CONFIG_HOME=" + state.path(), "TERM=xterm-256color",
                                 "ASAN_OPTIONS=handle_segv=0"},
                         .unset = {"USERPROFILE"}});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor(ready)) << t->screen();
    return t;
  }
  static bool rowIs(TmuxSession& t, int row, const std::string& text) {
    return t.waitUntil([&] { return t.row(row) == text; });
  }
  static bool rowStarts(TmuxSession& t, int row, const std::string& text) {
    return t.waitUntil([&] { return t.row(row).rfind(text, 0) == 0; });
  }
  static void ex(TmuxSession& t, const std::string& command) {
    t.type(":" + command);
    t.keys({"Enter"});
  }
  static void leftAsFound(TmuxSession& t) {
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_FALSE(t.modes().alternateScreen);
    EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
  }

  e2e::TempDir dir, state;
};

TEST_F(CheckEditE2E, ViListsTheFindingsAndGoesFromOneToTheNext) {
  auto t = start("VI run.bat", "\"run.bat\" [dos] 3L, 43B");
  // A line above the others, not written: the findings are on lines 3 and 4.
  t->type("Orem new");
  t->keys({"Escape"});
  ASSERT_TRUE(rowIs(*t, 0, "rem new")) << t->screen();
  ex(*t, "check");
  ASSERT_TRUE(rowIs(*t, 23, "Press ENTER or type command to continue")) << t->screen();
  // Each wraps at the edge of the screen.
  EXPECT_EQ(t->row(19) + " " + t->row(20), std::string("3:10: ") + kSetBlank) << t->screen();
  EXPECT_EQ(t->row(21) + t->row(22), std::string("4:6: ") + kNoLabel) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(rowIs(*t, 21, "~")) << t->screen();
  ex(*t, "cp");
  ASSERT_TRUE(rowIs(*t, 23, "E553: No more items")) << t->screen();
  ex(*t, "cn");
  ASSERT_TRUE(rowStarts(*t, 23, "(1 of 2) 3:10: SET makes a variable")) << t->screen();
  EXPECT_EQ(t->cursor(), (std::pair<int, int>{9, 2}));
  ex(*t, "cn");
  ASSERT_TRUE(rowStarts(*t, 23, "(2 of 2) 4:6: GOTO names the label :no")) << t->screen();
  EXPECT_EQ(t->cursor(), (std::pair<int, int>{5, 3}));
  ex(*t, "cn");
  ASSERT_TRUE(rowIs(*t, 23, "E553: No more items")) << t->screen();
  ex(*t, "cprevious");
  ASSERT_TRUE(rowStarts(*t, 23, "(1 of 2) 3:10: ")) << t->screen();
  EXPECT_EQ(t->cursor(), (std::pair<int, int>{9, 2}));
  // The blank before the "=" taken out, one finding is left.
  t->type("X");
  ASSERT_TRUE(rowIs(*t, 2, "set name= value")) << t->screen();
  ex(*t, "check");
  ASSERT_TRUE(rowIs(*t, 23, "Press ENTER or type command to continue")) << t->screen();
  EXPECT_EQ(t->row(21) + t->row(22), std::string("4:6: ") + kNoLabel) << t->screen();
  t->keys({"Enter"});
  ex(*t, "q!");
  leftAsFound(*t);
  EXPECT_EQ(dir.read("run.bat"), kBatch);
}

TEST_F(CheckEditE2E, EditListsTheFindingsAndGoesToTheOneChosen) {
  auto t = start("EDIT run.bat", "00001:001");
  // A line above the others, not saved: the findings are on lines 3 and 4.
  t->type("rem new");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("00002:001")) << t->screen();
  t->keys({"M-s"});
  ASSERT_TRUE(t->waitFor("Check Batch File...")) << t->screen();
  t->type("c");
  ASSERT_TRUE(t->waitFor("Findings:")) << t->screen();
  // The list's rows are cut at its edge; the highlighted one is shown
  // whole below it.
  EXPECT_TRUE(t->waitFor("│3:10: SET makes a variable named \"name \", with the blank before the equa│"))
      << t->screen();
  EXPECT_TRUE(t->waitFor("│4:6: GOTO names the label :nowhere, which this file does not have [unkno│"))
      << t->screen();
  EXPECT_TRUE(t->waitFor("3:10: SET makes a variable named \"name \", with the blank before the       │"))
      << t->screen();
  EXPECT_TRUE(t->waitFor("│  equals sign [set-blank]  ")) << t->screen();
  t->keys({"Down"});
  EXPECT_TRUE(t->waitFor("│  4:6: GOTO names the label :nowhere, which this file does not have")) << t->screen();
  EXPECT_TRUE(t->waitFor("│  [unknown-label]  ")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("00004:006")) << t->screen();
  // The first one, by its line and column.
  t->keys({"M-s"});
  ASSERT_TRUE(t->waitFor("Check Batch File...")) << t->screen();
  t->type("c");
  ASSERT_TRUE(t->waitFor("Findings:")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("00003:010")) << t->screen();
  // Its help topic.
  t->keys({"M-s"});
  ASSERT_TRUE(t->waitFor("Check Batch File...")) << t->screen();
  t->type("c");
  ASSERT_TRUE(t->waitFor("Findings:")) << t->screen();
  t->keys({"F1"});
  ASSERT_TRUE(t->waitFor("Check Batch File looks for the common mistakes")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor("Findings:")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor("00003:010")) << t->screen();
  t->keys({"M-x"});
  ASSERT_TRUE(t->waitFor("Loaded file is not saved. Save it now?")) << t->screen();
  t->type("n");
  leftAsFound(*t);
  EXPECT_EQ(dir.read("run.bat"), kBatch);
}

}  // namespace
