// EDIT in a real terminal, for what users of today's small editors ask
// for: the modified mark and the save message, loading a file again that
// another program changed, regular-expression search and replace with a
// history of the texts, soft wrap and line numbers, and the terminal's
// clipboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/edit_e2e.h"

namespace {

using e2e::position;
using e2e::TmuxSession;
using namespace std::chrono_literals;

// Drives the editor through real key presses in a terminal and judges it by the screen, the files
// on disk and its exit. Each test writes its files, starts the editor through the shared launcher,
// then alternates keys with waits, because the editor is another process and a key has no effect
// until it has been read and drawn. Checks that something is absent come after a wait that shows
// the keys before them were handled. Settings and recovery copies live under the fixture's home
// directory, so a second start within one test sees what the first left there.
class EditMoreE2E : public e2e::EditFixture {
 protected:
  std::unique_ptr<TmuxSession> edit(const std::string& args, std::vector<std::string> env = {},
                                    int cols = 80, int rows = 24) {
    // handle_segv=0 keeps AddressSanitizer from installing its own SIGSEGV handler in a sanitized
    // build.
    env.insert(env.end(), {"HOME=" + home, "ASAN_OPTIONS=handle_segv=0"});
    return launch({QORSH_BINARY, "/c", "edit " + args}, cols, rows, env,
                  {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "USERPROFILE", "QORSH_OSC52"},
                  position(1, 1));
  }
};

TEST_F(EditMoreE2E, MarksChangesTellsWhatWasSavedAndOffersAChangedFileAgain) {
  dir.write("f.txt", "one\ntwo\n");
  auto t = edit("f.txt");
  // Rows count from 0, so 23 is the status line of the 24-row terminal.
  EXPECT_EQ(t->row(23).find("Modified"), std::string::npos) << t->screen();
  t->type("x");
  ASSERT_TRUE(t->waitFor("Modified │ 00001:002")) << t->screen();
  t->keys({"C-s"});
  ASSERT_TRUE(t->waitFor("Saved 2 lines")) << t->screen();
  EXPECT_EQ(t->row(23).find("Modified"), std::string::npos) << t->screen();
  EXPECT_EQ(dir.read("f.txt"), "xone\ntwo\n");

  // Another program changes the file while the editor waits for input.
  dir.write("f.txt", "first\nsecond\nthird\n");
  // A fixed pause, since the test has no screen change to wait for until a key is sent.
  std::this_thread::sleep_for(1200ms);
  t->keys({"Down"});
  ASSERT_TRUE(t->waitFor("The file was changed on disk by another program.")) << t->screen();
  t->type("y");
  ASSERT_TRUE(waitText(*t, 2, "third")) << t->screen();
  EXPECT_TRUE(t->waitFor(position(1, 2))) << "the waking key only woke the editor\n" << t->screen();

  // With changes of its own the text is never replaced, and nothing asks.
  t->type("!");
  dir.write("f.txt", "gone\n");
  std::this_thread::sleep_for(1200ms);
  t->keys({"End"});
  // "!" went in at column 2, giving the six characters of "f!irst", so End lands on column 7. This
  // time the key does its normal work, which also shows that no question swallowed it.
  ASSERT_TRUE(t->waitFor(position(1, 7))) << t->screen();
  EXPECT_EQ(t->screen().find("changed on disk"), std::string::npos) << t->screen();
  EXPECT_EQ(textRow(*t, 0), "f!irst");
  t->keys({"C-q"});
  ASSERT_TRUE(t->waitFor("Save it now?")) << t->screen();
  t->type("n");
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(dir.read("f.txt"), "gone\n");
}

TEST_F(EditMoreE2E, SearchesAndReplacesWithRegularExpressionsAndRemembersTheTexts) {
  dir.write("r.txt", "name=ann age=31\nname=bob age=7\n");
  auto t = edit("r.txt");
  // Find: the check box, then Enter; the match is selected.
  t->keys({"C-f"});
  ASSERT_TRUE(t->waitFor("[ ] Regular Expression")) << t->screen();
  t->type("[0-9]+");
  t->keys({"M-r"});
  ASSERT_TRUE(t->waitFor("[X] Regular Expression")) << t->screen();
  t->keys({"Enter"});
  // "31" fills columns 14 and 15 of the first line, and the cursor stands just after the match, at
  // 16. On the second line "7" is column 14, hence 15 after F3.
  ASSERT_TRUE(t->waitFor(position(1, 16))) << t->screen();
  t->keys({"F3"});
  ASSERT_TRUE(t->waitFor(position(2, 15))) << "F3 goes on with the pattern\n" << t->screen();

  // Replace All with groups.
  t->keys({"C-r"});
  ASSERT_TRUE(t->waitFor("Replace With")) << t->screen();
  // Alt+R is not pressed again: the regular-expression choice carries over from Find, and without
  // it this text would match nothing literally.
  t->type("(\\w+)=(\\w+)");
  t->keys({"Tab"});
  t->type("\\2:\\1");
  t->keys({"M-a"});
  ASSERT_TRUE(t->waitFor("4 occurrences changed")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(waitText(*t, 0, "ann:name 31:age")) << t->screen();
  EXPECT_EQ(textRow(*t, 1), "bob:name 7:age");

  // A pattern that does not compile is told, and the dialog comes back.
  t->keys({"C-f"});
  ASSERT_TRUE(t->waitFor("Find What:")) << t->screen();
  t->type("(x");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("The regular expression is not valid:")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitGone("not valid")) << t->screen();
  ASSERT_TRUE(t->waitFor("Find What:")) << t->screen();
  // Up brings back the earlier texts.
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor("(\\w+)=(\\w+)")) << t->screen();
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor("[0-9]+")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("Find What:")) << t->screen();
  t->keys({"C-s"});
  ASSERT_TRUE(t->waitFor("Saved 2 lines")) << t->screen();
  EXPECT_EQ(dir.read("r.txt"), "ann:name 31:age\nbob:name 7:age\n");
  quit(*t);
}

