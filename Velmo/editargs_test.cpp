/*
 * Checks how the command's words are parsed, and then whole editing sessions on a fake screen and
 * a fake file system. A session is a list of key events: the editor takes them one by one, and
 * when they run out it sees the end of its input, as if the terminal had gone away. The tests look
 * at the returned status, the file's contents and how often the terminal was closed.
 */
#include "Velmo/editargs.h"

#include <gtest/gtest.h>

#include "Velmo/editfiles.h"
#include "Velmo/fakefiles_testing.h"
#include "Velmo/fakescreen_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::FakeFiles;
using testing::FakeScreen;

TEST(EditArgsTest, Table) {
  struct Case {
    std::vector<std::string> words;
    bool mono, noHi;
    std::string file;
    std::string error;
  };
  // The pairs to compare are "/q" with "/abc", where only the short word must be a switch, and the
  // two rows with "--". After the first "--" each word is a name, even a second "--".
  const Case cases[] = {
      {{"/b", "/NoHi", "file.txt"}, true, true, "file.txt", ""},
      {{"-B", "/g", "-H"}, true, false, "", ""},
      {{"-x"}, false, false, "", "unknown option -x: use /B, /NOHI, /G or /H"},
      {{"/q"}, false, false, "", "unknown option /q: use /B, /NOHI, /G or /H"},
      {{"--verbose"}, false, false, "", "unknown option --verbose: use /B, /NOHI, /G or /H"},
      {{"/abc"}, false, false, "/abc", ""},
      {{"-"}, false, false, "-", ""},
      {{"a", "b"}, false, false, "", "Velmo edits one file: a and b given"},
      {{"--", "/B"}, false, false, "/B", ""},
      {{"/B", "--", "--"}, true, false, "--", ""},
  };
  for (const Case& c : cases) {
    auto r = parseEditArgs(c.words);
    // A row with an error text expects failure, and its other columns are not looked at.
    if (!c.error.empty()) {
      ASSERT_FALSE(r) << c.words[0];
      EXPECT_EQ(r.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(r) << c.words[0];
    EXPECT_EQ(r->mono, c.mono) << c.words[0];
    EXPECT_EQ(r->noHi, c.noHi) << c.words[0];
    EXPECT_EQ(r->file, c.file) << c.words[0];
  }
}

// Passes the screen calls on to a FakeScreen and counts the closes, so that a test can tell a
// terminal that was given back once from one left open or closed twice.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(FakeScreen* s) : s_(s) {}
  harbex::screen::Caps caps() override { return s_->caps(); }
  harbex::Status close() override {
    ++closes;
    return {};
  }
  harbex::Status flush() override { return s_->flush(); }
  harbex::Result<Event> pollEvent() override { return s_->pollEvent(); }
  void setCell(int c, int r, const Cell& cell) override { s_->setCell(c, r, cell); }
  void showCursor(int c, int r, harbex::screen::Cursor k) override { s_->showCursor(c, r, k); }
  std::pair<int, int> size() override { return s_->size(); }
  int closes = 0;

 private:
  // Not owned; the fixture's screen must outlive this object's use.
  FakeScreen* s_;
};

class RunEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs->addDir("/d");
    fs->addFile("/d/f.txt", "abc\n");
    // Each opening hands out the same terminal, so closes adds up over all sessions of one test.
    terminals.screen = [this]() -> harbex::Result<std::shared_ptr<Terminal>> {
      return std::shared_ptr<Terminal>(term);
    };
  }
  // Replaces the events left from an earlier session, so one test can call it more than once. The
  // crlf option is on, yet a file that has "\n" line ends is expected to keep them when saved.
  harbex::Status edit(std::vector<Event> evs, const std::string& file = "/d/f.txt") {
    screen.events.assign(evs.begin(), evs.end());
    EditArgs args;
    args.file = file;
    return runEdit(terminals, std::make_shared<EditFiles>(fs), nullptr, args, true);
  }

  std::shared_ptr<FakeFiles> fs = std::make_shared<FakeFiles>();
  FakeScreen screen{80, 25};
  std::shared_ptr<FakeTerminal> term = std::make_shared<FakeTerminal>(&screen);
  harbex::term::Terminals terminals;
};

TEST_F(RunEditTest, SavesAndLeaves) {
  // Types x, saves with Ctrl+S and leaves with Alt+X; with nothing unsaved, no question comes
  // between.
  ASSERT_TRUE(edit({runeEvent('x'), runeEvent('s', ModCtrl), runeEvent('x', ModAlt)}));
  EXPECT_EQ(fs->contents("/d/f.txt"), "xabc\n");
  EXPECT_EQ(term->closes, 1);
}

TEST_F(RunEditTest, LosingTheTerminalWithChangesIsAnError) {
  auto st = edit({runeEvent('x')});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "the terminal went away (the changes were not saved)");
  EXPECT_EQ(fs->contents("/d/f.txt"), "abc\n");
  EXPECT_EQ(term->closes, 1);
  // The same end of input is no error when the text was not changed.
  EXPECT_TRUE(edit({})) << "nothing changed, nothing lost";
}

TEST_F(RunEditTest, AScreenErrorIsReturned) {
  screen.failFlush = true;
  auto st = edit({});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "terminal lost");
}

TEST_F(RunEditTest, AFileThatCannotBeOpenedClosesTheTerminal) {
  fs->addDir("/d/sub");
  // The screen is already open when the directory is refused, so this covers the early return in
  // runEdit.
  auto st = edit({}, "/d/sub");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "/d/sub is not a regular file");
  EXPECT_EQ(term->closes, 1);
}

TEST_F(RunEditTest, NoTerminal) {
  // Without a way to open a screen, runEdit returns before it makes an editor.
  terminals.screen = nullptr;
  auto st = edit({});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "no terminal to edit on here");
}

}  // namespace
}  // namespace velmo
