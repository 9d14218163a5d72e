// EDIT in a real terminal: qorsh runs Velmo inside tmux, a user types,
// clicks, pastes and saves, and the files on disk are compared byte for
// byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/edit_e2e.h"

namespace {

using e2e::MouseAction;
using e2e::position;
using e2e::TmuxSession;

class EditE2E : public e2e::EditFixture {
 protected:
  // Readable by the unprivileged user that one test runs EDIT as.
  EditE2E() : EditFixture(Modes{.dir = 0755}) {}

  // Runs "qorsh /c edit ARGS" in an 80 by 24 window in the scratch directory
  // and waits for the editor's first screen. before: a program and its
  // arguments to run qorsh through.
  std::unique_ptr<TmuxSession> edit(const std::string& args, std::vector<std::string> before = {},
                                    int cols = 80, int rows = 24) {
    before.insert(before.end(), {QORSH_BINARY, "/c", "edit " + args});
    return start(before, cols, rows, position(1, 1));
  }

  std::unique_ptr<TmuxSession> start(const std::vector<std::string>& argv, int cols, int rows,
                                     const std::string& ready) {
    // The address sanitizer would take SIGSEGV for itself.
    return launch(argv, cols, rows, withEnv({"HOME=" + home, "ASAN_OPTIONS=handle_segv=0"}),
                  {"XDG_CONFIG_HOME", "USERPROFILE"}, ready);
  }

  std::vector<std::string> withEnv(std::vector<std::string> base) const {
    base.insert(base.end(), env.begin(), env.end());
    return base;
  }

