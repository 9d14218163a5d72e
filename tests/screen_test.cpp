// The full-screen terminal in a real terminal: a small demo program runs in
// tmux, gets keys, clicks, pastes and size changes, and must give the
// terminal back as it found it however it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/tmux_harness.h"

namespace {

using e2e::MouseAction;
using e2e::TmuxSession;

class ScreenE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // The demo in an 80 by 24 window, drawn and ready for input.
  std::unique_ptr<TmuxSession> startDemo(std::vector<std::string> env = {}) {
    // The address sanitizer would take SIGSEGV for itself.
    env.push_back("ASAN_OPTIONS=handle_segv=0");
    auto t = std::make_unique<TmuxSession>(std::vector<std::string>{SCREEN_DEMO},
                                           e2e::TmuxOptions{.cols = 80, .rows = 24, .env = env});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor("typed:")) << t->screen();
    return t;
  }

  static bool stopped(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return stat.find(") T ") != std::string::npos;
  }

  // After the demo ended: the terminal is back in every mode it had.
  static void expectGivenBack(TmuxSession& t) {
    ASSERT_TRUE(t.waitExit()) << t.screen();
    e2e::TerminalModes m = t.modes();
    EXPECT_FALSE(m.alternateScreen);
    EXPECT_TRUE(m.mouseOff());
    EXPECT_TRUE(m.cursorVisible);
    EXPECT_FALSE(m.keypadCursor);
    EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
  }
};

TEST_F(ScreenE2E, DrawsEchoesKeysAndQuits) {
  auto t = startDemo();
  EXPECT_EQ(t->row(0), " screen demo");
  EXPECT_EQ(t->row(1), "size 80x24");
  e2e::TerminalModes m = t->modes();
  EXPECT_TRUE(m.alternateScreen);
  EXPECT_TRUE(m.mouseButton && m.mouseSgr && m.mouseAny);  // drag reports, in SGR form
  EXPECT_TRUE(m.keypadCursor);

  t->type("héllo");
  ASSERT_TRUE(t->waitFor("typed: héllo")) << t->screen();
  EXPECT_EQ(t->cursor(), (std::pair{12, 3}));
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor("event: key 6 mod 0")) << t->screen();
  t->keys({"C-Right"});
  ASSERT_TRUE(t->waitFor("event: key 9 mod 2")) << t->screen();

  t->keys({"C-q"});
  expectGivenBack(*t);
  EXPECT_EQ(t->exitStatus(), 0);
  EXPECT_TRUE(t->waitFor("demo closed")) << t->screen();
  EXPECT_EQ(t->screen().find("screen demo"), std::string::npos);  // the normal screen is back
}

TEST_F(ScreenE2E, MouseClicksAndWheel) {
  auto t = startDemo();
  t->click(10, 5);
  ASSERT_TRUE(t->waitFor("event: mouse release at 10,5")) << t->screen();
  EXPECT_EQ(t->row(5), std::string(10, ' ') + "*");
  t->mouse(MouseAction::Press, 20, 6);
  t->mouse(MouseAction::Drag, 22, 7);
  ASSERT_TRUE(t->waitFor("event: mouse drag at 22,7")) << t->screen();
  t->mouse(MouseAction::Release, 22, 7);
  t->mouse(MouseAction::WheelDown, 3, 8);
  ASSERT_TRUE(t->waitFor("event: mouse wheel down at 3,8")) << t->screen();
}

TEST_F(ScreenE2E, PasteArrivesAsOneEvent) {
  auto t = startDemo();
  t->paste("one\ttwo\nthree \xe2\x82\xac\n");
  ASSERT_TRUE(t->waitFor("event: paste of 18 bytes, 3 lines: one\\ttwo\\rthree \xe2\x82\xac\\r")) << t->screen();
  EXPECT_EQ(t->row(3), "typed:");  // nothing of it was typed
}

TEST_F(ScreenE2E, ResizeRedrawsAtTheNewSize) {
  auto t = startDemo();
  t->resize(100, 30);
  ASSERT_TRUE(t->waitFor("size 100x30")) << t->screen();
  EXPECT_TRUE(t->waitFor("event: resize"));
  EXPECT_EQ(t->row(29).substr(0, 9), "C-q quits");
  t->resize(60, 10);
  ASSERT_TRUE(t->waitFor("size 60x10")) << t->screen();
  EXPECT_EQ(t->row(9).substr(0, 9), "C-q quits");
}

