// FOR over the real disk, where what the system's own links do is the point.
#include <gtest/gtest.h>

#include <filesystem>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

TEST(ForDiskTest, RecursiveWalkSkipsLinkLoops) {
  testkit::TestShell t({.realDisk = true});
  for (auto p : {"sub/s.txt", "sub/deep/d.txt"}) t.file(p, "x");
  std::filesystem::create_directory_symlink(t.root, t.root + "/sub/loop");
  EXPECT_EQ(t.line("for /r sub %i in (*.txt) do echo %~nxi"), "s.txt\r\nd.txt\r\n");
}

}  // namespace
}  // namespace qorsh
