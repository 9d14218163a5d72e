/*
 * Runs file replacement against two file layers. The first half works on real files in a fresh
 * directory for each test, through a wrapper whose switches make chosen calls fail, and checks
 * contents, modes, inode numbers and leftover names. The second half uses an in-memory file layer
 * with a settable amount of space, to fill the disk and to plant temporary files of writers that
 * are gone. In both halves a failed write is followed by a check that the old content survived.
 */
#include "Harbex/safewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Harbex/fakefiles.h"
#include "Harbex/osfiles.h"

namespace harbex {
namespace {

// The operating system's files, with failures on demand.
class FailingFiles : public Files {
 public:
  // Forwards to the real open file and reads the owner's switches at each call, so a test can flip
  // one while a file is open. The owner pointer is a plain one: the FailingFiles must outlive each
  // file it opened.
  struct FailingFile : File {
    std::shared_ptr<File> inner;
    FailingFiles* owner;
    Result<size_t> read(char* buf, size_t len) override { return inner->read(buf, len); }
    Result<size_t> write(std::string_view data) override {
      // Fails before the inner file is touched, so this stands for a write that stores nothing,
      // not for a short one.
      if (owner->failWrites) return makeError("no space left on device");
      return inner->write(data);
    }
    Status close() override { return inner->close(); }
    Status sync() override { return inner->sync(); }
    Status chmod(FileMode perm) override { return inner->chmod(perm); }
    Status chown(std::int64_t uid, std::int64_t gid) override {
      if (owner->failChown) return makeError("operation not permitted", ErrKind::Permission);
      return inner->chown(uid, gid);
    }
    Result<FileInfo> stat() override {
      auto st = inner->stat();
      // Only open handles report the pretended owner; stat and lstat by path still give the real
      // one. A negative value turns this off.
      if (st && owner->pretendOwner >= 0) st->uid = owner->pretendOwner;
      return st;
    }
  };

  Status chtimes(const std::string& p, Time a, Time m) override { return os.chtimes(p, a, m); }
  Result<FileInfo> lstat(const std::string& p) override { return os.lstat(p); }
  Status mkdir(const std::string& p, FileMode perm) override { return os.mkdir(p, perm); }
  Result<std::shared_ptr<File>> openFile(const std::string& p, int flags, FileMode perm) override {
    // Only exclusive creation is refused. Opening an existing file for writing still works, which
    // leaves the in-place route open.
    if ((flags & kOpenExclusive) && failTemporary) return makeError("permission denied", ErrKind::Permission);
    auto f = os.openFile(p, flags, perm);
    if (!f) return f;
    auto wrapped = std::make_shared<FailingFile>();
    wrapped->inner = *f;
    wrapped->owner = this;
    return std::shared_ptr<File>(wrapped);
  }
  Result<std::vector<DirEntry>> readDir(const std::string& p) override { return os.readDir(p); }
  Result<std::string> readLink(const std::string& p) override { return os.readLink(p); }
  Status remove(const std::string& p) override { return os.remove(p); }
  Status rename(const std::string& a, const std::string& b) override {
    if (failRename) return makeError("cross-device link");
    return os.rename(a, b);
  }
  Result<FileInfo> stat(const std::string& p) override { return os.stat(p); }

  // The fixture's put(), get() and names() use this directly, so the switches below affect only
  // the code under test and never the preparation or the checks.
  OSFiles os;
  bool failWrites = false, failRename = false, failTemporary = false, failChown = false;
  std::int64_t pretendOwner = -1;
};

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/safewrite_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  // The mode is set by chmod after closing because the umask would cut bits from a mode given at
  // creation. A failing ASSERT in here ends only put(); the calling test goes on.
  void put(const std::string& name, const std::string& text, mode_t mode = 0644) {
    auto f = files.os.openFile(path(name), kOpenWrite | kOpenCreate | kOpenTruncate, 0600);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->write(text));
    ASSERT_TRUE((*f)->close());
    ::chmod(path(name).c_str(), mode);
  }
  // A failure comes back as text in angle brackets, so a comparison in a test fails and shows the
  // reason.
  std::string get(const std::string& name) {
    auto f = files.os.openFile(path(name), kOpenRead, 0);
    if (!f) return "<" + f.error().message + ">";
    return readAll(**f).valueOr("<read failed>");
  }
  Status write(const std::string& name, const std::string& text) {
    return writeFileSafely(files, path(name), [&](Writer& w) -> Status {
      auto n = w.write(text);
      if (!n) return n.error();
      return {};
    });
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& e : files.os.readDir(dir).valueOr({})) out.push_back(e.name);
    return out;
  }
  // Uses lstat so that a symbolic link is reported as itself; the link test depends on that.
  struct stat statOf(const std::string& name) {
    struct stat st {};
    ::lstat(path(name).c_str(), &st);
    return st;
  }

  FailingFiles files;
  std::string dir;
};

