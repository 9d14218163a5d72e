// VI and VIEW in a real terminal: the editor runs in tmux on files in a
// scratch directory, is driven by keys, clicks, pastes and signals, and
// must write files byte for byte, keep recovery copies and give the
// terminal back however it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/vi_e2e.h"

namespace {

using e2e::TmuxSession;
using e2e::Cursor;
using e2e::kStatusRow;

class ViE2E : public e2e::ViFixture {
 protected:
  // Types keys and waits for the cursor to get to a cell (column, row).
  static void moveTo(TmuxSession& t, const std::string& keys, Cursor where) {
    t.type(keys);
    EXPECT_TRUE(waitCursor(t, where)) << "after " << keys << " the cursor is at " << t.cursor().first << ","
                                      << t.cursor().second << "\n"
                                      << t.screen();
  }
  // Ends the editor with an ex command and checks that the terminal is
  // given back as it was found.
  static void quitWith(TmuxSession& t, const std::string& command, int status = 0) {
    ViFixture::quitWith(t, command, status);
    if (testing::Test::HasFatalFailure()) return;
    expectGivenBack(t);
  }
  static void expectGivenBack(TmuxSession& t) {
    e2e::TerminalModes m = t.modes();
    EXPECT_FALSE(m.alternateScreen);
    EXPECT_TRUE(m.mouseOff());
    EXPECT_TRUE(m.cursorVisible);
    EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
  }
  static unsigned modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::vector<std::string> recoveryEntries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(recoveryDir(), ec)) names.push_back(e.path().string());
    return names;
  }
};

TEST_F(ViE2E, StatusMessageListViewAndTheTerminalGivenBack) {
  dir_.write("a.txt", "one\ttwo\nbad \xff byte\ne\xcc\x81x\n");
  auto t = startVi("VI a.txt", "\"a.txt\" [ILLEGAL BYTE in line 2] 3L, 24B");
  EXPECT_TRUE(t->modes().alternateScreen);
  EXPECT_EQ(t->row(0), "one     two");
  EXPECT_EQ(t->row(1), "bad <ff> byte");
  // The combining mark is drawn in the cell of its base.
  EXPECT_EQ(t->row(2), "e\xcc\x81x");
  EXPECT_EQ(t->row(3), "~");
  moveTo(*t, "jj$", {1, 2});
  t->type(":set nu list");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("     1  one^Itwo$")) << t->screen();
  EXPECT_EQ(t->row(1), "     2  bad <ff> byte$");
  EXPECT_EQ(t->row(2), "     3  e\xcc\x81x$");
  // Ctrl-L repaints everything the same.
  t->keys({"C-l"});
  EXPECT_TRUE(t->waitFor("     3  e\xcc\x81x$"));
  quitWith(*t, ":q");
  EXPECT_EQ(dir_.read("a.txt"), "one\ttwo\nbad \xff byte\ne\xcc\x81x\n");
}

TEST_F(ViE2E, ALargeFileGoesToLineAMillionAndTellsWhereItIs) {
  std::string text;
  for (int i = 1; i <= 1200000; ++i) text += "line " + std::to_string(i) + "\n";
  dir_.write("big.txt", text);
  auto t = startVi("VI big.txt", "\"big.txt\" 1200000L, " + std::to_string(text.size()) + "B");
  t->type("1000000G");
  ASSERT_TRUE(t->waitFor("line 1000000")) << t->screen();
  EXPECT_EQ(t->cursor(), (Cursor{0, t->cursor().second}));
  EXPECT_EQ(t->row(t->cursor().second), "line 1000000");
  t->keys({"C-g"});
  EXPECT_TRUE(waitStatus(*t, "\"big.txt\" 1200000 lines --83%--")) << t->screen();
  quitWith(*t, ":q");
}

