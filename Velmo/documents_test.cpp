// Several files open at once: Open keeps the earlier ones, F6 goes round
// them, Close closes one, Exit asks about each one's changes.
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

class DocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs->addDir("/d");
    fs->addFile("/d/a", "alpha\n");
    fs->addFile("/d/b", "beta\n");
    fs->addFile("/d/c", "gamma\n");
    rig = std::make_unique<EditorRig>("", Options{}, 80, 25, std::make_shared<EditFiles>(fs));
  }
  // File > Open of a name typed in the dialog.
  void open(const std::string& name) {
    rig->queueText(name);
    rig->queue({key(KeyEnter)});
    rig->press({ctrl('o')});
  }
  std::vector<std::string> othersNames() const {
    std::vector<std::string> out;
    for (const Document& d : rig->ed->others) out.push_back(d.file.name);
    return out;
  }

  std::shared_ptr<FakeFiles> fs = std::make_shared<FakeFiles>();
  std::unique_ptr<EditorRig> rig;
};

TEST_F(DocumentsTest, OpenKeepsTheEarlierFileWithItsCursorAndUndo) {
  open("/d/a");
  EXPECT_TRUE(othersNames().empty()) << "an empty Untitled text is replaced";
  rig->press({key(KeyEnd)}).type(U"!");
  open("/d/b");
  EXPECT_EQ(rig->text(), "beta");
  EXPECT_EQ(othersNames(), std::vector<std::string>{"/d/a"});
  EXPECT_FALSE(rig->ed->canUndo()) << "b has its own undo";
  EXPECT_FALSE(rig->ed->dirty);
  rig->press({key(KeyF6)});
  EXPECT_EQ(rig->text(), "alpha!");
  EXPECT_TRUE(rig->ed->dirty);
  EXPECT_EQ(rig->cursor(), (std::pair<int64_t, int64_t>{6, 0}));
  rig->press({ctrl('z')});
  EXPECT_EQ(rig->text(), "alpha");
  EXPECT_FALSE(rig->ed->dirty);
  // Three files: F6 goes round all of them.
  open("/d/c");
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    rig->press({key(KeyF6)});
    seen.push_back(rig->ed->file.name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"/d/b", "/d/a", "/d/c"}));
  // Opening a file that is open goes to it.
  open("/d/b");
  EXPECT_EQ(rig->ed->file.name, "/d/b");
  EXPECT_EQ(rig->ed->others.size(), 2u);
  EXPECT_TRUE(rig->drawn().find(" B ") != std::string::npos) << "the title is the file's";
}

TEST_F(DocumentsTest, CloseAsksAboutChangesAndBringsBackTheFileBefore) {
  open("/d/a");
  open("/d/b");
  rig->type(U"x");
  rig->queue({runeEvent('n')});  // do not save
  rig->ed->cmdClose();
  EXPECT_EQ(rig->text(), "alpha");
  EXPECT_TRUE(othersNames().empty());
  EXPECT_EQ(fs->contents("/d/b"), "beta\n");
  rig->ed->cmdClose();
  EXPECT_EQ(rig->text(), "");
  EXPECT_TRUE(rig->ed->file.name.empty());
  // Cancel keeps the file.
  open("/d/c");
  rig->type(U"y");
  rig->queue({key(KeyEscape)});
  rig->ed->cmdClose();
  EXPECT_EQ(rig->text(), "ygamma");
}

TEST_F(DocumentsTest, ExitAsksAboutEveryFileWithChanges) {
  open("/d/a");
  rig->type(U"1");
  open("/d/b");
  open("/d/c");
  rig->type(U"3");
  // c is asked first, then a (shown while asked); b has no changes.
  rig->queue({runeEvent('y'), key(KeyEscape)});
  rig->ed->cmdExit();
  EXPECT_FALSE(rig->ed->quit) << "cancelled at a";
  EXPECT_EQ(fs->contents("/d/c"), "3gamma\n");
  EXPECT_EQ(rig->ed->file.name, "/d/a");
  EXPECT_TRUE(rig->ed->modified()) << "a has changes";
  rig->press({key(KeyF6)});
  EXPECT_FALSE(rig->ed->dirty);
  EXPECT_TRUE(rig->ed->modified()) << "a, open beside, still has them";
  rig->queue({runeEvent('n')});
  rig->ed->cmdExit();
  EXPECT_TRUE(rig->ed->quit);
  EXPECT_EQ(fs->contents("/d/a"), "alpha\n");
  EXPECT_TRUE(rig->screen->events.empty());
}

}  // namespace
}  // namespace velmo