TEST_F(SafeWrite, ReplacesKeepingTheExactPermissions) {
  // 0444 has to stay last: put() reopens f for writing in each round, and a read-only file left by
  // an earlier round would refuse that to an ordinary user.
  for (mode_t mode : {0600, 0640, 0755, 02750, 0444}) {
    put("f", "old");
    ::chmod(path("f").c_str(), mode);
    ASSERT_TRUE(write("f", "new"));
    EXPECT_EQ(get("f"), "new");
    // The mask 07777 takes in the set-group-ID bit of 02750, which 0777 would drop from the
    // comparison.
    EXPECT_EQ(statOf("f").st_mode & 07777, mode) << std::oct << mode;
  }
  EXPECT_EQ(names(), std::vector<std::string>{"f"});
}

TEST_F(SafeWrite, TheTemporaryFileSaysWhoseItIs) {
  put("f", "old");
  for (const char* tag : {"qorsh-new", "velmo-new"}) {
    std::vector<std::string> during;
    Produce produce = [&](Writer& w) -> Status {
      // The producer runs while the temporary file exists, so the listing taken here holds that
      // file and f.
      during = names();
      return {};
    };
    // The first round leaves the tag out and so checks the default argument; the second passes its
    // own.
    Status s = tag == std::string("qorsh-new") ? writeFileSafely(files, path("f"), produce)
                                                : writeFileSafely(files, path("f"), produce, tag);
    ASSERT_TRUE(s);
    ASSERT_EQ(during.size(), 2u) << tag;
    std::string prefix = std::string(".f.") + tag + "-";
    // Index 0 relies on the listing being in byte order, where "." comes before "f".
    EXPECT_EQ(during[0].substr(0, prefix.size()), prefix);
    // Six random hex digits, then the writer's process number.
    std::string pid = "-" + std::to_string(::getpid());
    // With process number 4321 and the tag qorsh-new, the prefix has 13 characters, then come 6
    // digits and "-4321", 24 in all.
    EXPECT_EQ(during[0].size(), prefix.size() + 6 + pid.size());
    EXPECT_EQ(during[0].find_first_not_of("0123456789abcdef", prefix.size()), prefix.size() + 6);
    EXPECT_EQ(during[0].substr(prefix.size() + 6), pid);
  }
}

TEST_F(SafeWrite, NewFilesFollowTheUmask) {
  // The umask belongs to the whole process, so it is put back right after the write. A new file's
  // 0666 without the bits of 027 gives 0640.
  mode_t old = ::umask(027);
  ASSERT_TRUE(write("n", "x"));
  ::umask(old);
  EXPECT_EQ(statOf("n").st_mode & 0777, 0640u);
}

TEST_F(SafeWrite, LinksStayLinksAndTheirTargetsAreReplaced) {
  put("target", "old");
  // This link is relative and the next one absolute, so following the chain also checks that a
  // relative target is taken from the link's own directory.
  ASSERT_EQ(::symlink("target", path("link").c_str()), 0);
  ASSERT_EQ(::symlink(path("link").c_str(), path("chain").c_str()), 0);
  ino_t before = statOf("target").st_ino;
  ASSERT_TRUE(write("chain", "new"));
  EXPECT_TRUE(S_ISLNK(statOf("link").st_mode));
  EXPECT_TRUE(S_ISLNK(statOf("chain").st_mode));
  EXPECT_EQ(get("target"), "new");
  EXPECT_NE(statOf("target").st_ino, before);  // replaced, not rewritten
  // A dangling link: its target is created.
  ASSERT_EQ(::symlink("missing", path("dangling").c_str()), 0);
  ASSERT_TRUE(write("dangling", "made"));
  EXPECT_EQ(get("missing"), "made");
  // A link to itself never reaches a file, so the write must end with an error once the limit on
  // links is reached.
  ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
  EXPECT_FALSE(write("loop", "x"));
}