TEST_F(ViE2E, EveryFamilyOfMotions) {
  dir_.write("m.txt",
             "first line here\n"
             "  second (line) two.\n"
             "third word-list x\n"
             "\n"
             "para two line\n"
             "last\n");
  std::string tall(3000, 'w');
  tall.back() = 'Z';
  dir_.write("tall.txt", tall + "\n");
  auto t = startVi("VI m.txt", "\"m.txt\" 6L, 75B");
  // Characters and the line.
  moveTo(*t, "lll", {3, 0});
  moveTo(*t, "$", {14, 0});
  moveTo(*t, "0", {0, 0});
  moveTo(*t, "3|", {2, 0});
  t->keys({"Right", "Right"});
  EXPECT_TRUE(waitCursor(*t, {4, 0}));
  t->keys({"End"});
  EXPECT_TRUE(waitCursor(*t, {14, 0}));
  t->keys({"Home"});
  EXPECT_TRUE(waitCursor(*t, {0, 0}));
  // Words.
  moveTo(*t, "w", {6, 0});
  moveTo(*t, "e", {9, 0});
  moveTo(*t, "b", {6, 0});
  moveTo(*t, "2w", {2, 1});
  moveTo(*t, "W", {9, 1});
  moveTo(*t, "E", {14, 1});
  moveTo(*t, "B", {9, 1});
  // Finds, brackets, lines.
  moveTo(*t, "%", {14, 1});
  moveTo(*t, "t.", {18, 1});
  moveTo(*t, "F(", {9, 1});
  moveTo(*t, "fe;", {13, 1});  // the e of "line"; no e after it, so ";" stays
  moveTo(*t, "^", {2, 1});
  moveTo(*t, "j", {2, 2});
  t->keys({"Down", "Down"});
  EXPECT_TRUE(waitCursor(*t, {2, 4}));
  t->keys({"Up"});
  EXPECT_TRUE(waitCursor(*t, {0, 3}));
  moveTo(*t, "+", {0, 4});
  moveTo(*t, "-", {0, 3});
  moveTo(*t, "G", {0, 5});
  moveTo(*t, "gg", {0, 0});
  moveTo(*t, "3G", {0, 2});
  moveTo(*t, "L", {0, 5});
  moveTo(*t, "H", {0, 0});
  moveTo(*t, "M", {0, 2});
  // Searches, marks and the previous context.
  t->type("/para");
  t->keys({"Enter"});
  EXPECT_TRUE(waitCursor(*t, {0, 4}));
  t->type("?line");
  t->keys({"Enter"});
  EXPECT_TRUE(waitCursor(*t, {10, 1}));
  moveTo(*t, "n", {6, 0});
  moveTo(*t, "N", {10, 1});
  moveTo(*t, "ma", {10, 1});
  moveTo(*t, "G", {0, 5});
  moveTo(*t, "`a", {10, 1});
  moveTo(*t, "``", {0, 5});
  moveTo(*t, "'a", {2, 1});
  // The mouse.
  t->click(6, 4);
  EXPECT_TRUE(waitCursor(*t, {6, 4}));
  t->click(40, 2);  // right of the text: its last character
  EXPECT_TRUE(waitCursor(*t, {16, 2}));
  // The end of a line taller than the screen stays in view.
  t->type(":e tall.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(waitStatus(*t, "\"tall.txt\" 1L, 3001B")) << t->screen();
  moveTo(*t, "$", {39, 22});  // 38 rows of 80 cells, the last one 40 long
  EXPECT_EQ(t->row(22), std::string(39, 'w') + "Z");
  moveTo(*t, "0", {0, 0});
  quitWith(*t, ":q");
}

TEST_F(ViE2E, OperatorsCountsRegistersRepeatUndoAndRedo) {
  dir_.write("o.txt", "a b c d e f\nsecond\nthird\n");
  auto t = startVi("VI o.txt", "\"o.txt\" 3L, 25B");
  t->type("2dw");
  ASSERT_TRUE(t->waitFor("c d e f")) << t->screen();
  t->type(".");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "e f"; })) << t->screen();
  t->type("j\"ayyj\"Ayy\"ap");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(4) == "third"; })) << t->screen();
  EXPECT_EQ(t->row(3), "second");
  t->type("u");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(3) == "~"; })) << t->screen();
  t->keys({"C-r"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(3) == "second"; })) << t->screen();
  t->type("gg3x");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0).empty(); })) << t->screen();
  t->type("u");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "e f"; })) << t->screen();
  t->type(">jcwX");
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(0) == "        X f"; })) << t->screen();
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("o.txt"), "\tX f\n\tsecond\nthird\nsecond\nthird\n");
}

