/*
 * Checks file reading, recovery copies and editor saves against a real directory on disk. The
 * fixture makes a fresh temporary directory for each test and hands out stores that differ only in
 * their session, so two of them act as two editors sharing one recovery directory. Tests act
 * through a store, then look at names, modes and bytes with stat or the file layer beneath it.
 */
#include "Brask/hostfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Brask/editor_testing.h"
#include "Harbex/osfiles.h"

namespace brask {
namespace {

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/hostfiles_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Names are relative to the test directory; copies go to state/brask.
  HostFiles hostFiles(const std::string& session) {
    HostFiles::Setup s;
    // The lambda holds the fixture's this, and the store a reference to os, so a store must not
    // outlive its test.
    s.hostPath = [this](const std::string& name) -> harbex::Result<std::string> { return dir + "/" + name; };
    s.shownPath = [](const std::string& p) { return "shown:" + p; };
    s.recoveryDir = dir + "/state/brask";
    s.session = session;
    return HostFiles(os, s);
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  void put(const std::string& name, const std::string& text) {
    auto f = os.openFile(dir + "/" + name, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenTruncate, 0644);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->write(text));
    ASSERT_TRUE((*f)->close());
  }
  // A file that cannot be opened gives its error message in angle brackets, so a failed comparison
  // shows the reason.
  std::string get(const std::string& name) {
    auto f = os.openFile(dir + "/" + name, harbex::kOpenRead, 0);
    if (!f) return "<" + f.error().message + ">";
    return harbex::readAll(**f).valueOr("");
  }
  // t is captured by value, so the producer stays valid after this call and can be run more than
  // once.
  static Producer text(std::string t) {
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
  EXPECT_TRUE(other.loadRecovery("f"));
  // The one copy left is aaaa's: unlike loadRecovery, the list also shows a session its own
  // copies.
  EXPECT_EQ(mine.recoveryFiles(), std::vector<std::string>{"shown:" + dir + "/f"});
  ASSERT_TRUE(other.discardRecovery("f", "aaaa"));
  EXPECT_FALSE(other.loadRecovery("f"));
  EXPECT_TRUE(mine.recoveryFiles().empty());
  // The identity becomes part of the copy's file name, so one with path separators must be
  // refused.
  EXPECT_FALSE(other.discardRecovery("f", "../../x"));
}

TEST_F(HostFilesTest, ARecoveryDirectoryOpenToOthersIsMadePrivate) {
  ASSERT_EQ(::mkdir((dir + "/state").c_str(), 0755), 0);
  // The umask may narrow 0777: 022, for example, gives 0755, which still lets others read the
  // directory.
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
  HostFiles broken(os, s);
  EXPECT_FALSE(broken.saveRecovery("f", text("x")));
}

TEST_F(HostFilesTest, TheEditorKeepsPermissionsAndFormat) {
  HostFiles hf = hostFiles("aaaa");
  put("dos.txt", "one\r\ntwo\r\n");
  // 0751 differs from the 0644 that put asks for, so a save that fell back to such a default would
  // show.
  ASSERT_EQ(::chmod((dir + "/dos.txt").c_str(), 0751), 0);
  tests::FakeScreen screen(40, 10);
  Editor ed(&screen, &hf);
  ASSERT_TRUE(ed.open("dos.txt"));
  screen.type("x:wq<CR>");
  ASSERT_TRUE(ed.run());
  EXPECT_EQ(get("dos.txt"), "ne\r\ntwo\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/dos.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

}  // namespace
}  // namespace brask
