// VI in a real terminal on the things users hit in their first hour: the
// control keys of insert mode, several ex commands on one line, appending
// writes, search offsets, printed output wider than the screen and a
// resize under the pager, and file names with backslashes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Harbex/recoveryjournal.h"
#include "tests/vi_e2e.h"

namespace {

using e2e::TmuxSession;
using e2e::Cursor;
using e2e::kStatusRow;

class ViFaults : public e2e::ViFixture {
 protected:
  static void expectCursorAfter(TmuxSession& t, const std::string& keys, Cursor where) {
    t.type(keys);
    t.keys({"Enter"});
    EXPECT_TRUE(waitCursor(t, where)) << "after " << keys << " the cursor is at " << t.cursor().first << ","
                                      << t.cursor().second << "\n"
                                      << t.screen();
  }
  static void ex(TmuxSession& t, const std::string& command) {
    t.type(command);
    t.keys({"Enter"});
  }
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The texts the sessions' recovery copies keep: a copy (".brv"), or the
  // changes in its journal (".brj") replayed onto the copy or onto the
  // edited file itself, which is the file in the test's directory that
  // matches the journal's base.
  std::vector<std::string> copies() const {
    std::vector<std::string> texts;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(recoveryDir(), ec)) {
      auto ext = e.path().extension();
      auto copy = std::filesystem::path(e.path()).replace_extension(".brv");
      auto journal = std::filesystem::path(e.path()).replace_extension(".brj");
      if (ext == ".brv" && !std::filesystem::exists(journal)) texts.push_back(slurp(copy));
      if (ext != ".brj") continue;
      auto j = harbex::readJournal(slurp(journal));
      if (!j) continue;
      std::string base;
      if (j->base.kind == harbex::RecoveryBase::Copy) {
        base = slurp(copy);
      } else if (std::filesystem::exists(copy)) {
        texts.push_back(slurp(copy));
        continue;
      } else {
        for (const auto& f : std::filesystem::directory_iterator(dir_.path(), ec)) {
          std::string text = slurp(f.path());
          harbex::ContentHash h;
          h.add(text);
          if (text.size() == j->base.size && h.value() == j->base.hash) base = text;
        }
      }
      auto replayed = harbex::replayEdits(base, j->edits);
      if (replayed) texts.push_back(*replayed);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
  }
};

TEST_F(ViFaults, InsertModeControlKeys) {
  dir_.write("a.txt", "ab\n");
  auto t = startVi("VI a.txt", "\"a.txt\" 1L, 3B");
  ex(*t, ":set ai sw=4 et");
  // Ctrl-T indents by shiftwidth; Enter keeps the indentation and Ctrl-D
  // takes one level off it; Ctrl-V types a control character; Ctrl-C
  // leaves insert mode.
  t->type("A");
  t->keys({"C-t"});
  t->type("x");
  t->keys({"Enter"});
  t->type("y");
  t->keys({"Enter", "C-d"});
  t->type("z");
  t->keys({"C-v", "C-d", "C-c"});
  ASSERT_TRUE(waitCursor(*t, {1, 2})) << t->screen();
  EXPECT_EQ(t->row(0), "    abx");
  EXPECT_EQ(t->row(1), "    y");
  EXPECT_EQ(t->row(2), "z^D");
  EXPECT_EQ(t->row(kStatusRow), "");
  // Ctrl-C does not repeat the insertion for a count.
  t->type("3iq");
  t->keys({"C-c"});
  ASSERT_TRUE(t->waitFor("zq^D")) << t->screen();
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("a.txt"), "    abx\n    y\nzq\x04\n");
}

