// The drives a POSIX host starts with: C: is the root, and QORSH_DRIVES adds
// more (Windows has drives of its own).
#include <gtest/gtest.h>

#include "Qorsh/drives.h"

namespace qorsh {
namespace {

TEST(DriveSpec, DefaultDrivesReadTheEnvironment) {
  std::vector<std::string> problems;
  Drives d = defaultDrives({"QORSH=x", "QORSH_DRIVES=h=/home/ann;bad", "QORSH_DRIVES=e=/x"},
                           &problems);
  EXPECT_EQ(d.map(), (std::map<char, std::string>{{'C', "/"}, {'H', "/home/ann"}}));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("bad"), std::string::npos);
}

}  // namespace
}  // namespace qorsh
