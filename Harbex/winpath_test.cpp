#include "Harbex/winpath.h"

#include <gtest/gtest.h>

namespace {

using harbex::windowsCommandLine;

TEST(WindowsCommandLine, QuotesWhatTheParserWouldSplit) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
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

TEST(IsHostRoot, CleansBeforeDeciding) {
  for (const char* root : {"/", "//", "/c/..", "/./", "/c/../../", "///"}) {
    EXPECT_TRUE(harbex::isHostRoot(root)) << root;
  }
  for (const char* other : {"/c", "/c/x/..", "", "c", "//srv/share"}) {
    EXPECT_FALSE(harbex::isHostRoot(other)) << other;
  }
}

}  // namespace