TEST_F(ViFaults, BarSeparatesCommandsAndWriteAppends) {
  dir_.write("a.txt", "one\ntwo\n");
  dir_.write("log.txt", "old\n");
  auto t = startVi("VI a.txt", "\"a.txt\" 2L, 8B");
  ex(*t, ":s/one/1/|s/1/uno/");
  ASSERT_TRUE(t->waitFor("uno")) << t->screen();
  ex(*t, ":w >> log.txt");
  EXPECT_TRUE(waitStatus(*t, "\"log.txt\" 2L, 8B appended")) << t->screen();
  ex(*t, ":set nu | set list");
  EXPECT_TRUE(t->waitFor("     1  uno$")) << t->screen();
  ex(*t, ":g/o/s/o/0/|s/$/!/");
  EXPECT_TRUE(t->waitFor("     2  tw0!$")) << t->screen();
  quitWith(*t, ":w|q");
  EXPECT_EQ(dir_.read("a.txt"), "un0!\ntw0!\n");
  EXPECT_EQ(dir_.read("log.txt"), "old\nuno\ntwo\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "log.txt"}));
}

TEST_F(ViFaults, SearchOffsets) {
  dir_.write("s.txt", "alpha beta\ngamma beta\ndelta\n");
  auto t = startVi("VI s.txt", "\"s.txt\" 3L, 28B");
  expectCursorAfter(*t, "/beta/", {6, 0});
  expectCursorAfter(*t, "/beta/e", {9, 1});
  t->type("n");
  EXPECT_TRUE(waitCursor(*t, {9, 0})) << t->screen();
  expectCursorAfter(*t, "/beta/e+1", {9, 1});
  expectCursorAfter(*t, "gg/beta/+2", {0, 2});
  expectCursorAfter(*t, "?gamma?-1", {0, 0});
  expectCursorAfter(*t, "/delta/s+2", {2, 2});
  // With an operator "e" takes the last character of the match too.
  t->type("ggd/gamma/e");
  t->keys({"Enter"});
  EXPECT_TRUE(t->waitUntil([&] { return t->row(0) == " beta"; })) << t->screen();
  EXPECT_EQ(t->row(1), "delta");
  quitWith(*t, ":q!");
}

TEST_F(ViFaults, PrintedOutputWrapsAndThePagerFollowsAResize) {
  std::string text = std::string(150, 'x') + "\n";
  for (int i = 2; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  dir_.write("p.txt", text);
  auto t = startVi("VI p.txt", "\"p.txt\" 40L, " + std::to_string(text.size()) + "B");
  ex(*t, ":1p");
  ASSERT_TRUE(waitStatus(*t, "Press ENTER or type command to continue")) << t->screen();
  EXPECT_EQ(t->row(21), std::string(80, 'x'));
  EXPECT_EQ(t->row(22), std::string(70, 'x'));
  t->keys({"Enter"});
  ex(*t, ":%nu");
  ASSERT_TRUE(waitStatus(*t, "-- More --")) << t->screen();
  EXPECT_EQ(t->row(0), "     1  " + std::string(72, 'x'));
  EXPECT_EQ(t->row(1), std::string(78, 'x'));
  EXPECT_EQ(t->row(2), "     2  line 2");
  // Narrower and shorter: the same page laid out again for 40 by 12.
  t->resize(40, 12);
  ASSERT_TRUE(waitStatus(*t, "-- More --", 11)) << t->screen();
  EXPECT_TRUE(t->waitUntil([&] { return t->row(0) == "     1  " + std::string(32, 'x'); })) << t->screen();
  EXPECT_EQ(t->row(1), std::string(40, 'x'));
  EXPECT_EQ(t->row(4), "     2  line 2");
  t->type(" ");
  EXPECT_TRUE(t->waitUntil([&] { return t->row(0) == "     9  line 9"; })) << t->screen();
  t->type("q");
  quitWith(*t, ":q");
}

TEST_F(ViFaults, FileNamesShowSingleBackslashes) {
  dir_.write("a.txt", "x\n");
  std::string name = dir_.shellPath() + "\\a.txt";
  auto t = startVi("VI " + name, "\"" + name + "\" 1L, 2B");
  ex(*t, ":w");
  EXPECT_TRUE(waitStatus(*t, "\"" + name + "\" 1L, 2B written")) << t->screen();
  quitWith(*t, ":q");
}

TEST_F(ViFaults, TypingIsKeptInARecoveryCopyBeforeEsc) {
  dir_.write("k.txt", "base\n");
  auto t = startVi("VI k.txt", "\"k.txt\" 1L, 5B");
  t->type("oone");
  t->keys({"Enter"});
  t->type("two");
  t->keys({"Enter"});
  t->type("three");
  t->keys({"Enter"});
  t->type("four");
  ASSERT_TRUE(t->waitFor("four")) << t->screen();
  // Still in insert mode: the copy catches up within about a second.
  EXPECT_TRUE(t->waitUntil([&] { return copies() == std::vector<std::string>{"base\none\ntwo\nthree\nfour\n"}; }))
      << testing::PrintToString(copies());
  ASSERT_TRUE(t->signal(SIGKILL));
  ASSERT_TRUE(t->waitExit());
  t = startVi("VI -r k.txt", "Recovered \"k.txt\": check the text, then :w writes it, or :q! gives it up");
  EXPECT_EQ(t->row(4), "four");
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("k.txt"), "base\none\ntwo\nthree\nfour\n");
}

// Typing in a file that was not written since it was read is kept as a
// journal of changes on the file itself: no copy of the whole text is
// written, and the changes of several seconds, in several places, come back
// after a kill.
TEST_F(ViFaults, TypingInALoadedFileIsJournalledOnTheFile) {
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + "\n";
  dir_.write("j.txt", text);
  auto t = startVi("VI j.txt", "\"j.txt\" 20000L, " + std::to_string(text.size()) + "B");
  ex(*t, ":10000");
  t->type("Atyped");
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    t->type(" more");
  }
  t->keys({"Escape"});
  ex(*t, ":1");
  t->type("Oat the top");
  t->keys({"Escape"});
  std::string want = "at the top\n" + text;
  want.insert(want.find("line 10000\n") + 10, "typed more more more");
  EXPECT_TRUE(t->waitUntil([&] { return copies() == std::vector<std::string>{want}; }));
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(recoveryDir(), ec))
    EXPECT_NE(e.path().extension(), ".brv") << e.path();
  ASSERT_TRUE(t->signal(SIGKILL));
  ASSERT_TRUE(t->waitExit());
  t = startVi("VI -r j.txt", "Recovered \"j.txt\": check the text, then :w writes it, or :q! gives it up");
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("j.txt"), want);
}

