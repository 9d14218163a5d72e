// Opening and saving through EditFiles over a fake file system, and the
// message boxes that ask about it.
#include <gtest/gtest.h>

#include "Velmo/editfiles.h"
#include "Velmo/editor_testing.h"
#include "Velmo/fakefiles_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::ctrl;
using testing::EditorRig;
using testing::FakeFiles;
using testing::FakeScreen;
using testing::key;

// Drives a whole editor with key events and checks what reaches the fake disk, the message boxes
// shown and the editor's state. The disk outlives the editors: each openFile makes a new editor
// over the same fs, so a case sees what earlier saves left there. A message box takes its answer
// from the screen's event queue while the key that raised it is still being handled, so answers
// are queued before that key is pressed.
class FileCmdTest : public ::testing::Test {
 protected:
  void SetUp() override { fs->addDir("/d"); }

  // An editor on /d/name; events queued for the message boxes it may show.
  EditorRig& openFile(const std::string& name, Options opts = {}) {
    opts.crlf = true;
    rig = std::make_unique<EditorRig>("", opts, 80, 25, std::make_shared<EditFiles>(fs));
    auto st = rig->ed->open("/d/" + name);
    EXPECT_TRUE(st) << (st ? "" : st.error().message);
    return *rig;
  }
  // What the screen shows (the last message box stays on it).
  std::string boxText() { return rig->screen->screenText(); }
  void answer(std::initializer_list<Event> evs) {
    for (const Event& ev : evs) rig->screen->events.push_back(ev);
  }

  std::shared_ptr<FakeFiles> fs = std::make_shared<FakeFiles>();
  std::unique_ptr<EditorRig> rig;
};

TEST_F(FileCmdTest, SavedBytesEqualLoadedBytes) {
  const char* files[] = {"A\n", "one\r\ntwo\n", "one\r\ntwo\r\n", "\xEF\xBB\xBFh\xC3\xA9\n",
                         "caf\x82\r\n", "no end"};
  for (const char* bytes : files) {
    fs->addFile("/d/f", bytes);
    openFile("f");
    // The edit takes itself back, yet it touches the first line, so in the mixed file that line
    // must still be written with CR LF and the second with LF.
    rig->press({key(KeyEnd), runeEvent('!'), key(KeyBackspace), ctrl('s')});
    // saveTo clears dirty only after a successful write. The bytes alone would also match if
    // nothing had been written.
    EXPECT_FALSE(rig->ed->dirty) << bytes;
    EXPECT_EQ(fs->contents("/d/f"), bytes);
  }
}

TEST_F(FileCmdTest, ANewFileIsCreatedOnSave) {
  openFile("new.txt");
  EXPECT_EQ(rig->ed->file.name, "/d/new.txt");
  rig->press({ctrl('s')});
  EXPECT_EQ(fs->contents("/d/new.txt"), "") << "an empty new file has no bytes";
  rig->type(U"hi").press({key(KeyEnter), ctrl('s')});
  EXPECT_EQ(fs->contents("/d/new.txt"), "hi\r\n\r\n") << "CR LF for new files";
}

TEST_F(FileCmdTest, CodePage437FilesAskBeforeLosingCharacters) {
  struct Case {
    Event answer;
    std::string want;
  };
  // Typing makes the line "café €". Yes switches the file to UTF-8, so é becomes two bytes; No
  // keeps code page 437, with é as byte 0x82 and the euro sign as "?"; Esc leaves saveTo before
  // anything is written.
  const Case cases[] = {
      {runeEvent('y'), "caf\xC3\xA9 \xE2\x82\xAC\n"},
      {runeEvent('n'), "caf\x82 ?\n"},
      {key(KeyEscape), "caf\x82\n"},
  };
  for (const Case& c : cases) {
    fs->addFile("/d/f", "caf\x82\n");
    openFile("f");
    answer({c.answer});
    rig->press({key(KeyEnd), runeEvent(' '), runeEvent(U'€'), ctrl('s')});
    EXPECT_NE(boxText().find("Some characters cannot be written in code page 437."),
              std::string::npos);
    EXPECT_EQ(fs->contents("/d/f"), c.want);
  }
}

