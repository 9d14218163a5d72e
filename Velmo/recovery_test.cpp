// Recovery copies through EditFiles over a fake file system: written when
// the editor loses its input, offered to the next session, taken or
// declined, and removed by saving and by leaving normally.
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

constexpr const char* kDir = "/state/velmo";

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs->addDir("/d");
    fs->addDir("/state");
  }

  // A session (its own identity) on /d/f.txt.
  std::unique_ptr<EditorRig> session(const std::string& id, const std::string& dir = kDir) {
    auto files = std::make_shared<EditFiles>(fs);
    files->keepRecovery(dir, id);
    auto rig = std::make_unique<EditorRig>("", Options{}, 80, 25, files);
    auto st = rig->ed->open("/d/f.txt");
    EXPECT_TRUE(st) << (st ? "" : st.error().message);
    return rig;
  }
  // Runs the session on these events until its input ends.
  static void run(EditorRig& rig, std::vector<Event> evs) {
    rig.screen->events.assign(evs.begin(), evs.end());
    auto st = rig.ed->run();
    EXPECT_TRUE(st) << (st ? "" : st.error().message);
  }
  std::vector<std::string> copies() const {
    std::vector<std::string> out;
    for (const std::string& n : fs->namesIn(kDir)) {
      if (n.ends_with(".brv")) out.push_back(n);
    }
    return out;
  }

  std::shared_ptr<FakeFiles> fs = std::make_shared<FakeFiles>();
};

TEST_F(RecoveryTest, ALostInputKeepsACopyInTheFilesOwnFormat) {
  // Code page 437 with CR LF: the copy is UTF-8 and records both.
  fs->addFile("/d/f.txt", "caf\x82\r\nend\r\n");
  auto a = session("aaaa");
  run(*a, {runeEvent(U'→')});
  ASSERT_EQ(copies().size(), 1u);
  std::string copy = fs->contents(std::string(kDir) + "/" + copies()[0]);
  EXPECT_EQ(copy, "VELMO-RECOVERY 1 cp437 nobom crlf final\n→café\r\nend\r\n");

  auto b = session("bbbb");
  EXPECT_TRUE(b->ed->rec.offered);
  run(*b, {runeEvent('y')});
  EXPECT_EQ(b->text(), "→café\nend");
  EXPECT_TRUE(b->ed->modified());
  EXPECT_FALSE(b->ed->canUndo());
  EXPECT_EQ(b->ed->file.fmt.enc, Encoding::Cp437);
  EXPECT_TRUE(b->ed->file.fmt.crlf);
  EXPECT_EQ(b->ed->file.name, "/d/f.txt");
  // The earlier copy went once this session kept its own.
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_NE(copies()[0].find(".bbbb."), std::string::npos);
}

TEST_F(RecoveryTest, TheAnswersToTheOffer) {
  struct Case {
    const char* name;
    Event answer;
    bool earlierKept;
  };
  const Case cases[] = {
      {"No removes it", runeEvent('n'), false},
      {"Cancel keeps it", key(KeyEscape), true},
  };
  for (const Case& c : cases) {
    fs = std::make_shared<FakeFiles>();
    SetUp();
    fs->addFile("/d/f.txt", "text\n");
    auto a = session("aaaa");
    run(*a, {runeEvent('a')});
    auto b = session("bbbb");
    // After the answer, this session's own changes are kept all the same.
    run(*b, {c.answer, runeEvent('b')});
    EXPECT_EQ(b->text(), "btext") << c.name;
    bool haveA = false, haveB = false;
    for (const std::string& n : copies()) {
      haveA |= n.find(".aaaa.") != std::string::npos;
      haveB |= n.find(".bbbb.") != std::string::npos;
    }
    EXPECT_EQ(haveA, c.earlierKept) << c.name;
    EXPECT_TRUE(haveB) << c.name;
  }
}

TEST_F(RecoveryTest, SavingAndLeavingRemoveOnlyThisSessionsCopy) {
  fs->addFile("/d/f.txt", "text\n");
  auto a = session("aaaa");
  run(*a, {runeEvent('a')});
  auto b = session("bbbb");
  // Cancel, a change (copied at once), then Ctrl+S and Ctrl+Q.
  b->screen->events = {key(KeyEscape), runeEvent('b')};
  (void)b->ed->run();
  ASSERT_EQ(copies().size(), 2u);
  run(*b, {ctrl('s')});
  EXPECT_EQ(fs->contents("/d/f.txt"), "btext\n");
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_NE(copies()[0].find(".aaaa."), std::string::npos);
  run(*b, {runeEvent('c'), ctrl('q'), runeEvent('n')});
  EXPECT_TRUE(b->ed->quit);
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_NE(copies()[0].find(".aaaa."), std::string::npos);
}

TEST_F(RecoveryTest, ClosingWithoutSavingLeavesNoCopy) {
  fs->addFile("/d/f.txt", "text\n");
  fs->addFile("/d/g.txt", "g\n");
  auto a = session("aaaa");
  a->type(U"x");
  a->ed->saveRecovery(true);
  ASSERT_EQ(copies().size(), 1u);
  // g opened beside f, then back to f, which is closed unsaved.
  a->queueText("/d/g.txt");
  a->queue({key(KeyEnter)});
  a->press({ctrl('o')});
  ASSERT_EQ(a->ed->file.name, "/d/g.txt");
  a->press({key(KeyF6)});
  ASSERT_EQ(a->ed->file.name, "/d/f.txt");
  a->queue({runeEvent('n')});
  a->ed->cmdClose();
  EXPECT_EQ(a->ed->file.name, "/d/g.txt");
  EXPECT_TRUE(copies().empty()) << "the changes given up are not offered again";
}

TEST_F(RecoveryTest, FailuresAreReported) {
  fs->addFile("/d/f.txt", "text\n");
  // The directory cannot be made under a file.
  auto a = session("aaaa", "/d/f.txt/velmo");
  run(*a, {runeEvent('a')});
  EXPECT_EQ(a->ed->ui.message.rfind("Can't keep a copy of the changes: ", 0), 0u) << a->ed->ui.message;
  // Without a store nothing is kept or offered.
  EditorRig none("x");
  auto st = none.ed->loadRecovery();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "This editor keeps no copies of changes that were not saved");
  auto b = session("bbbb");
  st = b->ed->loadRecovery();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "No changes to recover for /d/f.txt");
}

}  // namespace
}  // namespace velmo
