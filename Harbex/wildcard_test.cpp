#include "Harbex/wildcard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "Harbex/osfiles.h"

namespace harbex {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A directory under the system's temporary directory, removed with all it
// holds.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "wildcard-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = fs::canonical(tmpl);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  void touch(const fs::path& rel) { std::ofstream(root / rel) << "x"; }

  fs::path root;
  OSFiles files;
};

TEST(WildMatch, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool want;
  } cases[] = {
      {"a?c", "abc", true},    {"a?c", "ac", false},      {"*", "", true},
      {"*.*", "abc", false},   {"*.*", "a.b", true},      {"a*b*c", "aXbYc", true},
      {"a*c", "abcb", false},  {"", "", true},            {"", "a", false},
      {"*a", "aaa", true},     {"?", "", false},          {"ab**", "ab", true},
      {"*x*", "abxcd", true},  {"a*", "b", false},        {"*.txt", "a.txt.bak", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildMatch(c.pattern, c.name), c.want) << c.pattern << " / " << c.name;
  }
}

TEST_F(TreeTest, MatchFilesSeparatesFilesFromDirectoriesAndIgnoresCase) {
  touch("a.txt");
  touch("B.TXT");
  touch("c.log");
  fs::create_directory(root / "sub.txt");
  std::string r = root.string();
  EXPECT_THAT(matchFiles(files, r + "/*.txt", false), ElementsAre(r + "/B.TXT", r + "/a.txt"));
  EXPECT_THAT(matchFiles(files, r + "/*.txt", true), ElementsAre(r + "/sub.txt"));
  EXPECT_THAT(matchFiles(files, r + "/nowhere/*", false), IsEmpty());
}

TEST_F(TreeTest, WalkDirsDepthFirstInNameOrderWithoutLinks) {
  fs::create_directories(root / "b" / "b1");
  fs::create_directories(root / "a" / "a2");
  fs::create_directories(root / "a" / "a1");
  touch("a/file.txt");
  fs::create_directory_symlink(root, root / "a" / "loop");

  auto got = walkDirs(files, root.string());
  std::vector<std::string> want = {root.string(),
                                   (root / "a").string(),
                                   (root / "a" / "a1").string(),
                                   (root / "a" / "a2").string(),
                                   (root / "b").string(),
                                   (root / "b" / "b1").string()};
  EXPECT_EQ(got, want);

  // A root that cannot be listed is still there, alone.
  EXPECT_EQ(walkDirs(files, (root / "missing").string()),
            std::vector<std::string>{(root / "missing").string()});
}

}  // namespace
}  // namespace harbex