  // After the program ended: the terminal is back in every mode it had.
  static void expectGivenBack(TmuxSession& t) {
    ASSERT_TRUE(t.waitExit()) << t.screen();
    e2e::TerminalModes m = t.modes();
    EXPECT_FALSE(m.alternateScreen);
    EXPECT_TRUE(m.mouseOff());
    EXPECT_TRUE(m.cursorVisible);
    EXPECT_FALSE(m.keypadCursor);
    EXPECT_EQ(t.ttyModesAfter(), t.ttyModesBefore());
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<std::string> env;  // more for the editor's environment
};

TEST_F(EditE2E, SavesEachEncodingAndLineEndAsItWas) {
  struct Case {
    const char* what;
    std::string before;  // empty: no file yet
    std::string typed;   // typed at the start, then Enter
    std::string answer;  // key for the code page 437 question, if asked
    std::string after;
  };
  const Case cases[] = {
      {"LF", "one\ntwo\n", "X", "", "X\none\ntwo\n"},
      {"CR LF", "one\r\ntwo\r\n", "X", "", "X\r\none\r\ntwo\r\n"},
      {"mixed line ends stay mixed", "one\r\ntwo\n", "X", "", "X\none\r\ntwo\n"},
      {"no line end at the end", "one", "X", "", "X\none"},
      {"byte-order mark", "\xEF\xBB\xBFone\n", "é", "", "\xEF\xBB\xBF\xC3\xA9\none\n"},
      {"code page 437", "caf\x82\n", "é", "", "\x82\ncaf\x82\n"},
      {"code page 437, keeping it", "caf\x82\n", "€", "n", "?\ncaf\x82\n"},
      {"code page 437, saved as UTF-8", "caf\x82\n", "€", "y", "€\ncafé\n"},
      {"a new file gets LF, the host's line end", "", "X", "", "X\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.path() + "/f.txt");
    if (!c.before.empty()) dir.write("f.txt", c.before);
    auto t = edit("f.txt");
    t->type(c.typed);
    t->keys({"Enter", "C-s"});
    if (!c.answer.empty()) {
      ASSERT_TRUE(t->waitFor("Some characters cannot be written in code page 437.")) << t->screen();
      t->type(c.answer);
    }
    quit(*t);
    EXPECT_EQ(dir.read("f.txt"), c.after);
    EXPECT_EQ(names(), (std::vector<std::string>{"f.txt", "home"}));
  }
}

TEST_F(EditE2E, UndoAndRedoGoByMergedSteps) {
  auto t = edit("f.txt");
  t->type(std::string(45, 'x'));
  ASSERT_TRUE(waitText(*t, 0, std::string(45, 'x'))) << t->screen();
  t->keys({"C-z"});  // the last 5 characters
  ASSERT_TRUE(waitText(*t, 0, std::string(40, 'x'))) << t->screen();
  t->keys({"C-z"});  // the first 40
  ASSERT_TRUE(waitText(*t, 0, "")) << t->screen();
  t->keys({"C-y"});
  ASSERT_TRUE(waitText(*t, 0, std::string(40, 'x'))) << t->screen();
  t->keys({"Home"});
  t->type("ab");
  t->keys({"Left"});
  t->type("c");  // a new step: the cursor moved
  ASSERT_TRUE(waitText(*t, 0, "acb" + std::string(40, 'x'))) << t->screen();
  t->keys({"M-BSpace"});
  ASSERT_TRUE(waitText(*t, 0, "ab" + std::string(40, 'x'))) << t->screen();
  t->keys({"C-s"});
  quit(*t);
  EXPECT_EQ(dir.read("f.txt"), "ab" + std::string(40, 'x') + "\n");
}

TEST_F(EditE2E, SelectsWithShiftAndTheMouseAndMovesLines) {
  dir.write("f.txt", "one\ntwo\nthree\nfour\n");
  auto t = edit("f.txt");
  t->keys({"S-Down", "C-x"});  // the first line, cut whole
  ASSERT_TRUE(waitText(*t, 0, "two")) << t->screen();
  t->keys({"Down", "C-v"});  // and put back before "three"
  ASSERT_TRUE(waitText(*t, 1, "one")) << t->screen();
  // "ou" of "four" selected with the mouse, then cut.
  t->mouse(MouseAction::Press, 2, 5);
  t->mouse(MouseAction::Drag, 4, 5);
  t->mouse(MouseAction::Release, 4, 5);
  t->keys({"C-x"});
  ASSERT_TRUE(waitText(*t, 3, "fr")) << t->screen();
  // A click moves the cursor; Shift+End selects to the end of the line.
  t->click(1, 2);
  t->keys({"S-End", "Delete"});
  ASSERT_TRUE(waitText(*t, 0, "")) << t->screen();
  t->keys({"C-s"});
  quit(*t);
  EXPECT_EQ(dir.read("f.txt"), "\none\nthree\nfr\n");
}

TEST_F(EditE2E, ModernKeyMap) {
  dir.write("f.txt", "alpha beta\ngamma\n");
  auto t = edit("f.txt");
  t->keys({"C-k", "2"});  // bookmark 2 at the start
  t->keys({"C-End"});     // the end of the last line
  t->type("z");
  ASSERT_TRUE(waitText(*t, 1, "gammaz")) << t->screen();
  t->keys({"M-2"});             // back to the bookmark
  t->keys({"C-Right", "C-t"});  // delete the word "beta"
  ASSERT_TRUE(t->waitFor(position(1, 7))) << t->screen();
  ASSERT_TRUE(waitText(*t, 0, "alpha")) << t->screen();
  t->keys({"C-Home", "S-End", "C-c", "C-End", "C-v"});  // "alpha " copied to the end
  ASSERT_TRUE(waitText(*t, 1, "gammazalpha")) << t->screen();
  t->keys({"C-z", "C-z"});  // the paste, then the deleted word
  ASSERT_TRUE(waitText(*t, 0, "alpha beta")) << t->screen();
  ASSERT_TRUE(waitText(*t, 1, "gammaz")) << t->screen();
  t->keys({"C-y"});
  ASSERT_TRUE(waitText(*t, 0, "alpha")) << t->screen();
  t->keys({"C-Home", "Insert"});  // overwrite
  t->type("A");
  t->keys({"C-k", "d"});  // Save, for terminals that swallow Ctrl+S
  t->keys({"C-k", "q"});  // and leave
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 0);
  EXPECT_EQ(dir.read("f.txt"), "Alpha \ngammaz\n");
}

TEST_F(EditE2E, WordStarKeyMap) {
  dir.write("home/.config/velmo/velmo.ini", "[Velmo]\nKeys = WordStar\n");
  dir.write("f.txt", "one two\nthree\nfour five\n");
  auto t = edit("f.txt");
  t->keys({"C-x", "C-d", "C-d"});  // down, right, right
  ASSERT_TRUE(t->waitFor(position(2, 3))) << t->screen();
  t->keys({"C-e", "C-s"});  // up, left
  ASSERT_TRUE(t->waitFor(position(1, 2))) << t->screen();
  t->keys({"C-g"});  // delete
  ASSERT_TRUE(waitText(*t, 0, "oe two")) << t->screen();
  t->keys({"C-f", "C-t"});  // word right, delete the word
  ASSERT_TRUE(waitText(*t, 0, "oe")) << t->screen();
  t->keys({"C-y"});  // cut the line
  ASSERT_TRUE(waitText(*t, 0, "three")) << t->screen();
  t->keys({"C-q", "s", "C-k", "1"});  // column 0, bookmark 1 there
  t->keys({"C-c"});                   // page down
  ASSERT_TRUE(t->waitFor(position(2, 1))) << t->screen();
  t->keys({"C-q", "1"});  // back to the bookmark
  ASSERT_TRUE(t->waitFor(position(1, 1))) << t->screen();
  t->keys({"C-k", "d"});  // not Save in this map
  t->keys({"C-q", "d"});  // end of the line
  ASSERT_TRUE(t->waitFor(position(1, 6))) << t->screen();
  t->keys({"C-q", "s", "C-q", "y"});  // cut to the end of the line from its start
  ASSERT_TRUE(waitText(*t, 0, "")) << t->screen();
  t->keys({"M-BSpace"});
  ASSERT_TRUE(waitText(*t, 0, "three")) << t->screen();
  // Save and Exit are on the File menu in this map; nothing was saved.
  EXPECT_EQ(dir.read("f.txt"), "one two\nthree\nfour five\n");
}

TEST_F(EditE2E, AsksBeforeChangesAreLost) {
  dir.write("f.txt", "old\n");
  {
    auto t = edit("f.txt");
    t->type("new ");
    t->keys({"C-q"});
    ASSERT_TRUE(t->waitFor("Loaded file is not saved. Save it now?")) << t->screen();
    t->keys({"Escape"});  // Cancel: back to the text
    ASSERT_TRUE(t->waitGone("Loaded file is not saved")) << t->screen();
    t->keys({"C-q"});
    ASSERT_TRUE(t->waitFor("Loaded file is not saved. Save it now?")) << t->screen();
    t->type("n");
    ASSERT_TRUE(t->waitExit()) << t->screen();
    EXPECT_EQ(dir.read("f.txt"), "old\n");
  }
  auto t = edit("f.txt");
  t->type("new ");
  t->keys({"C-q"});
  ASSERT_TRUE(t->waitFor("Loaded file is not saved. Save it now?")) << t->screen();
  t->type("y");
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 0);
  EXPECT_EQ(dir.read("f.txt"), "new old\n");
}

TEST_F(EditE2E, APasteIsOneUndoStep) {
  auto t = edit("f.txt");
  t->type("ab");
  // Line ends become the file's, the tab stays, other control characters go.
  t->paste("one\ttwo\nthree\x07");
  ASSERT_TRUE(waitText(*t, 1, "three")) << t->screen();
  EXPECT_EQ(textRow(*t, 0), "abone   two");
  t->keys({"C-z"});
  ASSERT_TRUE(waitText(*t, 0, "ab")) << t->screen();
  EXPECT_EQ(textRow(*t, 1), "");
  t->keys({"C-y", "C-s"});
  quit(*t);
  EXPECT_EQ(dir.read("f.txt"), "abone\ttwo\nthree\n");
}

TEST_F(EditE2E, FollowsTheWindowsSize) {
  dir.write("f.txt", std::string(70, 'a') + "\n");
  auto t = edit("f.txt");
  t->keys({"End"});
  ASSERT_TRUE(t->waitFor(position(1, 71))) << t->screen();
  t->resize(50, 12);
  // The frame closes on the row above the status line, which is the last.
  ASSERT_TRUE(t->waitUntil([&] { return t->row(10).rfind("└", 0) == 0; })) << t->screen();
  EXPECT_NE(t->row(11).find(position(1, 71)), std::string::npos) << t->screen();
  // The window scrolled sideways to keep the cursor in it.
  EXPECT_EQ(t->cursor(), (std::pair{48, 2}));
  t->resize(100, 30);
  ASSERT_TRUE(t->waitUntil([&] { return t->row(28).rfind("└", 0) == 0; })) << t->screen();
  EXPECT_NE(t->row(29).find(position(1, 71)), std::string::npos) << t->screen();
  t->keys({"Home"});
  ASSERT_TRUE(waitText(*t, 0, std::string(70, 'a'))) << t->screen();
  quit(*t);
}

TEST_F(EditE2E, TheTerminalIsGivenBackAfterQuittingAndAfterACrash) {
  auto t = edit("f.txt");
  EXPECT_TRUE(t->modes().alternateScreen);
  quit(*t);
  expectGivenBack(*t);

  t = edit("f.txt");
  t->type("unsaved");
  ASSERT_TRUE(waitText(*t, 0, "unsaved")) << t->screen();
  ASSERT_TRUE(t->signal(SIGSEGV));
  expectGivenBack(*t);
  EXPECT_EQ(t->exitStatus(), 128 + SIGSEGV);
}

TEST_F(EditE2E, KeepsPermissionsAndReplacesALinksTargetWhole) {
  dir.write("f.txt", "old\n");
  ASSERT_EQ(::chmod((dir.path() + "/f.txt").c_str(), 0751), 0);
  dir.write("target.txt", "old\n");
  ASSERT_EQ(::symlink("target.txt", (dir.path() + "/link").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat((dir.path() + "/target.txt").c_str(), &before), 0);

  for (const char* name : {"f.txt", "link"}) {
    auto t = edit(name);
    t->type("new ");
    t->keys({"C-s"});
    quit(*t);
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(dir.read("f.txt"), "new old\n");
  ASSERT_EQ(::lstat((dir.path() + "/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat((dir.path() + "/target.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_ino, before.st_ino) << "rewritten in place instead of replaced";
  EXPECT_EQ(dir.read("target.txt"), "new old\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"f.txt", "home", "link", "target.txt"}));
}

TEST_F(EditE2E, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  // The editor runs as an ordinary user, for whom permissions hold.
  std::vector<std::string> asUser;
  if (::geteuid() == 0) asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  std::string ro = dir.path() + "/ro";
  std::filesystem::create_directory(ro);
  dir.write("ro/f.txt", "old\n");
  ASSERT_EQ(::chmod((ro + "/f.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);
  dir.write("locked.txt", "old\n");
  ASSERT_EQ(::chmod((dir.path() + "/locked.txt").c_str(), 0444), 0);

  struct Case {
    const char* name;
    const char* message;  // empty: saved
  };
  const Case cases[] = {
      {"ro/new.txt", "Permission denied"},
      {"locked.txt", "File is read-only. Use Save As to write it under another name."},
      // With no room for a temporary file, a file is written in place.
      {"ro/f.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = edit(c.name, asUser);
    t->type("new ");
    t->keys({"C-s"});
    if (*c.message) {
      ASSERT_TRUE(t->waitFor(c.message)) << t->screen();
      t->keys({"Enter", "C-q"});
      ASSERT_TRUE(t->waitFor("Loaded file is not saved. Save it now?")) << t->screen();
      t->type("n");
      ASSERT_TRUE(t->waitExit()) << t->screen();
    } else {
      quit(*t);
    }
  }
  EXPECT_EQ(dir.read("locked.txt"), "old\n");
  EXPECT_EQ(dir.read("ro/f.txt"), "new old\n");
  std::vector<std::string> inRo;
  for (const auto& e : std::filesystem::directory_iterator(ro)) {
    inRo.push_back(e.path().filename().string());
  }
  EXPECT_EQ(inRo, std::vector<std::string>{"f.txt"});
  EXPECT_EQ(names(), (std::vector<std::string>{"home", "locked.txt", "ro"}));
  ::chmod(ro.c_str(), 0755);
}

TEST_F(EditE2E, RunsFromThePromptAndSetsTheErrorLevel) {
  dir.write("notes.txt", "old\n");
  auto t = start({QORSH_BINARY}, 80, 24, ">");
  t->type("edit notes.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("NOTES.TXT")) << t->screen();
  t->type("new ");
  t->keys({"C-s", "C-q"});
  ASSERT_TRUE(t->waitGone("NOTES.TXT")) << t->screen();
  t->type("echo level %errorlevel%");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("level 0")) << t->screen();
  EXPECT_EQ(dir.read("notes.txt"), "new old\n");
  // A file that is no regular file: the terminal is given back, then the
  // message.
  t->type("edit /dev/zero");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("EDIT: C:\\dev\\zero is not a regular file")) << t->screen();
  t->type("echo level %errorlevel%");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("level 1")) << t->screen();
  EXPECT_FALSE(t->modes().alternateScreen);
}

TEST_F(EditE2E, OpensThroughTheFileDialogAcrossDirectoriesAndDrives) {
  dir.write("f.txt", "first\n");
  dir.write("sub/Notes.TXT", "notes\n");
  dir.write("sub/other.md", "other\n");
  dir.write("dd/on-d.txt", "on drive d\n");
  dir.write("dd/picked.txt", "also on d\n");
  env = {"QORSH_DRIVES=D=" + dir.path() + "/dd"};
  auto t = edit("f.txt");
  t->keys({"C-o"});
  ASSERT_TRUE(t->waitFor("File Name:")) << t->screen();
  EXPECT_TRUE(t->waitFor("[-C-]")) << t->screen();
  EXPECT_TRUE(t->waitFor("[-D-]")) << t->screen();
  t->type("sub");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("other.md")) << t->screen();
  EXPECT_TRUE(t->waitFor("Notes.TXT")) << t->screen();
  t->type("*.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitGone("other.md")) << t->screen();
  EXPECT_TRUE(t->waitFor("Notes.TXT")) << t->screen();
  t->type("[-D-]");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("D:\\")) << t->screen();
  ASSERT_TRUE(t->waitFor("on-d.txt")) << t->screen();
  // The dialog (64 by 19) stands at column 8, row 2: a click on the file
  // list's second row picks that file, one on OK opens it.
  t->click(12, 10);
  t->click(26, 19);
  ASSERT_TRUE(waitText(*t, 0, "also on d")) << t->screen();
  EXPECT_TRUE(t->waitFor("PICKED.TXT")) << t->screen();
  quit(*t);
}

TEST_F(EditE2E, SaveAsAsksBeforeOverwriting) {
  dir.write("a.txt", "old\n");
  auto t = edit("");
  t->type("new");
  t->keys({"C-s"});  // an Untitled text is saved under a new name
  ASSERT_TRUE(t->waitFor("Save As")) << t->screen();
  t->type("a.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("File already exists. Overwrite?")) << t->screen();
  t->type("n");
  ASSERT_TRUE(t->waitGone("File already exists")) << t->screen();
  EXPECT_EQ(dir.read("a.txt"), "old\n");
  t->keys({"C-k", "s"});
  ASSERT_TRUE(t->waitFor("Save As")) << t->screen();
  t->type("a.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("File already exists. Overwrite?")) << t->screen();
  t->type("y");
  ASSERT_TRUE(t->waitFor("A.TXT")) << t->screen();
  quit(*t);
  // An Untitled text has the host's line ends.
  EXPECT_EQ(dir.read("a.txt"), "new\n");
}

TEST_F(EditE2E, FindsAndReplacesWithVerify) {
  dir.write("f.txt", "abab\ncat concatenate cat\n");
  auto t = edit("f.txt");
  t->keys({"C-f"});
  ASSERT_TRUE(t->waitFor("Find What:")) << t->screen();
  t->type("ab");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(position(1, 5))) << t->screen();  // the match at the cursor is passed over
  t->keys({"F3"});
  ASSERT_TRUE(t->waitFor(position(1, 3))) << t->screen();  // wrapped round to the first
  t->keys({"C-r"});
  ASSERT_TRUE(t->waitFor("Replace With")) << t->screen();
  t->type("cat");
  t->keys({"Tab"});
  t->type("dog");
  t->keys({"M-h", "M-v"});  // whole words; Find and Verify
  // The first cat is skipped, concatenate is no whole word, the last cat
  // is replaced; then the search is back at its start.
  ASSERT_TRUE(t->waitFor("< Skip >")) << t->screen();
  t->type("s");
  ASSERT_TRUE(t->waitFor("< Skip >")) << t->screen();
  t->type("r");
  ASSERT_TRUE(t->waitFor("1 occurrence changed")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(waitText(*t, 1, "cat concatenate dog")) << t->screen();
  t->keys({"C-r"});
  ASSERT_TRUE(t->waitFor("Replace With")) << t->screen();
  t->type("b");
  t->keys({"Tab"});
  t->type("B");
  t->keys({"M-h", "M-a"});  // Whole Word was kept on from the last time
  ASSERT_TRUE(t->waitFor("2 occurrences changed")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(waitText(*t, 0, "aBaB")) << t->screen();
  t->keys({"C-s"});
  quit(*t);
  EXPECT_EQ(dir.read("f.txt"), "aBaB\ncat concatenate dog\n");
}

TEST_F(EditE2E, GoToLineSaysTheRange) {
  dir.write("f.txt", "one\ntwo\nthree\n");
  auto t = edit("f.txt");
  t->keys({"C-g"});
  ASSERT_TRUE(t->waitFor("Line number:")) << t->screen();
  t->type("9");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("Line number must be from 1 to 3")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitGone("must be from")) << t->screen();
  t->type("3");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(position(3, 1))) << t->screen();
  quit(*t);
}

TEST_F(EditE2E, AsksBeforeSavingOverAChangeMadeOnDisk) {
  dir.write("f.txt", "old\n");
  auto t = edit("f.txt");
  t->type("x");
  ASSERT_TRUE(waitText(*t, 0, "xold")) << t->screen();
  dir.write("f.txt", "changed by another program\n");
  t->keys({"C-s"});
  ASSERT_TRUE(t->waitFor("The file was changed since it was loaded. Save it now?")) << t->screen();
  t->type("n");
  ASSERT_TRUE(t->waitGone("The file was changed")) << t->screen();
  EXPECT_EQ(dir.read("f.txt"), "changed by another program\n");
  t->keys({"C-s"});
  ASSERT_TRUE(t->waitFor("The file was changed since it was loaded. Save it now?")) << t->screen();
  t->type("y");
  ASSERT_TRUE(t->waitGone("The file was changed")) << t->screen();
  quit(*t);
  EXPECT_EQ(dir.read("f.txt"), "xold\n");
}

// Options, Display: new colours, no scroll bars and tab stops of 4 are kept
// in the settings file, byte for byte, and the next EDIT starts with them.
TEST_F(EditE2E, TheDisplayDialogWritesTheSettingsFile) {
  dir.write("t.txt", "a\tb\n");
  auto t = edit("t.txt");
  t->keys({"M-o"});
  ASSERT_TRUE(t->waitFor("Display...")) << t->screen();
  t->type("d");
  ASSERT_TRUE(t->waitFor("Tab Stops:")) << t->screen();
  t->keys({"M-f"});
  t->type("y");
  t->keys({"M-b", "Home", "M-s", "M-t"});
  t->type("4");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitGone("Tab Stops:")) << t->screen();
  ASSERT_TRUE(waitText(*t, 0, "a   b")) << t->screen();
  quit(*t);
  const std::string ini = "home/.config/velmo/velmo.ini";
  EXPECT_EQ(dir.read(ini),
            "[Velmo]\nTextColor=14\nBackColor=0\nScrollBars=0\nTabStops=4\nKeys=modern\n");
  auto again = edit("t.txt");
  EXPECT_TRUE(waitText(*again, 0, "a   b")) << again->screen();
  quit(*again);
}

TEST(EditCommand, ArgumentErrors) {
  struct Case {
    const char* line;
    const char* err;
  };
  const Case cases[] = {
      {"edit -x", "EDIT: unknown option -x: use /B, /NOHI, /G or /H\r\n"},
      {"edit /Q", "EDIT: unknown option /Q: use /B, /NOHI, /G or /H\r\n"},
      {"edit a \"b c\"", "EDIT: Velmo edits one file: a and b c given\r\n"},
      {"edit /b -- /b /nohi", "EDIT: Velmo edits one file: /b and /nohi given\r\n"},
  };
  for (const Case& c : cases) {
    e2e::Outcome o = e2e::runQorsh({"/c", c.line});
    EXPECT_EQ(o.err, c.err) << c.line;
    EXPECT_EQ(o.out, "") << c.line;
    EXPECT_EQ(o.status, 1) << c.line;
  }
}

}  // namespace