TEST_F(FileCmdTest, AReadOnlyFileIsNotReplaced) {
  fs->addFile("/d/ro", "old", 0444);
  openFile("ro");
  answer({key(KeyEnter)});
  rig->press({runeEvent('x'), ctrl('s')});
  EXPECT_NE(boxText().find("File is read-only. Use Save As to write it under another name."),
            std::string::npos);
  EXPECT_EQ(fs->contents("/d/ro"), "old");
  EXPECT_TRUE(rig->ed->dirty);
  // Leaving: Yes to saving meets the same check, so the editor stays.
  answer({runeEvent('y'), key(KeyEnter)});
  // Two boxes come up: y answers the question whether to save, and Enter closes the read-only
  // message. saveTo then returns false, and cmdExit returns before it sets quit.
  rig->press({alt('x')});
  EXPECT_FALSE(rig->ed->quit);
  EXPECT_EQ(fs->contents("/d/ro"), "old");
  answer({runeEvent('n')});
  rig->press({alt('x')});
  EXPECT_TRUE(rig->ed->quit);
}

TEST_F(FileCmdTest, AFailedSaveSaysWhyAndKeepsTheChanges) {
  fs->addFile("/d/f", "old\n");
  openFile("f");
  fs->diskSpace = 1;
  answer({key(KeyEnter)});
  rig->press({runeEvent('x'), ctrl('s')});
  // The error is neither a missing path nor a permission, so saveTo puts "File not written: "
  // before the message.
  EXPECT_NE(boxText().find("File not written: no space left on device; the file on disk is unchanged"),
            std::string::npos);
  EXPECT_TRUE(rig->ed->dirty);
  EXPECT_EQ(fs->contents("/d/f"), "old\n");
  EXPECT_EQ(fs->namesIn("/d"), std::vector<std::string>{"f"});
}

TEST_F(FileCmdTest, SavingAFileChangedOnDiskAsksFirst) {
  fs->addFile("/d/f", "old\n");
  openFile("f");
  // The data changes under the editor: 27 bytes against the 4 noted at opening, and a different
  // size is enough for changedOnDisk.
  fs->nodes["/d/f"]->data = "changed by another program\n";
  answer({runeEvent('n')});
  rig->press({runeEvent('x'), ctrl('s')});
  EXPECT_NE(boxText().find("The file was changed since it was loaded. Save it now?"),
            std::string::npos);
  EXPECT_EQ(fs->contents("/d/f"), "changed by another program\n");
  // The refused save did not note the file's new state, so the question comes again. Yes then
  // replaces the other program's text whole.
  answer({runeEvent('y')});
  rig->press({ctrl('s')});
  EXPECT_EQ(fs->contents("/d/f"), "xold\n");
}

TEST_F(FileCmdTest, OnlyRegularFilesOpen) {
  auto fifo = std::make_shared<testing::FakeNode>();
  fifo->fifo = true;
  fs->nodes["/d/pipe"] = fifo;
  EditorRig r("", {}, 80, 25, std::make_shared<EditFiles>(fs));
  auto st = r.ed->open("/d/pipe");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "/d/pipe is not a regular file");
}

TEST_F(FileCmdTest, ReadOnlyModeAndNewFile) {
  fs->addFile("/d/f", "text");
  Options ro;
  ro.readOnly = true;
  // The file itself may be written; it is the option that makes cmdSave refuse, before saveTo is
  // reached.
  openFile("f", ro);
  answer({key(KeyEscape)});
  rig->press({ctrl('s')});
  EXPECT_NE(boxText().find("File is read-only. Use Save As"), std::string::npos);
  rig->press({ctrl('n')});
  EXPECT_EQ(rig->ed->file.name, "");
  EXPECT_EQ(rig->drawn().find("Untitled") != std::string::npos, true);
}

