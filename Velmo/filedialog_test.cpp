// The file dialog over a fake file system: patterns, directories, drives;
// Open, Save As and Print.
#include <gtest/gtest.h>

#include "Velmo/editfiles.h"
#include "Velmo/editor_testing.h"
#include "Velmo/fakefiles_testing.h"
#include "Velmo/path.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::ctrl;
using testing::EditorRig;
using testing::FakeFiles;
using testing::key;

// Checks file name patterns alone, then Open, Save As and Print through their dialogs. The dialogs
// take their keys from the screen's queue, so these are queued before the call, and keys left over
// go to the message boxes that follow. The screen keeps a frame at every flush, where the tests
// find what was shown on the way; the editor's file fields and the fake disk show the outcome.
TEST(WildMatchTest, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool want;
  };
  // "*.*" is accepted before any comparing, so it takes README, which has no dot. For "*x*y" and
  // "axbxcy", x meets index 1 and the second star then tries y at indexes 2, 3 and 4 before it
  // fits at 5. An unclosed "[" is malformed and matches neither name here, not even the one that
  // holds "[".
  const Case cases[] = {
      {"*.*", "README", true},     {"*", ".hidden", true},      {"*.txt", "A.TXT", true},
      {"*.TXT", "a.txt", true},    {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true},
      {"a?c", "ac", false},        {"[ab]*", "Bee", true},      {"[!ab]*", "bee", false},
      {"[a-c].md", "c.md", true},  {"[a-c].md", "d.md", false}, {"*[", "x[", false},
      {"[abc", "a", false},        {"*x*y", "axbxcy", true},    {"é*", "École", true},
      {"", "", true},              {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildMatch(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
  }
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs->addDir("/d");
    fs->addDir("/d/sub");
    fs->addDir("/d/Attic");
    fs->addFile("/d/b.TXT", "bee\n");
    fs->addFile("/d/a.txt", "ay\n");
    fs->addFile("/d/c.md", "see\n");
    fs->addFile("/d/sub/inner.txt", "in\n");
    auto files = std::make_shared<EditFiles>(fs);
    files->dir = "/d";
    files->driveList = [] { return std::vector<std::string>{"C:", "D:"}; };
    rig = std::make_unique<EditorRig>("", Options{}, 80, 25, files);
    rig->screen->keepFrames = true;
  }

  // The last frame flushed.
  std::string lastFrame() const {
    return rig->screen->frames.empty() ? "" : rig->screen->frames.back();
  }

  std::shared_ptr<FakeFiles> fs = std::make_shared<FakeFiles>();
  std::unique_ptr<EditorRig> rig;
};

TEST_F(FileDialogTest, ListsByPatternEntersDirectoriesAndOpens) {
  // The first Enter takes the pattern and lists /d again; the second takes sub and enters it.
  // Neither is a file, so the dialog goes on until Esc.
  rig->queueText("*.TXT");
  rig->queue({key(KeyEnter)});
  rig->queueText("sub");
  rig->queue({key(KeyEnter), key(KeyEscape)});
  EXPECT_EQ(rig->ed->fileDialog(true), "");
  const auto& frames = rig->screen->frames;
  // Shown: the first frame lists everything; then *.txt files in any case;
  // then the directory sub, its ".." and the drives.
  ASSERT_GE(frames.size(), 3u);
  EXPECT_NE(frames.front().find("a.txt"), std::string::npos);
  EXPECT_NE(frames.front().find("c.md"), std::string::npos);
  EXPECT_NE(frames.front().find("Attic"), std::string::npos);
  std::string listed;
  // The last match is kept: while the pattern is typed but not yet entered, a frame may still show
  // the old list with c.md in it.
  for (const std::string& f : frames) {
    if (f.find("*.TXT") != std::string::npos && f.find("b.TXT") != std::string::npos) listed = f;
  }
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.find("c.md"), std::string::npos);
  EXPECT_LT(listed.find("a.txt"), listed.find("b.TXT")) << "sorted without regard to case";
  EXPECT_LT(listed.find("Attic"), listed.find("sub"));
  EXPECT_NE(listed.find("[-C-]"), std::string::npos);
  EXPECT_NE(listed.find("[-D-]"), std::string::npos);
  std::string inside = lastFrame();
  EXPECT_NE(inside.find("/d/sub"), std::string::npos);
  EXPECT_NE(inside.find("inner.txt"), std::string::npos);
  EXPECT_NE(inside.find(".."), std::string::npos);
  EXPECT_EQ(rig->ed->file.dir, "") << "a cancelled dialog keeps nothing";

  // The file list: moving the highlight names the file; Enter opens it.
  rig->queue({alt('f'), key(KeyDown), key(KeyEnter)});
  // The cancelled pattern is gone, so all three files are listed: Down goes from a.txt to b.TXT,
  // and Enter there picks it.
  rig->ed->cmdOpen();
  EXPECT_EQ(rig->ed->file.name, "/d/b.TXT");
  EXPECT_EQ(rig->text(), "bee");
  EXPECT_EQ(rig->ed->file.dir, "/d");
}

TEST_F(FileDialogTest, DirsListTakesDotDotAndStaysOpen) {
  rig->ed->file.dir = "/d/sub";
  rig->ed->file.pattern = "*.txt";
  // Dirs/Drives: ".." first; Enter moves up and keeps the dialog open.
  rig->queue({alt('d'), key(KeyEnter), alt('n')});
  // Enter on ".." changed the directory to /d, so the name is joined to that. The pattern filters
  // the list, not what is typed, and c.md is taken though "*.txt" does not fit it.
  rig->queueText("c.md");
  rig->queue({key(KeyEnter)});
  EXPECT_EQ(rig->ed->fileDialog(true), "/d/c.md");
  EXPECT_EQ(rig->ed->file.dir, "/d");
  EXPECT_EQ(rig->ed->file.pattern, "*.txt");
}