TEST_F(ViE2E, InsertModeAutoindentPasteAndALineFeedThatSplits) {
  dir_.write("i.txt", "  indented\n");
  auto t = startVi("VI i.txt", "\"i.txt\" 1L, 11B");
  t->type(":set ai");
  t->keys({"Enter"});
  t->type("A one");
  t->keys({"Enter"});
  t->type("two");
  ASSERT_TRUE(waitStatus(*t, "-- INSERT --")) << t->screen();
  // A paste goes in as it is: no indentation is added to its lines.
  t->paste("p1\n  p2");
  t->keys({"C-v", "C-j"});
  t->type("three");
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitUntil([&] { return t->row(3) == "three"; })) << t->screen();
  EXPECT_EQ(t->row(1), "  twop1");
  EXPECT_EQ(t->row(2), "  p2");
  // The whole insertion is one undo step.
  t->type("u");
  ASSERT_TRUE(t->waitUntil([&] { return t->row(1) == "~"; })) << t->screen();
  t->keys({"C-r"});
  quitWith(*t, ":x");
  EXPECT_EQ(dir_.read("i.txt"), "  indented one\n  twop1\n  p2\nthree\n");
}

TEST_F(ViE2E, ACrLfFileIsWrittenByteForByteWithItsPermissions) {
  std::string path = dir_.write("dos.txt", "one\r\n\xff two\r\nthree\r\n");
  chmod(path.c_str(), 0640);
  auto t = startVi("VI dos.txt", "\"dos.txt\" [dos][ILLEGAL BYTE in line 2] 3L, 19B");
  t->type("Gx:w");
  t->keys({"Enter"});
  ASSERT_TRUE(waitStatus(*t, "\"dos.txt\" [dos] 3L, 18B written")) << t->screen();
  EXPECT_EQ(dir_.read("dos.txt"), "one\r\n\xff two\r\nhree\r\n");
  EXPECT_EQ(modeOf(path), 0640u);
  // Nothing of the safe write is left behind.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  quitWith(*t, ":q");
}

TEST_F(ViE2E, WritesThatWouldLoseDataAreRefused) {
  dir_.write("r.txt", "1\n2\n3\n");
  dir_.write("other.txt", "keep\n");
  ASSERT_EQ(mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
  auto t = startVi("VI r.txt", "\"r.txt\" 3L, 6B");
  t->type(":1,2w");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E140: Use ! to write partial buffer")) << t->screen();
  t->type(":w other.txt");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E13: File exists (add ! to override)")) << t->screen();
  t->type(":e fifo");
  t->keys({"Enter"});
  EXPECT_TRUE(t->waitUntil([&] { return t->row(kStatusRow).starts_with("open fifo: "); })) << t->screen();
  t->keys({"C-g"});  // the failed :e left the name as it was
  EXPECT_TRUE(waitStatus(*t, "\"r.txt\" 3 lines --33%--")) << t->screen();
  t->type("x:q");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E37: No write since last change (add ! to override)")) << t->screen();
  quitWith(*t, ":q!");
  EXPECT_EQ(dir_.read("r.txt"), "1\n2\n3\n");
  EXPECT_EQ(dir_.read("other.txt"), "keep\n");
}

TEST_F(ViE2E, NewFilesPipesAndViewOnly) {
  ASSERT_EQ(mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
  // A pipe is refused before it is opened: no hang.
  auto t = start("VI fifo");
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 1);
  EXPECT_TRUE(t->waitFor("VI: open fifo: not a regular file")) << t->screen();
  expectGivenBack(*t);
  t = start("VI -r new.txt");
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 1);
  EXPECT_TRUE(t->waitFor("VI: E305: No recovery file found for new.txt")) << t->screen();
  // A new file is not a change: :q quits; written, it gets LF, the host's
  // line end.
  t = startVi("VI new.txt", "\"new.txt\" [New file]");
  quitWith(*t, ":q");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/new.txt"));
  t = startVi("VI new.txt", "\"new.txt\" [New file]");
  t->type("ihi");
  t->keys({"Escape"});
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("new.txt"), "hi\n");
  // VIEW refuses :w and writes with :w!; +cmd and -c run after loading.
  t = startVi("VIEW + -c \"set nu\" new.txt extra.txt", "2 files to edit");
  EXPECT_EQ(t->row(0), "     1  hi");
  t->type("ix");
  t->keys({"Escape"});
  t->type(":w");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E45: 'readonly' option is set (add ! to override)")) << t->screen();
  quitWith(*t, ":wq!");
  EXPECT_EQ(dir_.read("new.txt"), "xhi\n");
}

