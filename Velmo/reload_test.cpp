// The modified mark, the message after a save and the offer to load a file
// again that another program changed.
#include <gtest/gtest.h>

#include "Velmo/editfiles.h"
#include "Velmo/editor_testing.h"
#include "Velmo/fakefiles_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::ctrl;
using testing::EditorRig;
using testing::FakeFiles;
using testing::key;

TEST(SavedMessageTest, CountsTheLinesTheFileHolds) {
  struct Case {
    const char* bytes;
    bool fresh;
    const char* want;
  };
  const Case cases[] = {
      {"", true, "Saved 0 lines"},        // an empty new file has no bytes
      {"", false, "Saved 0 lines"},
      {"\n", false, "Saved 1 line"},      // one empty line and its end
      {"A\n", false, "Saved 1 line"},
      {"A", false, "Saved 1 line"},
      {"A\n\n", false, "Saved 2 lines"},
  };
  for (const Case& c : cases) {
    Decoded d = decodeFile(std::string_view(c.bytes));
    d.fmt.fresh = c.fresh;
    EXPECT_EQ(savedMessage(d.lines, d.fmt), c.want) << c.bytes;
  }
  std::string many;
  for (int i = 0; i < 1234567; ++i) many += "x\n";
  Decoded d = decodeFile(std::string_view(many));
  EXPECT_EQ(savedMessage(d.lines, d.fmt), "Saved 1,234,567 lines");
}

class ReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs->addDir("/d");
    fs->addFile("/d/f", "one\ntwo\nthree\n");
    rig = std::make_unique<EditorRig>("", Options{}, 80, 25, std::make_shared<EditFiles>(fs));
    ASSERT_TRUE(rig->ed->open("/d/f"));
  }
  // The status line as drawn now.
  std::string status() {
    rig->drawn();
    return rig->screen->row(24);
  }

  std::shared_ptr<FakeFiles> fs = std::make_shared<FakeFiles>();
  std::unique_ptr<EditorRig> rig;
};

TEST_F(ReloadTest, TheStatusLineMarksChangesAndTellsWhatASaveWrote) {
  EXPECT_EQ(status().find("Modified"), std::string::npos);
  rig->type(U"x");
  EXPECT_NE(status().find(" Modified │ 00001:002"), std::string::npos) << status();
  rig->press({ctrl('s')});
  EXPECT_EQ(fs->contents("/d/f"), "xone\ntwo\nthree\n");
  EXPECT_NE(status().find(" Saved 3 lines "), std::string::npos) << status();
  EXPECT_EQ(status().find("Modified"), std::string::npos) << status();
  // Undo back past the save marks the text changed again.
  rig->press({ctrl('z')});
  EXPECT_NE(status().find("Modified"), std::string::npos) << status();
  // On a narrow screen the mark is short.
  rig->screen->events = {testing::FakeScreen::resizeTo(20, 6)};
  (void)rig->screen->pollEvent();
  EXPECT_NE(rig->drawn().find(" * │ 00001:001"), std::string::npos) << rig->drawn();
}

TEST_F(ReloadTest, AChangedFileIsOfferedAgainOnlyWithoutChangesAndOncePerVersion) {
  rig->at(2, 2);
  EXPECT_FALSE(rig->ed->offerReload()) << "nothing changed on disk";
  fs->addFile("/d/f", "ONE\nTWO\n");
  rig->queue({runeEvent('n')});
  EXPECT_TRUE(rig->ed->offerReload());
  EXPECT_EQ(rig->text(), "one\ntwo\nthree");
  EXPECT_FALSE(rig->ed->offerReload()) << "that version was declined";
  fs->addFile("/d/f", "ONE\nTWO\nTHREE!\n");
  rig->queue({runeEvent('y')});
  EXPECT_TRUE(rig->ed->offerReload());
  EXPECT_EQ(rig->text(), "ONE\nTWO\nTHREE!");
  EXPECT_EQ(rig->cursor(), (std::pair<int64_t, int64_t>{2, 2}));
  EXPECT_FALSE(rig->ed->dirty);
  EXPECT_FALSE(rig->ed->canUndo());
  EXPECT_FALSE(rig->ed->offerReload()) << "the version loaded is the known one";
  // A text with changes of its own is never replaced.
  rig->type(U"x");
  fs->addFile("/d/f", "other\n");
  EXPECT_FALSE(rig->ed->offerReload());
  // A file that went away is not offered either.
  rig->press({ctrl('z')});
  fs->nodes.erase("/d/f");
  EXPECT_FALSE(rig->ed->offerReload());
}

TEST_F(ReloadTest, TheMainLoopAsksWhenInputComesBackAndDropsTheWakingKey) {
  rig->ed->reloadIdle = std::chrono::milliseconds(0);
  fs->addFile("/d/f", "new\n");
  // x wakes the editor; y answers the question.
  rig->queue({runeEvent('x'), runeEvent('y'), key(KeyEnd), runeEvent('!')});
  ASSERT_TRUE(rig->ed->run());
  EXPECT_EQ(rig->text(), "new!");
  // A paste that wakes it still goes in, into the text loaded again.
  rig->press({ctrl('z')});
  ASSERT_FALSE(rig->ed->dirty);
  fs->addFile("/d/f", "again\n");
  Event paste = key(KeyPaste);
  paste.text = "P";
  rig->queue({paste, runeEvent('y')});
  ASSERT_TRUE(rig->ed->run());
  EXPECT_EQ(rig->text(), "agaPin");
  rig->ed->reloadIdle = std::chrono::hours(1);
  fs->addFile("/d/f", "newer\n");
  rig->queue({runeEvent('x')});
  ASSERT_TRUE(rig->ed->run());
  EXPECT_EQ(rig->text(), "agaPxin") << "not idle long enough";
}

}  // namespace
}  // namespace velmo