TEST_F(SafeWrite, HardLinkedFilesAreRewrittenInPlace) {
  put("a", "old");
  ASSERT_EQ(::link(path("a").c_str(), path("b").c_str()), 0);
  ino_t before = statOf("a").st_ino;
  ASSERT_TRUE(write("a", "new"));
  // A rename would have given a new inode to "a" alone and left "b" with the old text.
  EXPECT_EQ(get("b"), "new");
  EXPECT_EQ(statOf("a").st_ino, before);
}

TEST_F(SafeWrite, ADirectoryWithoutRoomForATemporaryFileIsWrittenInPlace) {
  put("f", "old");
  files.failTemporary = true;
  ASSERT_TRUE(write("f", "new"));
  EXPECT_EQ(get("f"), "new");
  // A new file cannot be made there at all.
  auto s = write("g", "x");
  ASSERT_FALSE(s);
  // Creating g is refused too, since a new target has no existing file to fall back on.
  EXPECT_TRUE(s.error().is(ErrKind::Permission));
}

TEST_F(SafeWrite, AnOwnerThatCannotBeKeptMeansInPlace) {
  put("f", "old");
  ino_t before = statOf("f").st_ino;
  files.pretendOwner = 12345;  // the new file would belong to someone else
  files.failChown = true;
  ASSERT_TRUE(write("f", "new"));
  EXPECT_EQ(get("f"), "new");
  EXPECT_EQ(statOf("f").st_ino, before);
  EXPECT_EQ(names(), std::vector<std::string>{"f"});
}

TEST_F(SafeWrite, FailuresLeaveTheOldFileAndNoTemporary) {
  put("f", "old", 0640);
  files.failWrites = true;
  auto s = write("f", "new");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "no space left on device; the file on disk is unchanged");
  EXPECT_EQ(get("f"), "old");
  files.failWrites = false;
  // Now the new content is written in full and only the last step fails; the temporary file must
  // still be removed.
  files.failRename = true;
  EXPECT_FALSE(write("f", "new"));
  EXPECT_EQ(get("f"), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"f"});
  ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
  s = write("d", "x");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "not a regular file");
}

}  // namespace
}  // namespace harbex

namespace harbex {
namespace {

// Full disks through the fake file layer: whichever way the file is
// written, a write that does not fit leaves the old content.
TEST(SafeWriteFull, AFullDiskLeavesTheOldContentInEveryWay) {
  // The 5000 new bytes exceed the 4000 of space set below, while the 3000 old ones fit, so each
  // case must run out of room.
  const std::string big(5000, 'n');
  struct Case {
    const char* what;
    bool hardLinked;
    bool lockedDir;
  } cases[] = {
      {"renamed", false, false},
      {"hard-linked, copied back", true, false},
      {"no temporary file, in place", false, true},
      {"hard-linked without a temporary file", true, true},
  };
  for (const auto& c : cases) {
    FakeFiles fs;
    fs.addFile("/d/f", std::string(3000, 'o'));
    if (c.hardLinked) fs.addHardLink("/d/f", "/d/g");
    // Without write permission on the directory no temporary file can be created in it.
    if (c.lockedDir) fs.addDir("/d", 0555);
    fs.setSpace(4000);
    Status s = writeFileSafely(fs, "/d/f", [&](Writer& w) -> Status {
      auto n = w.write(big);
      if (!n) return n.error();
      return {};
    });
    ASSERT_FALSE(s) << c.what;
    EXPECT_TRUE(s.error().is(ErrKind::NoSpace)) << c.what;
    // The suffix is expected in all four cases, so the failure has to come before the first old
    // byte is overwritten, in place as well.
    EXPECT_EQ(s.error().message, "no space left on device; the file on disk is unchanged") << c.what;
    EXPECT_EQ(fs.content("/d/f"), std::string(3000, 'o')) << c.what;
    EXPECT_EQ(fs.names("/d").size(), c.hardLinked ? 2u : 1u) << c.what;
    // With room it goes through, and a hard link still sees the new text.
    fs.setSpace(1 << 20);
    // Reuses the file system of the failed attempt, so anything that attempt left behind would
    // show here.
    ASSERT_TRUE(writeFileSafely(fs, "/d/f", [&](Writer& w) -> Status {
      auto n = w.write("short");
      if (!n) return n.error();
      return {};
    })) << c.what;
    EXPECT_EQ(fs.content("/d/f"), "short") << c.what;
    if (c.hardLinked) {
      EXPECT_EQ(fs.content("/d/g"), "short") << c.what;
    }
    // Counts handles after one failed and one successful write; neither may leave a file open.
    EXPECT_EQ(fs.openCount(), 0) << c.what;
  }
}

TEST(SafeWriteFull, AStreamedReplacementReservesItsSizeInPlace) {
  FakeFiles fs;
  fs.addFile("/d/f", "old content");
  fs.addDir("/d", 0555);
  fs.setSpace(10);
  ReplaceOptions how;
  // 100 bytes do not fit in a space of 10, so open() itself must fail, before the caller has
  // written anything.
  how.size = 100;
  auto r = Replacement::open(fs, "/d/f", how);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrKind::NoSpace));
  EXPECT_EQ(fs.content("/d/f"), "old content");
}

