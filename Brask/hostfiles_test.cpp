/*
 * Runs the host file layer on real files in a temporary directory, made anew for each fixture
 * test. Two objects with different identities stand for two editor sessions working on the same
 * file. The tests look at both what the calls return and what lies on disk: permissions, recovery
 * copies (.brv), journals (.brj) and the names kept beside them (.path). The last test needs no
 * disk and checks how the changed stretch between two line trees is found, from which recovery
 * edits are made.
 */
#include "Brask/hostfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Brask/editor_testing.h"
#include "Brask/fileformat.h"
#include "Brask/recovery.h"
#include "Harbex/osfiles.h"

namespace brask {
namespace {

// Gives each test its own directory and helpers that go around HostFiles, so that files can be
// prepared and inspected independently of the code under test.
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, as mkdtemp puts the name it made in place of the X characters.
    char tmpl[] = "/tmp/hostfiles_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Names are relative to the test directory; copies go to state/brask.
  HostFiles hostFiles(const std::string& session) {
    HostFiles::Setup s;
    s.hostPath = [this](const std::string& name) -> harbex::Result<std::string> { return dir + "/" + name; };
    s.shownPath = [](const std::string& p) { return "shown:" + p; };
    s.recoveryDir = dir + "/state/brask";
    s.session = session;
    return HostFiles(os, s);
  }
  void put(const std::string& name, const std::string& text) {
    auto f = os.openFile(dir + "/" + name, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenTruncate, 0644);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->write(text));
    ASSERT_TRUE((*f)->close());
  }
  std::string get(const std::string& name) {
    auto f = os.openFile(dir + "/" + name, harbex::kOpenRead, 0);
    // A failure comes back as text in angle brackets, so a comparison with the expected contents
    // fails and shows the reason.
    if (!f) return "<" + f.error().message + ">";
    return harbex::readAll(**f).valueOr("");
  }
  static Producer text(std::string t) {
    // The text is captured by value, so the producer can run after the caller's string is gone.
    return [t](harbex::Writer& w) -> harbex::Status {
      auto n = w.write(t);
      if (!n) return n.error();
      return {};
    };
  }
  static std::string readAllOf(harbex::Reader& r) { return harbex::readAll(r).valueOr("<failed>"); }

  harbex::OSFiles os;
  std::string dir;
};

TEST_F(HostFilesTest, ReadsOnlyRegularFiles) {
  HostFiles hf = hostFiles("aaaa");
  put("f", "text\n");
  auto r = hf.readFile("f");
  ASSERT_TRUE(r);
  EXPECT_EQ(readAllOf(**r), "text\n");
  // Nobody writes to this pipe, so opening it for reading in the usual way would block; readFile
  // has to refuse it from its stat alone.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  r = hf.readFile("fifo");  // refused, not a hang
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "not a regular file");
  EXPECT_FALSE(hf.readFile("."));
  r = hf.readFile("missing");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(harbex::ErrKind::NotExist));
}

