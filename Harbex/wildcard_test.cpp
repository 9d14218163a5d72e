/*
 * Checks wildMatch with a table of pattern and name pairs, and matchFiles and walkDirs against a
 * FakeFiles tree that each test builds for itself.
 */
#include "Harbex/wildcard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Harbex/fakefiles.h"

namespace harbex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "*.*" needs a real dot, so "abc" fails. "*." accepts the empty name while "." does not, because
// the final dot is dropped only from a longer pattern.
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
      {"*.", "readme", true},  {"*.", "a.txt", false},    {"*.", ".profile", false},
      {"*.", "", true},        {"read?e.", "readme", true}, {"readme.", "readme", true},
      {"r*.", "readme.", true}, {"r*.", "rx.y", false},   {".", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildMatch(c.pattern, c.name), c.want) << c.pattern << " / " << c.name;
  }
}

TEST(MatchFiles, SeparatesFilesFromDirectoriesAndIgnoresCase) {
  FakeFiles files;
  files.addFile("/t/a.txt", "");
  files.addFile("/t/B.TXT", "");
  files.addFile("/t/c.log", "");
  files.addDir("/t/sub.txt");
  // "B" (0x42) sorts before "a" (0x61) in byte order, although matching ignored case. The
  // directory sub.txt fits the pattern too and must show up only in the next call.
  EXPECT_THAT(matchFiles(files, "/t/*.txt", false), ElementsAre("/t/B.TXT", "/t/a.txt"));
  EXPECT_THAT(matchFiles(files, "/t/*.txt", true), ElementsAre("/t/sub.txt"));
  EXPECT_THAT(matchFiles(files, "/t/nowhere/*", false), IsEmpty());
  // The files are still in the tree, so the empty result comes from the failed listing alone.
  files.unreadable("/t");
  EXPECT_THAT(matchFiles(files, "/t/*", false), IsEmpty());
}

TEST(WalkDirs, DepthFirstInNameOrderWithoutLinks) {
  FakeFiles files;
  // Added out of name order, so the expected result cannot be mere insertion order.
  files.addDir("/t/b/b1");
  files.addDir("/t/a/a2");
  files.addDir("/t/a/a1");
  files.addFile("/t/a/file.txt", "x");
  // Following this link would lead through /t/a/loop/a/loop and so on without end.
  files.addSymlink("/t/a/loop", "/t");
  EXPECT_EQ(walkDirs(files, "/t"),
            (std::vector<std::string>{"/t", "/t/a", "/t/a/a1", "/t/a/a2", "/t/b", "/t/b/b1"}));

  // A directory that cannot be listed is still there, without what it holds;
  // so is a root that does not exist.
  files.unreadable("/t/a");
  EXPECT_EQ(walkDirs(files, "/t"), (std::vector<std::string>{"/t", "/t/a", "/t/b", "/t/b/b1"}));
  // The root is never opened here, so this path comes from the fallback in walkDirs, not from a
  // visit.
  EXPECT_EQ(walkDirs(files, "/t/missing"), std::vector<std::string>{"/t/missing"});
}

}  // namespace
}  // namespace harbex
