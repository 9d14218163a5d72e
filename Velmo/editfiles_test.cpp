/*
 * Runs EditFiles and EditConfig on a fake file system and looks at the nodes they leave behind as
 * well as at their results. The fixture starts with one file, /d/f.txt, and its save helper lists
 * /d while the data is being written, the one moment when a temporary file can be seen. Whether a
 * save renamed or wrote in place is told by the node: after a rename the name has a new one, after
 * a write in place the old one.
 */
#include "Velmo/editfiles.h"

#include <gtest/gtest.h>

#include <map>

#include "Velmo/fakefiles_testing.h"

namespace velmo {
namespace {

using testing::FakeFiles;

class EditFilesTest : public ::testing::Test {
 protected:
  // Also called by the table tests, which need the same start again after they replace fs.
  void SetUp() override {
    fs->addDir("/d");
    fs->addFile("/d/f.txt", "old\n", 0640 | harbex::kModeSetgid);
  }

  // The producer runs inside writeFile, so namesWhileWriting shows the directory in the middle of
  // the save. A save refused before any writing leaves the list as it was.
  harbex::Status save(const std::string& name, const std::string& data) {
    return files.writeFile(name, [&](harbex::Writer& w) -> harbex::Status {
      namesWhileWriting = names();
      auto n = w.write(data);
      if (!n) return n.error();
      return {};
    });
  }
  std::vector<std::string> names() const { return fs->namesIn("/d"); }

  // Must stay above files, which is built from it: members are initialized in the order they are
  // declared.
  std::shared_ptr<FakeFiles> fs = std::make_shared<FakeFiles>();
  EditFiles files{fs};
  std::vector<std::string> namesWhileWriting;
};

TEST_F(EditFilesTest, SaveReplacesTheFileByRenameKeepingItsModeAndLeavesNoTemporaryFile) {
  // Holding the old node keeps it alive, so the new one can't get the same address and pass for
  // it.
  auto before = fs->nodes["/d/f.txt"];
  ASSERT_TRUE(save("/d/f.txt", "new\n"));
  EXPECT_EQ(fs->contents("/d/f.txt"), "new\n");
  EXPECT_NE(fs->nodes["/d/f.txt"], before) << "written in place instead of renamed";
  EXPECT_EQ(fs->nodes["/d/f.txt"]->perm, harbex::FileMode(0640 | harbex::kModeSetgid));
  EXPECT_EQ(names(), std::vector<std::string>{"f.txt"});
  // An ASSERT, because the next line reads the first element.
  ASSERT_EQ(namesWhileWriting.size(), 2u);
  EXPECT_EQ(namesWhileWriting[0].rfind(".f.txt.velmo-new-", 0), 0u) << namesWhileWriting[0];
}

TEST_F(EditFilesTest, ANewFileIsCreatedThroughATemporaryFileToo) {
  ASSERT_TRUE(save("/d/new.txt", "x"));
  EXPECT_EQ(fs->contents("/d/new.txt"), "x");
  // A new file has no mode to keep, so it gets 0644.
  EXPECT_EQ(fs->nodes["/d/new.txt"]->perm, harbex::FileMode(0644));
  EXPECT_EQ(names(), (std::vector<std::string>{"f.txt", "new.txt"}));
}

TEST_F(EditFilesTest, ASymbolicLinkStaysAndItsTargetIsReplaced) {
  fs->addDir("/other");
  fs->addFile("/other/real.txt", "old", 0600);
  // The target is relative to the link's directory, /d, and so leads to /other/real.txt.
  fs->addLink("/d/link", "../other/real.txt");
  ASSERT_TRUE(save("/d/link", "new"));
  EXPECT_TRUE(fs->nodes["/d/link"]->link);
  EXPECT_EQ(fs->contents("/other/real.txt"), "new");
  // The target's directory must be clean as well, since it is the one where the replacement
  // happens.
  EXPECT_EQ(fs->namesIn("/other"), std::vector<std::string>{"real.txt"});
}

// In each case a rename would lose something or can't be done. A second hard link would keep the
// old contents, a read-only directory takes no temporary file, and a new file could not be given
// to the old owner.
TEST_F(EditFilesTest, FilesThatARenameWouldSplitOrDisownAreWrittenInPlace) {
  struct Case {
    const char* what;
    std::function<void(FakeFiles&)> setUp;
  };
  const Case cases[] = {
      {"hard link", [](FakeFiles& f) { f.nodes["/d/second"] = f.nodes["/d/f.txt"]; }},
      {"directory not writable", [](FakeFiles& f) { f.readOnlyDirs.insert("/d"); }},
      {"owner cannot be kept", [](FakeFiles& f) {
         // With another owner, mode 0666 still lets the user write the file, so the save gets past
         // the permission check and has to choose how to write.
         f.nodes["/d/f.txt"]->uid = 0;
         f.nodes["/d/f.txt"]->perm = 0666;
       }},
  };
  // Every case changes the file system, so each starts with a new one. files has to be rebuilt
  // too, or it would go on using the old one.
  for (const Case& c : cases) {
    fs = std::make_shared<FakeFiles>();
    files = EditFiles(fs);
    SetUp();
    c.setUp(*fs);
    auto node = fs->nodes["/d/f.txt"];
    int64_t owner = node->uid;
    ASSERT_TRUE(save("/d/f.txt", "new\n")) << c.what;
    EXPECT_EQ(fs->nodes["/d/f.txt"], node) << c.what;
    EXPECT_EQ(node->data, "new\n") << c.what;
    EXPECT_EQ(node->uid, owner) << c.what;
    // One side is made a std::string so that the text is compared and not the pointers.
    EXPECT_EQ(fs->linksOf(node), c.what == std::string("hard link") ? 2 : 1) << c.what;
  }
}

TEST_F(EditFilesTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void(FakeFiles&)> setUp;
    std::string message;
  };
  // The full disk has room for 2 of the 12 bytes. The read-only file is refused by the check
  // before any writing, so its message says nothing about the file on disk.
  const Case cases[] = {
      {"disk full", [](FakeFiles& f) { f.diskSpace = 2; },
       "no space left on device; the file on disk is unchanged"},
      {"rename fails", [](FakeFiles& f) { f.failRename = true; },
       "input/output error; the file on disk is unchanged"},
      {"read-only file", [](FakeFiles& f) { f.nodes["/d/f.txt"]->perm = 0444; },
       "File is read-only"},
  };
  for (const Case& c : cases) {
    fs = std::make_shared<FakeFiles>();
    files = EditFiles(fs);
    SetUp();
    c.setUp(*fs);
    auto st = save("/d/f.txt", "new content\n");
    ASSERT_FALSE(st) << c.what;
    EXPECT_EQ(st.error().message, c.message) << c.what;
    EXPECT_EQ(fs->contents("/d/f.txt"), "old\n") << c.what;
    EXPECT_EQ(names(), std::vector<std::string>{"f.txt"}) << c.what;
  }
}

// A missing file counts as writable, so the refusal has to come from the save itself.
TEST_F(EditFilesTest, ANewFileInADirectoryThatCannotBeWrittenFails) {
  fs->readOnlyDirs.insert("/d");
  auto st = save("/d/new.txt", "x");
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().is(harbex::ErrKind::Permission));
  EXPECT_EQ(names(), std::vector<std::string>{"f.txt"});
}