TEST_F(ScreenE2E, WidthsAgreeAndTheLastCellDoesNotScroll) {
  auto t = startDemo();
  t->keys({"F2"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(23).ends_with("Z"); })) << t->screen();
  EXPECT_EQ(t->row(23).size(), 80u);
  EXPECT_EQ(t->row(0).substr(0, 12), " screen demo");  // nothing scrolled away
  t->keys({"F3"});
  ASSERT_TRUE(t->waitFor("event: key 18")) << t->screen();
  // A wide character, one without its right half, a combining mark and a
  // C1 control; the one in the last column has no room and is a blank.
  EXPECT_EQ(t->row(4), "\xe4\xb8\xad|?|??|");
  EXPECT_EQ(t->row(5).size(), 80u);  // the row below is untouched
}

TEST_F(ScreenE2E, TypingAtTheCursorWritesOneByte) {
  auto t = startDemo();
  t->type("ab");
  ASSERT_TRUE(t->waitFor("typed: ab")) << t->screen();
  t->startRecording();
  t->type("c");
  ASSERT_TRUE(t->waitRecorded([](const std::string& s) { return !s.empty(); }));
  ASSERT_TRUE(t->waitFor("typed: abc"));
  EXPECT_EQ(t->recorded(), "c");
  t->stopRecording();
}

TEST_F(ScreenE2E, ACrashGivesTheTerminalBack) {
  auto t = startDemo();
  t->type("x");
  ASSERT_TRUE(t->waitFor("typed: x"));
  ASSERT_TRUE(t->signal(SIGSEGV));
  expectGivenBack(*t);
  EXPECT_EQ(t->exitStatus(), 128 + SIGSEGV);
}

TEST_F(ScreenE2E, HangUpAndTerminateEndTheInput) {
  for (int sig : {SIGHUP, SIGTERM}) {
    auto t = startDemo();
    ASSERT_TRUE(t->signal(sig));
    expectGivenBack(*t);
    EXPECT_EQ(t->exitStatus(), 128 + sig) << sig;
  }
}

TEST_F(ScreenE2E, StopAndContinue) {
  auto t = startDemo();
  std::string tty = t->format("#{pane_tty}");
  int pid = t->programPid();
  ASSERT_TRUE(t->signal(SIGSTOP));
  ASSERT_TRUE(t->waitUntil([&] { return stopped(pid); }));
  // Meanwhile a shell puts the terminal back into line mode and writes on it.
  int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\x1b[H\x1b[2Jstopped", 15), 15);
  close(fd);
  ASSERT_TRUE(t->tmux({"run-shell", "stty -F " + tty + " icanon echo"}));
  ASSERT_TRUE(t->waitFor("stopped"));
  ASSERT_TRUE(t->signal(SIGCONT));
  ASSERT_TRUE(t->waitFor("screen demo")) << t->screen();
  EXPECT_TRUE(t->waitGone("stopped")) << t->screen();
  // Keys come one by one again.
  t->type("k");
  ASSERT_TRUE(t->waitFor("typed: k")) << t->screen();
  t->keys({"C-q"});
  expectGivenBack(*t);
}

TEST_F(ScreenE2E, NoColorKeepsAttributesOnly) {
  auto colour = startDemo();
  std::string styled = colour->styledScreen();
  EXPECT_NE(styled.find("44m"), std::string::npos) << testing::PrintToString(styled);
  auto mono = startDemo({"NO_COLOR="});
  styled = mono->styledScreen();
  EXPECT_EQ(styled.find("44m"), std::string::npos) << testing::PrintToString(styled);
  EXPECT_EQ(styled.find("33m"), std::string::npos) << testing::PrintToString(styled);
  EXPECT_NE(styled.find("\x1b[1m"), std::string::npos) << testing::PrintToString(styled);
}

TEST_F(ScreenE2E, TheLinuxConsoleHasNoAlternateScreen) {
  auto t = startDemo({"TERM=linux"});
  EXPECT_FALSE(t->modes().alternateScreen);
  t->keys({"C-q"});
  expectGivenBack(*t);
  EXPECT_TRUE(t->waitFor("demo closed"));
  EXPECT_EQ(t->screen().find("screen demo"), std::string::npos);  // cleared on the way out
}

TEST_F(ScreenE2E, DumbTerminalIsRefused) {
  for (const char* term : {"TERM=dumb", "TERM="}) {
    TmuxSession t({SCREEN_DEMO}, {.env = {term}});
    ASSERT_TRUE(t.ok()) << t.error();
    ASSERT_TRUE(t.waitExit());
    EXPECT_EQ(t.exitStatus(), 2);
    std::string want = std::string(term) == "TERM=dumb" ? "(TERM=dumb)" : "(TERM is not set)";
    EXPECT_TRUE(t.waitFor("demo: the terminal cannot show a full screen " + want)) << t.screen();
    EXPECT_FALSE(t.modes().alternateScreen);
  }
}

}  // namespace
