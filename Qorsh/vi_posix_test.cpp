// Where VI keeps its recovery copies on a POSIX host: under the XDG state
// directory or the home directory (Windows has a place of its own).
#include <gtest/gtest.h>

#include "Qorsh/shell_testing.h"
#include "Qorsh/userdirs.h"
#include "Qorsh/vi.h"
#include "Velmo/editfiles.h"

namespace qorsh {
namespace {

using testkit::TestShell;

TEST(ViRecoveryDir, TheUsersStateDirectory) {
  struct Case {
    std::vector<std::string> env;
    std::string dir;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{"XDG_STATE_HOME=/s/", "HOME=/h"}, "/s/qorsh/recovery"},
           {{"XDG_STATE_HOME=relative", "HOME=/h"}, "/h/.local/state/qorsh/recovery"},
           {{"HOME=/h"}, "/h/.local/state/qorsh/recovery"},
           // Without a home there is nowhere private: no copies, never "/".
           {{}, ""},
       }) {
    TestShell t({.env = c.env});
    EXPECT_EQ(viRecoveryDir(t.sh), c.dir) << testing::PrintToString(c.env);
  }
}

// EDIT's copies, VI's copies and the history share one state directory, by
// one rule: a relative XDG_STATE_HOME names no place, and a profile alone
// (no state directory) gives no copies rather than a place of EDIT's own.
TEST(ViRecoveryDir, EditKeepsItsCopiesInTheSameStateDirectory) {
  struct Case {
    std::vector<std::string> env;
    std::string state;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{"XDG_STATE_HOME=/s", "HOME=/h"}, "/s"},
           {{"XDG_STATE_HOME=relative", "HOME=/h"}, "/h/.local/state"},
           {{"USERPROFILE=C:\\u\\ann"}, ""},
       }) {
    TestShell t({.env = c.env});
    EXPECT_EQ(userStateDir(t.sh), c.state);
    EXPECT_EQ(velmo::editRecoveryDir(userStateDir(t.sh)), c.state.empty() ? "" : c.state + "/velmo");
    EXPECT_EQ(viRecoveryDir(t.sh), c.state.empty() ? "" : c.state + "/qorsh/recovery");
    EXPECT_EQ(qorshStateDir(t.sh), c.state.empty() ? "" : c.state + "/qorsh");
  }
}

}  // namespace
}  // namespace qorsh