TEST_F(ViE2E, AHangUpLeavesARecoveryCopyThatVIrRestores) {
  dir_.write("h.txt", "original\n");
  auto t = startVi("VI h.txt", "\"h.txt\" 1L, 9B");
  t->type("Achanged");
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor("originalchanged"));
  ASSERT_TRUE(t->signal(SIGHUP));
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 128 + SIGHUP);
  expectGivenBack(*t);
  EXPECT_EQ(dir_.read("h.txt"), "original\n");
  // The copy is private.
  EXPECT_EQ(modeOf(recoveryDir()), 0700u);
  std::vector<std::string> copies = recoveryEntries();
  ASSERT_EQ(copies.size(), 2u);
  for (const std::string& c : copies) EXPECT_EQ(modeOf(c), 0600u) << c;

  // VI -r without a name lists the files that have copies.
  e2e::Options withState;
  withState.env = {"XDG_STATE_HOME=" + state_.path()};
  e2e::Outcome listed = e2e::runQorsh({"/C", "VI -r"}, withState);
  EXPECT_EQ(listed.out, dir_.shellPath() + "\\h.txt\r\n");
  EXPECT_EQ(listed.status, 0);

  // Opening the file warns (a message too long for the row, shortened in
  // the middle) and leaves the copy alone.
  t = start("VI h.txt");
  EXPECT_TRUE(t->waitUntil([&] {
    std::string s = t->row(kStatusRow);
    return s.starts_with("E325: ATTENTION: \"h.txt\" has a recover") && s.ends_with("; vi -r h.txt gets them back");
  })) << t->screen();
  quitWith(*t, ":q");
  EXPECT_EQ(recoveryEntries().size(), 2u);

  // VI -r restores it; :q! must be asked twice; :wq keeps it and the copy goes.
  t = startVi("VI -r h.txt", "Recovered \"h.txt\": check the text, then :w writes it, or :q! gives it up");
  EXPECT_EQ(t->row(0), "originalchanged");
  t->type(":q!");
  t->keys({"Enter"});
  EXPECT_TRUE(waitStatus(*t, "E37: The recovered text is not written: :q! again gives it up, :w keeps it"))
      << t->screen();
  quitWith(*t, ":wq");
  EXPECT_EQ(dir_.read("h.txt"), "originalchanged\n");
  EXPECT_TRUE(recoveryEntries().empty());
}

TEST_F(ViE2E, ACrashGivesTheTerminalBack) {
  dir_.write("s.txt", "text\n");
  auto t = startVi("VI s.txt", "\"s.txt\" 1L, 5B");
  ASSERT_TRUE(t->signal(SIGSEGV));
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 128 + SIGSEGV);
  expectGivenBack(*t);
}

TEST(ViCommand, SwitchesAndNoTerminal) {
  e2e::Outcome bad = e2e::runQorsh({"/C", "VI -x file"});
  EXPECT_EQ(bad.err, "VI: Invalid switch - -x\r\n");
  EXPECT_EQ(bad.status, 1);
  bad = e2e::runQorsh({"/C", "VIEW file -c"});
  EXPECT_EQ(bad.err, "VIEW: Invalid switch - -c\r\n");
  e2e::TempDir state;
  e2e::Options withState;
  withState.env = {"XDG_STATE_HOME=" + state.path()};
  e2e::Outcome none = e2e::runQorsh({"/C", "VI -r"}, withState);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.status, 0);
}

}  // namespace
