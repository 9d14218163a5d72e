/*
 * Checks where editSettingsFile places the settings file under different environments, and what
 * EDIT reports when it cannot edit.
 */
#include "Qorsh/edit.h"

#include <gtest/gtest.h>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using testkit::TestShell;

TEST(EditTest, TheSettingsFileFollowsTheProfileOrHome) {
  struct Case {
    std::vector<std::string> env;
    std::string want;  // "<root>" stands for the shell's directory
  };
  const Case cases[] = {
      {{"USERPROFILE=C:\\u\\ann", "HOME=/h"}, "/u/ann/.config/velmo/velmo.ini"},
      {{"USERPROFILE=ann"}, "<root>/ann/.config/velmo/velmo.ini"},
      {{"HOME=/h"}, "/h/.config/velmo/velmo.ini"},
      {{"USERPROFILE=", "HOME=/h"}, "/h/.config/velmo/velmo.ini"},
      {{"XDG_CONFIG_HOME=/x", "HOME=/h"}, "/x/velmo/velmo.ini"},
      {{"USERPROFILE=Q:\\ann"}, ""},  // no such drive
      {{"HOME=h"}, ""},               // not a path of the host's
      {{}, ""},
  };
  for (const Case& c : cases) {
    TestShell t({.env = c.env});
    std::string want = c.want;
    // The root is known only once the TestShell exists, so the table holds a six-character mark
    // that is swapped for it here.
    if (want.starts_with("<root>")) want.replace(0, 6, t.root);
    EXPECT_EQ(editSettingsFile(t.sh), want) << testing::PrintToString(c.env);
  }
}

TEST(EditTest, ErrorsGoToStreamTwoAndSetTheErrorLevel) {
  TestShell t;
  t.line("edit notes.txt");
  EXPECT_EQ(t.err->text(), "EDIT: no terminal to edit on here\r\n");
  EXPECT_EQ(t.sh.errorlevel, 1);
  t.line("edit a b");
  // Only the second message is expected, so text() has to hand over just what was written since
  // the last check.
  EXPECT_EQ(t.err->text(), "EDIT: Velmo edits one file: a and b given\r\n");
}

}  // namespace
}  // namespace qorsh
