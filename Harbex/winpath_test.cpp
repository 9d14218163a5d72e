/*
 * Compares the path, command line, environment and root functions with fixed expected results.
 * They work on text alone, so the tests need no Windows system.
 */
#include "Harbex/winpath.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using harbex::windowsCommandLine;
using harbex::windowsHostPath;
using harbex::windowsShellPath;

TEST(WindowsConversions, HostAndShellPaths) {
  // "/cd" guards the drive rule: a letter counts as a drive only when the path ends or a slash
  // follows.
  const std::pair<const char*, const char*> toNative[] = {
      {"/", "/"},          {"/c", "C:\\"},         {"/c/Users/x", "C:\\Users\\x"},
      {"/cd", "\\cd"},     {"//srv/share/a", "\\\\srv\\share\\a"}, {"rel/x", "rel\\x"},
  };
  for (const auto& [in, want] : toNative) EXPECT_EQ(windowsHostPath(in), want) << in;

  // Not a strict inverse of the table above: "C:" and "C:\" both give "/c", a final slash after a
  // directory is lost, and the drive letter comes out in lower case whichever way it was written.
  const std::pair<const char*, const char*> toHost[] = {
      {"C:\\", "/c"},      {"C:\\Users\\", "/c/Users"}, {"c:\\Users\\x", "/c/Users/x"},
      {"C:", "/c"},        {"\\", "/"},                 {"\\\\srv\\share", "//srv/share"},
      {"rel\\x", "rel/x"},
  };
  for (const auto& [in, want] : toHost) EXPECT_EQ(windowsShellPath(in), want) << in;
}

TEST(WindowsCommandLine, QuotesWhatTheParserWouldSplit) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // The expected strings are escaped twice, once for C++ and once for the command line. The
  // argument a\"b has one backslash before its quote and so needs three in the result, while the
  // two in a\\b c stand before a letter and stay two.
  const Case cases[] = {
      {{"prog", "a", "b"}, "prog a b"},
      {{"prog", ""}, "prog \"\""},
      {{"C:\\Program Files\\x.exe", "two words"}, "\"C:\\Program Files\\x.exe\" \"two words\""},
      {{"p", "tab\there"}, "p \"tab\there\""},
      {{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},
      // Backslashes count only before a quote (or the closing one).
      {{"p", "C:\\dir\\"}, "p C:\\dir\\"},
      {{"p", "C:\\my dir\\"}, "p \"C:\\my dir\\\\\""},
      {{"p", "a\\\"b"}, "p \"a\\\\\\\"b\""},
      {{"p", "a\\\\b c"}, "p \"a\\\\b c\""},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsCommandLine(c.args), c.want) << c.want;
}

// The system keeps an environment block sorted by name without regard to
// case, compared as upper case: the drives' "=C:" entries come first, a
// name before the longer names it begins, "_" after the letters.
TEST(SortEnvironmentBlock, ByNameIgnoringCase) {
  // "=" (0x3D) is below "A" (0x41), which brings the drive entries to the front. "Path" and
  // "PATHEXT" agree over four letters once case is ignored, so the shorter name goes first.
  std::vector<std::string> env = {"windir=C:\\Windows", "Path=C:\\bin", "A_B=2", "a=1",
                                   "=D:=D:\\x", "=C:=C:\\y", "PATHEXT=.EXE", "_x=3", "ComSpec=c"};
  harbex::sortEnvironmentBlock(env);
  const std::vector<std::string> want = {"=C:=C:\\y",   "=D:=D:\\x",     "a=1",
                                         "A_B=2",       "ComSpec=c",     "Path=C:\\bin",
                                         "PATHEXT=.EXE", "windir=C:\\Windows", "_x=3"};
  EXPECT_EQ(env, want);
}

TEST(IsHostRoot, CleansBeforeDeciding) {
  // "/c/../../" climbs once more than it descended and must stop at the root instead of going
  // below it.
  for (const char* root : {"/", "//", "/c/..", "/./", "/c/../../", "///"}) {
    EXPECT_TRUE(harbex::isHostRoot(root)) << root;
  }
  // "/c/x/.." still leaves "c", the empty text and "c" do not begin with a slash, and
  // "//srv/share" leaves two names.
  for (const char* other : {"/c", "/c/x/..", "", "c", "//srv/share"}) {
    EXPECT_FALSE(harbex::isHostRoot(other)) << other;
  }
}

}  // namespace