// A dead writer's temporary files go; a living one's, other tags' and other
// names stay.
TEST(StaleTemporaries, OnlyOurOwnOfAWriterThatIsGone) {
  FakeFiles fs;
  const std::string self = std::to_string(::getpid());
  const std::string gone = "99999999";  // above any process number
  fs.addFile("/d/f", "x");
  for (const char* n : {".f.qorsh-0a1b2c-", ".g.qorsh-ffffff-", ".f.velmo-new-123456-", ".f.qorsh-zzzzzz-",
                        ".f.qorsh-0a1b2c-1x", ".f.qorsh-abcdef-"}) {
    // Names ending in "-" get the dead process number; the one ending in "1x" stays as it is,
    // since its last part is not a number.
    fs.addFile("/d/" + std::string(n) + (std::string(n).back() == '-' ? gone : ""), "tmp");
  }
  fs.addFile("/d/.f.qorsh-123456-" + self, "mine");
  // Only 0a1b2c and abcdef match: the others have another target, another tag, digits that are not
  // hex, a malformed process number, or a process that is still running.
  EXPECT_EQ(removeStaleTemporaries(fs, "/d/f", "qorsh"), 2);
  EXPECT_FALSE(fs.exists("/d/.f.qorsh-0a1b2c-" + gone));
  EXPECT_FALSE(fs.exists("/d/.f.qorsh-abcdef-" + gone));
  EXPECT_TRUE(fs.exists("/d/.g.qorsh-ffffff-" + gone));
  EXPECT_TRUE(fs.exists("/d/.f.velmo-new-123456-" + gone));
  EXPECT_TRUE(fs.exists("/d/.f.qorsh-zzzzzz-" + gone));
  EXPECT_TRUE(fs.exists("/d/.f.qorsh-0a1b2c-1x"));
  EXPECT_TRUE(fs.exists("/d/.f.qorsh-123456-" + self));
  // The directory-wide call ignores the target's name, so the leftover of g goes now; f's own were
  // removed above, hence 1.
  EXPECT_EQ(removeStaleTemporariesIn(fs, "/d", "qorsh"), 1);
  EXPECT_FALSE(fs.exists("/d/.g.qorsh-ffffff-" + gone));
  EXPECT_TRUE(fs.exists("/d/.f.velmo-new-123456-" + gone));
  EXPECT_EQ(removeStaleTemporariesIn(fs, "/d", "velmo-new"), 1);
  // Of the 8 files, 2 + 1 + 1 are gone. Left are f, the zzzzzz and 1x names, and this process's
  // own file.
  EXPECT_EQ(fs.names("/d").size(), 4u);
}

}  // namespace
}  // namespace harbex
