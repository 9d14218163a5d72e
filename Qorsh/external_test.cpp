#include "Qorsh/external.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ExternalTest : public ::testing::Test, public testkit::TestShell {
 protected:
  ExternalTest() : TestShell({.programs = true}) {}

  std::string touch(const std::string& rel, bool exec = false) {
    file(rel, "#!/bin/sh\n");
    std::string p = root + "/" + rel;
    ::chmod(p.c_str(), exec ? 0755 : 0644);
    return p;
  }
  std::string shellForm(const std::string& hostPath) { return drives.windowsPath(hostPath); }
};

TEST(SplitArgs, SeparatorsOutsideQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"a=b,c;d", {"a", "b", "c", "d"}},
      {"\"x y\" z", {"\"x y\"", "z"}},
      {" \t ,;= ", {}},
      {"\"a,b\"=c", {"\"a,b\"", "c"}},
      {"pre\"in side\"post next", {"pre\"in side\"post", "next"}},
      {"\"open to the end", {"\"open to the end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitArgs(c.text), c.want) << c.text;
}

TEST(UnquoteArgs, RemovesEveryQuote) {
  EXPECT_THAT(unquoteArgs({"\"x y\"", "a\"b\"c", "\"\""}), ElementsAre("x y", "abc", ""));
}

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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildMatch(c.pattern, c.name), c.want) << c.pattern << " / " << c.name;
  }
}

TEST_F(ExternalTest, MatchFilesSeparatesFilesFromDirectoriesAndIgnoresCase) {
  touch("a.txt");
  touch("B.TXT");
  touch("c.log");
  mkdir("sub.txt");
  EXPECT_THAT(matchFiles(sh, root + "/*.txt", false),
              ElementsAre(root + "/B.TXT", root + "/a.txt"));
  EXPECT_THAT(matchFiles(sh, root + "/*.txt", true), ElementsAre(root + "/sub.txt"));
  EXPECT_THAT(matchFiles(sh, root + "/nowhere/*", false), IsEmpty());
}

TEST_F(ExternalTest, FindProgramSearchOrder) {
  std::string bin1 = mkdir("bin1"), bin2 = mkdir("bin2");
  touch("bin1/tool", true);
  touch("bin2/tool", true);
  touch("bin2/other", true);
  touch("bin2/Script.BAT");
  mkdir("bin1/tools.exe");
  touch("bin2/tools.exe");
  touch("bin1/plain");
  sh.setVar("PATH", shellForm(bin1) + ";\"" + shellForm(bin2) + "\";");

  struct Case {
    std::string name;
    std::string want;  // host path, empty: not found
    bool batch;
  } cases[] = {
      {"tool", bin1 + "/tool", false},
      {"other", bin2 + "/other", false},
      {"script", bin2 + "/Script.BAT", true},
      {"SCRIPT.bat", bin2 + "/Script.BAT", true},
      {"tools", bin2 + "/tools.exe", false},
      {"plain", "", false},
      {".\\tool", "", false},
      {shellForm(bin2) + "\\tool", bin2 + "/tool", false},
      {"nosuch", "", false},
  };
  for (const auto& c : cases) {
    auto got = findProgram(sh, c.name);
    EXPECT_EQ(got.hostPath, c.want) << c.name;
    if (!c.want.empty()) {
      EXPECT_EQ(got.path, shellForm(c.want)) << c.name;
      EXPECT_EQ(got.isBatch, c.batch) << c.name;
    }
  }

  // The current directory comes first.
  touch("tool", true);
  EXPECT_EQ(findProgram(sh, "tool").hostPath, root + "/tool");
  EXPECT_EQ(findProgram(sh, ".\\tool").hostPath, root + "/tool");
}

TEST_F(ExternalTest, ProgramAddedToAListedDirectoryIsFoundAtOnce) {
  std::string bin = mkdir("bin");
  sh.setVar("PATH", shellForm(bin));
  auto past = std::chrono::system_clock::now() - std::chrono::hours(1);
  ASSERT_TRUE(files->chtimes(bin, past, past));
  EXPECT_FALSE(findProgram(sh, "Newprog").found());
  touch("bin/newprog.EXE");
  EXPECT_EQ(findProgram(sh, "NEWPROG").hostPath, bin + "/newprog.EXE");
}

TEST_F(ExternalTest, FindIgnoringCase) {
  touch("Readme.TXT");
  mkdir("Docs");
  EXPECT_EQ(findIgnoringCase(sh, root + "/readme.txt"), root + "/Readme.TXT");
  EXPECT_EQ(findIgnoringCase(sh, root + "/Readme.TXT"), root + "/Readme.TXT");
  EXPECT_EQ(findIgnoringCase(sh, root + "/docs"), std::nullopt);
  EXPECT_EQ(findIgnoringCase(sh, root + "/Docs"), std::nullopt);
  EXPECT_EQ(findIgnoringCase(sh, root + "/none/x"), std::nullopt);
}

TEST_F(ExternalTest, ProgramArgs) {
  touch("b.txt");
  touch("a.txt");
  mkdir("sub");
  touch("sub/x.c");
  std::string cRoot = shellForm(root);
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {" CC=gcc a,b;c", {"CC=gcc", "a,b;c"}},
      {"if=a of=b", {"if=a", "of=b"}},
      {"/p:Name=x", {"/p:Name=x"}},
      {"\"x y\" z \"\"", {"x y", "z", ""}},
      {"*.txt", {"a.txt", "b.txt"}},
      {"\"*.txt\"", {"*.txt"}},
      {"*.none", {"*.none"}},
      {"/?", {"/?"}},
      {"sub/*", {"sub/x.c"}},
      // Host form for what the program will open: matches and existing names.
      {"sub\\*.c", {"sub/x.c"}},
      {"sub\\x.c sub\\", {"sub/x.c", "sub/"}},
      {"sub\\none.c a\\b", {"sub\\none.c", "a\\b"}},
      {"\"sub\\x.c\"", {"sub\\x.c"}},
      {cRoot + "\\*.txt", {root + "/a.txt", root + "/b.txt"}},
      {"C:\\tmp\\x.txt", {"/tmp/x.txt"}},
      {"c:/tmp", {"/tmp"}},
      {"\"C:\\tmp\\my file\"", {"/tmp/my file"}},
      {"Q:\\unmapped", {"Q:\\unmapped"}},
  };
  for (const auto& c : cases) EXPECT_EQ(programArgs(sh, c.text), c.want) << c.text;
}

TEST_F(ExternalTest, ChildEnvironmentCarriesPathInHostForm) {
  sh.vars.clear();
  sh.setVar("Path", "C:\\usr\\bin;Q:\\nomap;C:\\bin");
  sh.setVar("zed", "1");
  sh.setVar("ABC", "x=y");
  EXPECT_THAT(childEnviron(sh), ElementsAre("ABC=x=y", "PATH=/usr/bin:/bin", "zed=1"));
}

}  // namespace
}  // namespace qorsh