TEST(MsgBoxTest, HotLettersEnterAndEsc) {
  struct Case {
    std::vector<Event> keys;
    ButtonId want;
  };
  // The first button has the focus at the start. "Cancel" has no marked letter, so c does nothing
  // and Enter takes Yes; two Tabs move the focus over No to Cancel. A click outside the box is
  // ignored, and the end of the input counts as Cancel.
  const Case cases[] = {
      {{runeEvent('n')}, "no"},
      {{runeEvent('N')}, "no"},
      {{runeEvent('c'), key(KeyEnter)}, "yes"},
      {{key(KeyEscape)}, "cancel"},
      {{key(KeyTab), key(KeyTab), key(KeyEnter)}, "cancel"},
      {{key(KeyRight), runeEvent(' ')}, "no"},
      {{alt('h')}, "help"},
      {{FakeScreen::mouse(MousePress, 0, 0)}, "cancel"},  // then the input ends
  };
  for (const Case& c : cases) {
    EditorRig rig("");
    for (const Event& ev : c.keys) rig.screen->events.push_back(ev);
    EXPECT_EQ(rig.ed->msgBox("", {"Loaded file is not saved. Save it now?"},
                             {"&Yes", "&No", "Cancel", "&Help"}),
              c.want);
  }
}

TEST(MsgBoxTest, LayoutAndLiteralAmpersands) {
  EditorRig rig("", {}, 80, 25);
  Dialog d;
  d.w = 47;
  d.h = 7;
  addButtons(d, {"&Yes", "&No", "Cancel", "&Help"});
  EXPECT_EQ(d.items[0]->x, 2);
  // "< Yes >" is 7 columns wide and 3 blanks follow: 2 + 7 + 3 = 12.
  EXPECT_EQ(d.items[1]->x, 12);
  EXPECT_EQ(d.items[2]->id, "cancel");
  EXPECT_TRUE(d.items[2]->cancel);
  EXPECT_TRUE(d.items[0]->def);

  rig.screen->events.push_back(key(KeyEscape));
  rig.ed->msgBox("", {"Fish & Chips"}, {"OK"});
  std::string s = rig.screen->screenText();
  EXPECT_NE(s.find("Fish & Chips"), std::string::npos);
  // 47 wide: the box of four buttons, centred on 80 columns.
  rig.screen->events.push_back(key(KeyEscape));
  rig.ed->msgBox("", {"Loaded file is not saved. Save it now?"}, {"&Yes", "&No", "Cancel", "&Help"});
  // (80 - 47) / 2 rounds down to 16, and the right corner is 46 columns further, at 62.
  EXPECT_EQ(rig.screen->cell(16, 9).rune, U'┌');
  EXPECT_EQ(rig.screen->cell(16 + 46, 9).rune, U'┐');
  EXPECT_EQ(rig.screen->cell(16, 12).rune, U'├');
  std::string buttons = rig.screen->row(14);
  EXPECT_NE(buttons.find("< Yes >   < No >   < Cancel >   < Help >"), std::string::npos) << buttons;
}

TEST_F(FileCmdTest, AFileTheUserMayNotWriteIsMarkedAndToldOnTheFirstChange) {
  fs->addFile("/d/ro", "old\n", 0444);
  fs->addFile("/d/rw", "old\n", 0644);
  const std::string status = "Read-only │ 00001:001";
  openFile("rw");
  EXPECT_EQ(rig->drawn().find(status), std::string::npos);
  openFile("ro");
  EXPECT_NE(rig->drawn().find(status), std::string::npos) << rig->drawn();
  rig->press({runeEvent('x')});
  EXPECT_EQ(rig->ed->ui.message, "File is read-only. Use Save As to write it under another name.");
  EXPECT_EQ(rig->text(), "xold") << "the text may still be changed";
  rig->press({runeEvent('y')});
  EXPECT_EQ(rig->ed->ui.message, "") << "told once";
  // Saved under another name, the mark goes.
  answer({runeEvent('/'), runeEvent('d'), runeEvent('/'), runeEvent('n'), key(KeyEnter)});
  // The queued /d/n takes the place of the name ro in the field. No such file exists, so saveAs
  // asks nothing; after the save it clears file.locked.
  rig->ed->cmdSaveAs();
  EXPECT_EQ(fs->contents("/d/n"), "xyold\n");
  EXPECT_EQ(rig->drawn().find("Read-only"), std::string::npos);
  // On a narrow screen the mark is short.
  openFile("ro");
  // The fake screen changes its size when the event is taken from the queue, so the poll is made
  // by hand before drawing.
  rig->screen->events = {FakeScreen::resizeTo(20, 6)};
  (void)rig->screen->pollEvent();
  EXPECT_NE(rig->drawn().find(" R/O │ 00001:001"), std::string::npos) << rig->drawn();
}

}  // namespace
}  // namespace velmo