TEST_F(EditMoreE2E, WrapsLongLinesNumbersThemAndKeepsTheChoice) {
  std::string digits;
  for (int i = 0; i < 10; ++i) digits += "0123456789";
  dir.write("w.txt", digits + "\nend\n");
  auto t = edit("w.txt");
  t->keys({"M-o"});
  ASSERT_TRUE(t->waitFor("Display...")) << t->screen();
  t->type("d");
  ASSERT_TRUE(t->waitFor("[ ] Wrap long lines")) << t->screen();
  t->keys({"M-w", "M-l"});
  ASSERT_TRUE(t->waitFor("[X] Line numbers")) << t->screen();
  t->keys({"Enter"});
  // Of 80 columns, the two borders take 2 and the line number with its blank 4, which leaves 74
  // for text. The other 26 digits go to the next row, whose number area stays blank.
  ASSERT_TRUE(waitText(*t, 0, "  1 " + digits.substr(0, 74))) << t->screen();
  EXPECT_EQ(textRow(*t, 1), "    " + digits.substr(74));
  EXPECT_EQ(textRow(*t, 2), "  2 end");
  // Down goes to the line's next row, then to the next line.
  t->keys({"Right", "Right", "Down"});
  // Two Rights reach column 3; one wrapped row down is 3 + 74 = 77.
  ASSERT_TRUE(t->waitFor(position(1, 77))) << t->screen();
  // Counted from 0: one border column, four for the number, then the third character is x 7. Text
  // starts at screen row 2, so its second row is y 3.
  EXPECT_EQ(t->cursor(), std::make_pair(7, 3));
  t->keys({"Down"});
  ASSERT_TRUE(t->waitFor(position(2, 3))) << t->screen();
  t->keys({"Up"});
  // Up enters the long line at its last wrapped row, not at column 3 of its first.
  ASSERT_TRUE(t->waitFor(position(1, 77))) << t->screen();
  quit(*t);
  // The whole file is compared, so a new setting or a changed order must be reflected here.
  EXPECT_EQ(dir.read("home/.config/velmo/velmo.ini"),
            "[Velmo]\nTextColor=7\nBackColor=1\nScrollBars=1\nTabStops=8\nKeys=modern\n"
            "WrapLines=1\nLineNumbers=1\n");
  auto again = edit("w.txt");
  EXPECT_TRUE(waitText(*again, 1, "    " + digits.substr(74))) << again->screen();
  quit(*again);
}

