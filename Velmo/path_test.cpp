/*
 * Runs a table of paths through clean, dir, base and isAbs under both rule sets, then checks join
 * and lastPart on single examples. A failed table check prints its path.
 */
#include "Velmo/path.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(PathTest, SlashAndShellRules) {
  struct Case {
    bool slash;
    const char* p;
    const char* clean;
    const char* dir;
    const char* base;
    bool abs;
  };
  const Case cases[] = {
      {true, "/a/./b/../c/", "/a/c", "/a/b/..", "c", true},
      {true, "a//b", "a/b", "a", "b", false},
      {true, "/", "/", "/", "/", true},
      {true, "", ".", ".", ".", false},
      {true, "../x", "../x", "..", "x", false},
      {true, "/..", "/", "/", "..", true},
      {false, "C:\\docs\\a.txt", "C:\\docs\\a.txt", "C:\\docs", "a.txt", true},
      {false, "C:\\a", "C:\\a", "C:\\", "a", true},
      {false, "C:/x/../y", "C:\\y", "C:\\x\\..", "y", true},
      {false, "d:rel", "d:rel", "d:.", "rel", true},
      {false, "\\top\\", "\\top", "\\", "top", true},
      {false, "a\\b", "a\\b", "a", "b", false},
  };
  for (const Case& c : cases) {
    PathRules r{c.slash};
    EXPECT_EQ(r.clean(c.p), c.clean) << c.p;
    // dir returns a cleaned path, so the raw prefix in the table is cleaned before comparing:
    // "/a/b/.." stands for "/a".
    EXPECT_EQ(r.dir(c.p), PathRules{c.slash}.clean(c.dir)) << c.p;
    EXPECT_EQ(r.base(c.p), c.base) << c.p;
    EXPECT_EQ(r.isAbs(c.p), c.abs) << c.p;
  }
  // The joined path comes back cleaned: ".." cancels "a".
  EXPECT_EQ(PathRules{false}.join("C:\\a", "..\\b"), "C:\\b");
  EXPECT_EQ(PathRules{true}.join("/a", "b/c"), "/a/b/c");
  EXPECT_EQ(lastPart("C:\\dir/x:name.txt"), "name.txt");
}

}  // namespace
}  // namespace velmo