TEST_F(HostFilesTest, RecoveryCopiesBelongToTheirSession) {
  HostFiles mine = hostFiles("aaaa");
  HostFiles other = hostFiles("bbbb");
  ASSERT_TRUE(mine.saveRecovery("f", text("mine\n")));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/state/brask").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string base = dir + "/state/brask/" + recoveryBaseName(dir + "/f");
  ASSERT_EQ(::stat((base + ".aaaa.brv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file beside the copy holds the shown name, which recoveryFiles lists later.
  EXPECT_EQ(get("state/brask/" + recoveryBaseName(dir + "/f") + ".aaaa.path"), "shown:" + dir + "/f");

  // A session sees the copies of others, not its own.
  auto none = mine.loadRecovery("f");
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is(harbex::ErrKind::NotExist));
  auto theirs = other.loadRecovery("f");
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->identity, "aaaa");
  EXPECT_EQ(readAllOf(*theirs->text), "mine\n");
  // Removing one's own copy leaves the other session's.
  ASSERT_TRUE(other.saveRecovery("f", text("other\n")));
  ASSERT_TRUE(other.removeRecovery("f"));
  // The copy of aaaa must still be there: removeRecovery takes only the caller's own, while
  // discardRecovery below names the session whose copy goes.
  EXPECT_TRUE(other.loadRecovery("f"));
  EXPECT_EQ(mine.recoveryFiles(), std::vector<std::string>{"shown:" + dir + "/f"});
  ASSERT_TRUE(other.discardRecovery("f", "aaaa"));
  EXPECT_FALSE(other.loadRecovery("f"));
  EXPECT_TRUE(mine.recoveryFiles().empty());
  // An identity with slashes in it must give an error.
  EXPECT_FALSE(other.discardRecovery("f", "../../x"));
}

TEST_F(HostFilesTest, ARecoveryDirectoryOpenToOthersIsMadePrivate) {
  ASSERT_EQ(::mkdir((dir + "/state").c_str(), 0755), 0);
  // The directory exists with wider permissions before the first save, which has to narrow them to
  // 0700.
  ASSERT_EQ(::mkdir((dir + "/state/brask").c_str(), 0777), 0);
  HostFiles hf = hostFiles("aaaa");
  ASSERT_TRUE(hf.saveRecovery("f", text("x")));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/state/brask").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A file where the directory should be: an error, reported.
  HostFiles::Setup s;
  s.hostPath = [this](const std::string& n) -> harbex::Result<std::string> { return dir + "/" + n; };
  put("plain", "");
  s.recoveryDir = dir + "/plain";
  // Neither shownPath nor session is set here, so the host path serves as the label and the
  // identity is random.
  HostFiles broken(os, s);
  EXPECT_FALSE(broken.saveRecovery("f", text("x")));
}

// Saving must keep the CRLF line ends and the mode. The x deletes the first letter, so one becomes
// ne, and 0751 differs from the 0644 the file was created with, so a lost mode would show.
TEST_F(HostFilesTest, TheEditorKeepsPermissionsAndFormat) {
  HostFiles hf = hostFiles("aaaa");
  put("dos.txt", "one\r\ntwo\r\n");
  ASSERT_EQ(::chmod((dir + "/dos.txt").c_str(), 0751), 0);
  tests::FakeScreen screen(40, 10);
  Editor ed(&screen, &hf);
  ASSERT_TRUE(ed.open("dos.txt"));
  // The keys are queued before run starts; :wq is what makes it return.
  screen.type("x:wq<CR>");
  ASSERT_TRUE(ed.run());
  EXPECT_EQ(get("dos.txt"), "ne\r\ntwo\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/dos.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

// Typing is kept as a journal of changes: on the file itself while it holds
// the loaded text (no first copy), on a copy once the journal outgrows its
// share or the file changed under the editor; another session replays it.
TEST_F(HostFilesTest, RecoveryJournalsOnTheFileAndOnACopy) {
  const std::string text = "one\ntwo\nthree\n";
  put("f", text);
  HostFiles mine = hostFiles("aaaa");
  HostFiles other = hostFiles("bbbb");
  const std::string stem = "state/brask/" + recoveryBaseName(dir + "/f") + ".aaaa";
  auto exists = [&](const std::string& name) { return os.lstat(dir + "/" + name).ok(); };
  // Reads through the other session, since a session does not see its own copies.
  auto recovered = [&] {
    auto c = other.loadRecovery("f");
    return c ? readAllOf(*c->text) : "<" + c.error().message + ">";
  };
  LineTree disk = decodeFile(text, 1).lines;
  LineId id = 100;
  // Replaces the lines from a up to but not including b with one new line under an unused id.
  // Equal a and b insert: changed(t, 3, 3, "four") adds a line after the third.
  auto changed = [&](const LineTree& t, size_t a, size_t b, const std::string& line) {
    std::vector<Line> lines{Line::ofLatin1(line)};
    std::vector<LineId> ids{++id};
    return t.replaced(a, b, lines, ids);
  };
  RecoveryKeeper keeper(mine);

  LineTree t = changed(disk, 1, 2, "TWO");
  keeper.offer("f", t, false, disk, false);
  keeper.flush();
  // The file still holds the loaded text, so the journal alone is enough to rebuild the buffer.
  EXPECT_FALSE(exists(stem + ".brv"));
  EXPECT_TRUE(exists(stem + ".brj"));
  EXPECT_EQ(recovered(), "one\nTWO\nthree\n");
  t = changed(t, 3, 3, "four");
  keeper.offer("f", t, false, disk, false);
  keeper.flush();
  EXPECT_FALSE(exists(stem + ".brv"));
  EXPECT_EQ(recovered(), "one\nTWO\nthree\nfour\n");

  // Someone else writes the file: the next change makes a copy.
  put("f", "theirs\n");
  // The journal's edits were counted against the old text, so replaying them on the new one has to
  // fail instead of giving a mixture.
  EXPECT_EQ(recovered(), "<the file changed after its recovery journal was begun>");
  t = changed(t, 0, 1, "ONE");
  keeper.offer("f", t, false, disk, false);
  keeper.flush();
  EXPECT_TRUE(exists(stem + ".brv"));
  EXPECT_EQ(recovered(), "ONE\nTWO\nthree\nfour\n");
  // Later changes go to the journal on that copy.
  t = changed(t, 4, 4, "five");
  keeper.offer("f", t, false, disk, false);
  keeper.flush();
  // The copy itself is unchanged; the added line five comes from the journal when the other
  // session loads both.
  EXPECT_EQ(get(stem + ".brv"), "ONE\nTWO\nthree\nfour\n");
  EXPECT_EQ(recovered(), "ONE\nTWO\nthree\nfour\nfive\n");
  // A change larger than the journal's share is a new copy; a line-end
  // change is no edit of lines, so it is one too.
  const std::string big(2 << 20, 'x');
  t = changed(t, 0, 0, big);
  keeper.offer("f", t, false, disk, false);
  keeper.flush();
  EXPECT_EQ(get(stem + ".brv"), big + "\nONE\nTWO\nthree\nfour\nfive\n");
  t = changed(t, 0, 1, "small");
  // The true asks for CRLF line ends, which changes the bytes of every line although only one line
  // was edited.
  keeper.offer("f", t, true, disk, false);
  keeper.flush();
  EXPECT_EQ(recovered(), "small\r\nONE\r\nTWO\r\nthree\r\nfour\r\nfive\r\n");
  EXPECT_FALSE(keeper.takeError());
  // Removal must take both the copy and its journal.
  ASSERT_TRUE(keeper.remove("f"));
  EXPECT_FALSE(exists(stem + ".brv"));
  EXPECT_FALSE(exists(stem + ".brj"));
}

TEST(LineTreeCommonEnds, FindsTheChangedStretch) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
  LineTree a = decodeFile(text, 1).lines;
  std::vector<Line> one{Line::ofLatin1("x")};
  std::vector<LineId> id{5000};
  // For equal trees all lines count at the front and none at the back, so no line is counted
  // twice.
  EXPECT_EQ(LineTree::commonEnds(a, a), (std::pair<size_t, size_t>{1000, 0}));
  for (size_t at : {size_t{0}, size_t{1}, size_t{127}, size_t{500}, size_t{999}}) {
    LineTree b = a.replaced(at, at + 1, one, id);
    EXPECT_EQ(LineTree::commonEnds(a, b), (std::pair<size_t, size_t>{at, 999 - at})) << at;
    LineTree c = a.replaced(at, at, one, id);  // one line more
    EXPECT_EQ(LineTree::commonEnds(a, c), (std::pair<size_t, size_t>{at, 1000 - at})) << at;
    auto edits = recoveryEdits(a, c, false);
    ASSERT_EQ(edits.size(), 1u);
    // A pure insertion: at this line, no old lines removed, and the new text with its line end.
    EXPECT_EQ(edits[0], (harbex::RecoveryEdit{at, 0, "x\n"})) << at;
  }
  // The same text loaded again shares nothing: every line counts as changed.
  LineTree again = decodeFile(text, 1).lines;
  // Lines are compared by what the trees share, not by their text, so two separate loads have
  // nothing in common.
  EXPECT_EQ(LineTree::commonEnds(a, again), (std::pair<size_t, size_t>{0, 0}));
  EXPECT_TRUE(recoveryEdits(a, a, false).empty());
}

}  // namespace
}  // namespace brask