TEST_F(ViFaults, ASecondSessionKeepsItsOwnCopyAndKnowsWhetherTheFirstRuns) {
  dir_.write("s.txt", "text\n");
  auto first = startVi("VI s.txt", "\"s.txt\" 1L, 5B");
  first->type("A1");
  first->keys({"Escape"});
  ASSERT_TRUE(first->waitUntil([&] { return copies() == std::vector<std::string>{"text1\n"}; }));
  int firstPid = first->programPid();
  auto second = startVi("VI s.txt", "E325: ATTENTION: \"s.txt\" is open in another editor (process " +
                                        std::to_string(firstPid) + ")");
  second->type("A2");
  second->keys({"Escape"});
  EXPECT_TRUE(second->waitUntil([&] { return copies() == std::vector<std::string>{"text1\n", "text2\n"}; }))
      << testing::PrintToString(copies());
  ASSERT_TRUE(first->signal(SIGKILL));
  ASSERT_TRUE(first->waitExit());
  // Leaving removes only its own copy.
  quitWith(*second, ":q!");
  EXPECT_EQ(copies(), std::vector<std::string>{"text1\n"});
  // The row's end keeps that the editor ended.
  auto third = startVi("VI s.txt", "E325: ATTENTION: \"s.txt\" has a recover...that ended; vi -r s.txt gets them back");
  quitWith(*third, ":q");
}

// A ":g" long enough to be interrupted: a change on every one of many
// lines, made line by line.
class ViInterrupts : public ViFaults {
 protected:
  void SetUp() override {
    ViFaults::SetUp();
    for (int i = 1; i <= 500000; ++i) text_ += "line " + std::to_string(i) + " x\n";
    dir_.write("big.txt", text_);
  }
  std::unique_ptr<TmuxSession> startLongCommand() {
    auto t = startVi("VI big.txt", "\"big.txt\" 500000L, " + std::to_string(text_.size()) + "B");
    t->type("x");
    EXPECT_TRUE(t->waitFor("ine 1 x")) << t->screen();
    ex(*t, ":g/x/s/x/y/|s/i/I/");
    usleep(300000);
    return t;
  }
  std::string text_;
};

TEST_F(ViInterrupts, CtrlCStopsALongCommandAndLeavesTheBufferAsBefore) {
  auto t = startLongCommand();
  t->keys({"C-c"});
  EXPECT_TRUE(waitStatus(*t, "Interrupted")) << t->screen();
  // The change before the command stays; one undo takes it back.
  EXPECT_EQ(t->row(0), "ine 1 x");
  EXPECT_EQ(t->row(1), "line 2 x");
  t->type("u");
  EXPECT_TRUE(t->waitUntil([&] { return t->row(0) == "line 1 x"; })) << t->screen();
  quitWith(*t, ":q");
  EXPECT_EQ(dir_.read("big.txt"), text_);
}

TEST_F(ViInterrupts, ATerminateSignalDuringALongCommandKeepsACopyAndEnds) {
  auto t = startLongCommand();
  ASSERT_TRUE(t->signal(SIGTERM));
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(dir_.read("big.txt"), text_);
  // The copy holds the text as it was before the command.
  EXPECT_EQ(copies(), std::vector<std::string>{text_.substr(1)});
}

TEST_F(ViFaults, AFileTheUserMayNotWriteOpensReadOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file; the fake file layer's test covers this";
  dir_.write("ro.txt", "x\n");
  std::filesystem::permissions(dir_.path() + "/ro.txt", std::filesystem::perms::owner_read);
  auto t = startVi("VI ro.txt", "\"ro.txt\" [readonly] 1L, 2B");
  t->type("x:w");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E45: 'readonly' option is set (add ! to override)")) << t->screen();
  EXPECT_EQ(dir_.read("ro.txt"), "x\n");
  quitWith(*t, ":q!");
}

}  // namespace