TEST_F(EditMoreE2E, CutAndCopySetTheTerminalsClipboardWhenAllowed) {
  dir.write("c.txt", "two words\nnext line\nlast\n");
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "QORSH_OSC52=on" : "tmux not known to take it");
    auto t = edit("c.txt", on ? std::vector<std::string>{"QORSH_OSC52=on"} : std::vector<std::string>{});
    ASSERT_TRUE(t->tmux({"set-option", "-s", "set-clipboard", "on"})) << "tmux takes OSC 52";
    t->startRecording();
    t->keys({"S-End", "C-c"});
    // The line below, cut whole: the clipboard gets it with its line end.
    t->keys({"Home", "Down", "S-Down", "C-x"});
    ASSERT_TRUE(t->waitFor(position(2, 1))) << t->screen();
    // Down alone already gives position 2:1, so it is this wait that proves the cut has happened.
    ASSERT_TRUE(waitText(*t, 1, "last")) << t->screen();
    if (on) {
      // "two words" and "next line\n" in base64.
      ASSERT_TRUE(t->waitRecorded([](const std::string& out) {
        return out.find("\x1b]52;c;dHdvIHdvcmRz\a") != std::string::npos &&
               out.find("\x1b]52;c;bmV4dCBsaW5lCg==\a") != std::string::npos;
      })) << t->recorded();
      auto buffer = t->tmux({"show-buffer"});
      ASSERT_TRUE(buffer);
      // The cut came after the copy, so tmux's newest buffer holds the cut line.
      EXPECT_EQ(*buffer, "next line\n");
    } else {
      EXPECT_EQ(t->recorded().find("\x1b]52"), std::string::npos);
    }
    // Paste still comes from the terminal's own paste.
    t->paste("pasted");
    ASSERT_TRUE(waitText(*t, 1, "pastedlast")) << t->screen();
    t->keys({"C-q"});
    ASSERT_TRUE(t->waitFor("Save it now?")) << t->screen();
    // Answering no leaves c.txt as written, so the second round starts from the same text.
    t->type("n");
    ASSERT_TRUE(t->waitExit()) << t->screen();
  }
}

TEST_F(EditMoreE2E, KeepsSeveralFilesOpenEachWithItsUndo) {
  dir.write("a.txt", "alpha\n");
  dir.write("b.txt", "beta\n");
  auto t = edit("a.txt");
  t->keys({"End"});
  t->type("1");
  t->keys({"C-o"});
  ASSERT_TRUE(t->waitFor("File Name:")) << t->screen();
  t->type("b.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(" B.TXT ")) << t->screen();
  ASSERT_TRUE(waitText(*t, 0, "beta")) << t->screen();
  t->type("2");
  t->keys({"F6"});
  ASSERT_TRUE(t->waitFor(" A.TXT ")) << t->screen();
  ASSERT_TRUE(waitText(*t, 0, "alpha1")) << t->screen();
  EXPECT_TRUE(t->waitFor(position(1, 7))) << "its own cursor\n" << t->screen();
  // Undo takes back a's change only.
  t->keys({"C-z"});
  ASSERT_TRUE(waitText(*t, 0, "alpha")) << t->screen();
  // The extra undo finds nothing more in a, and must not reach into b, which still reads "2beta".
  t->keys({"C-z", "F6"});
  ASSERT_TRUE(waitText(*t, 0, "2beta")) << t->screen();
  // The File menu has Close and Next File.
  t->keys({"M-f"});
  ASSERT_TRUE(t->waitFor("Next File")) << t->screen();
  EXPECT_NE(t->screen().find("F6"), std::string::npos) << t->screen();
  t->keys({"Escape", "Escape"});
  ASSERT_TRUE(t->waitGone("Next File")) << t->screen();
  // Leaving asks about b; a has no changes left.
  t->keys({"C-q"});
  ASSERT_TRUE(t->waitFor("Save it now?")) << t->screen();
  t->type("y");
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 0);
  EXPECT_EQ(dir.read("a.txt"), "alpha\n");
  EXPECT_EQ(dir.read("b.txt"), "2beta\n");
}

TEST_F(EditMoreE2E, AHangUpKeepsTheChangesOfEveryOpenFile) {
  dir.write("a.txt", "alpha\n");
  dir.write("b.txt", "beta\n");
  auto t = edit("a.txt");
  t->type("1");
  t->keys({"C-o"});
  ASSERT_TRUE(t->waitFor("File Name:")) << t->screen();
  t->type("b.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(" B.TXT ")) << t->screen();
  t->type("2");
  // The signal may only follow once the typed text is on screen; otherwise the key could still be
  // unread.
  ASSERT_TRUE(waitText(*t, 0, "2beta")) << t->screen();
  ASSERT_TRUE(t->signal(SIGHUP));
  ASSERT_TRUE(t->waitExit(5s)) << t->screen();
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(home + "/.local/state/velmo")) {
    if (e.path().extension() == ".brv") kept.push_back(dir.read(e.path().string()));
  }
  ASSERT_EQ(kept.size(), 2u);
  // Directory order is unspecified, so the copies are searched by content.
  auto keptWith = [&](const std::string& text) {
    return std::any_of(kept.begin(), kept.end(),
                       [&](const std::string& k) { return k.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(keptWith("1alpha\n")) << "the file put aside";
  EXPECT_TRUE(keptWith("2beta\n")) << "the file being edited";
  EXPECT_EQ(dir.read("a.txt"), "alpha\n");
}

}  // namespace