TEST_F(EditFilesTest, WritableAndReadFile) {
  fs->addFile("/d/ro", "r", 0444);
  // The pipe is neither a directory nor a regular file, and readFile must refuse it as it does the
  // directory.
  auto fifo = std::make_shared<testing::FakeNode>();
  fifo->fifo = true;
  fs->nodes["/d/pipe"] = fifo;
  EXPECT_TRUE(*files.writable("/d/f.txt"));
  EXPECT_FALSE(*files.writable("/d/ro"));
  EXPECT_TRUE(*files.writable("/d/missing"));

  auto block = files.readFile("/d/f.txt");
  ASSERT_TRUE(block);
  EXPECT_EQ(std::string((*block)->data(), (*block)->size()), "old\n");
  auto missing = files.readFile("/d/missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(harbex::ErrKind::NotExist));
  for (const char* name : {"/d/pipe", "/d"}) {
    auto r = files.readFile(name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().message, std::string(name) + " is not a regular file");
  }
}

// Both directions are set, as a shell with drive letters would do. "C:\\d\\f.txt" loses its first
// two characters and becomes "/d/f.txt", and abs must bring back the name it was given.
TEST_F(EditFilesTest, NamesGoThroughTheShellTranslation) {
  files.toHost = [](const std::string& n) -> harbex::Result<std::string> {
    if (n.rfind("C:\\", 0) != 0) return harbex::makeError("bad path");
    std::string p = n.substr(2);  // "\d\f.txt", then "/d/f.txt"
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  };
  files.fromHost = [](const std::string& p) {
    std::string n = "C:" + p;
    std::replace(n.begin(), n.end(), '/', '\\');
    return n;
  };
  // Follows from fromHost being set; toHost has no part in it.
  EXPECT_FALSE(files.slashNames());
  EXPECT_EQ(*files.abs("C:\\d\\f.txt"), "C:\\d\\f.txt");
  auto block = files.readFile("C:\\d\\f.txt");
  ASSERT_TRUE(block);
  EXPECT_EQ((*block)->size(), 4u);
}

TEST(EditConfigTest, NameFollowsXdgThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  };
  // XDG_CONFIG_HOME wins when both are set, the slash at the end of "/h/" isn't doubled, and with
  // neither the name is empty.
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/velmo/velmo.ini"},
      {{{"HOME", "/h/"}}, "/h/.config/velmo/velmo.ini"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    auto getenv = [&](const std::string& k) {
      auto it = c.env.find(k);
      return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(editConfigName(getenv), c.want);
  }
}

TEST(EditConfigTest, SaveMakesPrivateDirectoriesAndFile) {
  auto fs = std::make_shared<FakeFiles>();
  // Only /h exists, so the first load fails and the save has to make two directories, one inside
  // the other, before it can create the file.
  fs->addDir("/h");
  EditConfig config(fs, "/h/.config/velmo/velmo.ini");
  EXPECT_FALSE(config.load());
  ASSERT_TRUE(config.save("data"));
  EXPECT_EQ(*config.load(), "data");
  EXPECT_EQ(fs->nodes["/h/.config"]->perm, harbex::FileMode(0700));
  EXPECT_EQ(fs->nodes["/h/.config/velmo"]->perm, harbex::FileMode(0700));
  EXPECT_EQ(fs->nodes["/h/.config/velmo/velmo.ini"]->perm, harbex::FileMode(0600));
}

}  // namespace
}  // namespace velmo
