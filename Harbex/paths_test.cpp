/*
 * Checks dirName and baseName over one table of paths, with root, empty, trailing and doubled
 * slashes among them, and joinPath for directories with and without a final slash, the empty one
 * included.
 */
#include "Harbex/paths.h"

#include <gtest/gtest.h>

namespace harbex {
namespace {

TEST(Paths, Pieces) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
  } cases[] = {
      {"/a/b", "/a", "b"}, {"/a/b/", "/a", "b"}, {"/a", "/", "a"},  {"/", "/", "/"},
      {"a", ".", "a"},     {"", ".", "."},       {"a//b", "a", "b"}, {"//", "/", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dirName(c.path), c.dir) << c.path;
    EXPECT_EQ(baseName(c.path), c.base) << c.path;
  }
  EXPECT_EQ(joinPath("/a", "b"), "/a/b");
  EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(joinPath("/", "b"), "/b");
  EXPECT_EQ(joinPath("", "b"), "/b");
}

}  // namespace
}  // namespace harbex
