/*
 * Builds a small tree on the real file system and checks the exact list walkDirs returns, order
 * included, then the answer for a missing root.
 */
#include "Qorsh/walkdirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

namespace fs = std::filesystem;

TEST(WalkDirsTest, DepthFirstInNameOrderWithoutLinks) {
  testkit::ScratchDir scratch;
  fs::path root = scratch.path();
  fs::create_directories(root / "b" / "b1");
  fs::create_directories(root / "a" / "a2");
  // The directories are made as b, a2, a1, so creation order cannot pass for name order.
  fs::create_directories(root / "a" / "a1");
  std::ofstream(root / "a" / "file.txt") << "x";
  // Following this link would repeat the whole tree below a/loop; want has no such entry.
  fs::create_directory_symlink(root, root / "a" / "loop");

  harbex::OSFiles files;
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
}  // namespace qorsh