TEST(FileDialogShellNames, AHostPathTypedKeepsTheDriveLetter) {
  auto fs = std::make_shared<FakeFiles>();
  fs->addDir("/d");
  fs->addDir("/d/sub");
  fs->addFile("/d/sub/in.txt", "in\n");
  // Shell names over the host's, C: standing for "/".
  auto files = std::make_shared<EditFiles>(fs);
  // Strips C: and turns the backslashes, so C:\d\sub gives /d/sub. A name without a root is put
  // under /d.
  files->toHost = [](const std::string& name) -> harbex::Result<std::string> {
    std::string p = name.starts_with("C:") ? name.substr(2) : name;
    for (char& c : p)
      if (c == '\\') c = '/';
    if (p.empty() || p[0] != '/') p = "/d/" + p;
    return PathRules{true}.clean(p);
  };
  files->fromHost = [](const std::string& path) {
    std::string s = "C:" + path;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  };
  EditorRig rig("", Options{}, 80, 25, files);
  rig.screen->keepFrames = true;
  rig.ed->file.dir = "C:\\d";
  // A directory typed as a host path is entered in the shell's form; a file
  // so typed is chosen in it.
  rig.queueText("/d/sub");
  rig.queue({key(KeyEnter)});
  rig.queueText("/d/sub/in.txt");
  rig.queue({key(KeyEnter)});
  EXPECT_EQ(rig.ed->fileDialog(true), "C:\\d\\sub\\in.txt");
  EXPECT_EQ(rig.ed->file.dir, "C:\\d\\sub");
  bool shown = false;
  for (const std::string& f : rig.screen->frames) shown = shown || f.find("C:\\d\\sub") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(FileDialogTest, SaveAsAsksBeforeReplacingAFile) {
  rig->ed->setText("new text");
  rig->ed->dirty = true;
  struct Case {
    const char* name;
    const char* answer;  // to "File already exists. Overwrite?", if asked
    bool asked;
    const char* want;  // what the file holds afterwards
  };
  const Case cases[] = {
      {"a.txt", "n", true, "ay\n"},
      {"a.txt", "y", true, "new text\n"},
      {"fresh.txt", "", false, "new text\n"},
  };
  for (const Case& c : cases) {
    rig->screen->frames.clear();
    // A save sets the name, and saveAs does not ask when the chosen path is the file's own.
    rig->ed->file.name = "";
    rig->queueText(c.name);
    rig->queue({key(KeyEnter)});
    // Comes after the Enter that ends the dialog, so it goes to the question. An empty answer
    // queues nothing.
    rig->queueText(c.answer);
    rig->ed->cmdSaveAs();
    EXPECT_EQ(rig->everShown("File already exists. Overwrite?"), c.asked) << c.name;
    EXPECT_EQ(fs->contents(std::string("/d/") + c.name), c.want) << c.name;
  }
}

TEST_F(FileDialogTest, OpenSaysWhyAFileCannotBeRead) {
  fs->addFile("/d/locked", "x", 0);
  struct Case {
    const char* typed;
    const char* message;
  };
  // The dialog returns a typed name that is not a directory, so both errors come from readFile in
  // cmdOpen. A missing file gets cmdOpen's own words, not the "Path not found" of describe.
  const Case cases[] = {
      {"nothing.txt", "File not found"},
      {"locked", "Permission denied"},
  };
  for (const Case& c : cases) {
    rig->screen->frames.clear();
    rig->queueText(c.typed);
    rig->queue({key(KeyEnter)});
    rig->ed->cmdOpen();
    EXPECT_NE(lastFrame().find(c.message), std::string::npos) << c.typed;
    EXPECT_EQ(rig->ed->file.name, "") << c.typed;
  }
}

TEST_F(FileDialogTest, PrintSaysThereIsNoPrinter) {
  struct Printed : Printer {
    harbex::Status print(std::string_view text) override {
      // Kept before the outcome is decided, so the text of a failed print can still be checked.
      got = std::string(text);
      return fail ? harbex::Status(harbex::makeError("out of paper")) : harbex::Status();
    }
    std::string got;
    bool fail = false;
  };
  rig->ed->setText("one two");
  // The Print dialog comes before the check for a printer, so its OK needs a key here too. Without
  // a selection it proposes the whole document.
  rig->queue({key(KeyEnter)});
  rig->press({ctrl('p')});
  EXPECT_NE(lastFrame().find("no printer is set up"), std::string::npos);

  auto printer = std::make_shared<Printed>();
  rig->ed->opts.printer = printer;
  rig->ed->move(3, 0, true);  // "one" selected: Selected Text Only is proposed
  rig->queue({key(KeyEnter)});
  rig->press({ctrl('p')});
  EXPECT_EQ(printer->got, "one");
  printer->fail = true;
  // "one" is still selected, so the dialog again proposes the selection; Alt+C changes that to the
  // whole document.
  rig->queue({alt('c'), key(KeyEnter)});
  rig->press({ctrl('p')});
  EXPECT_EQ(printer->got, "one two");
  EXPECT_NE(lastFrame().find("Printing failed: out of paper"), std::string::npos);
}

}  // namespace
}  // namespace velmo
