/*
 * Runs whole FOR command lines through a test shell and compares what they write with the expected
 * text. SetUp lays down the same small tree of files before a test, and run folds the output into
 * one string with "|" for each line end. The cases of one table share a single shell, so state a
 * line leaves behind is there for the next one.
 */
#include "Qorsh/for.h"

#include <gtest/gtest.h>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

class ForTest : public ::testing::Test, public testkit::TestShell {
 protected:
  void SetUp() override {
    // c.log must stay out of *.txt, and the files below sub and other are reached by name or by a
    // recursive walk.
    for (auto p : {"a.txt", "b.txt", "c.log", "sub/s.txt", "sub/deep/d.txt", "other/o.txt"})
      file(p, "x");
    // One line for each rule: a first line to skip, a custom eol, the default eol ';', an empty
    // line that makes no pass, and a line of three tokens.
    file("data.txt", "skip me\r\n#comment\r\n;semi\r\n\r\none two three\r\n");
    file("my file.txt", "spaced\n");
  }

  // Runs a line and gives what it wrote, CR LF turned into "|".
  std::string run(const std::string& text) {
    std::string s = line(text), r;
    for (size_t i = 0; i < s.size(); ++i) {
      // At the last character compare sees one character, so it cannot match. A lone CR or LF
      // stays in the result and fails the comparison.
      if (s.compare(i, 2, "\r\n") == 0) {
        r += '|';
        ++i;
      } else {
        r += s[i];
      }
    }
    return r;
  }

  std::string shellDir() { return sh.cwd; }
};

// The two ranges at the edge of 64 bits must end without stepping past their limit: adding 1 to
// 9223372036854775807 would overflow. A step of 0 and a range with a single number make no pass.
TEST_F(ForTest, ListsAndRanges) {
  const struct {
    const char* line;
    const char* want;
  } cases[] = {
      {"for %i in (a \"b c\" d) do echo %i", "a|\"b c\"|d|"},
      {"for %i in (\"b c\") do echo %~i", "b c|"},
      {"for %i in (*.txt) do echo %i", "a.txt|b.txt|data.txt|my file.txt|"},
      {"for %i in (sub\\*.txt) do echo %i", "sub\\s.txt|"},
      {"for /d %i in (*) do echo %i", "other|sub|"},
      {"for %i in (*.none) do echo %i", ""},
      {"for /r %i in (x) do echo %i", ""},
      {"for /l %i in (1,2,7) do echo %i", "1|3|5|7|"},
      {"for /l %i in (5,-2,0) do echo %i", "5|3|1|"},
      {"for /l %i in (1,0,3) do echo %i", ""},
      {"for /l %i in (1 1 3) do echo %i", "1|2|3|"},
      {"for /l %i in (3) do echo %i", ""},
      {"for /l %i in (9223372036854775806,1,9223372036854775807) do echo %i",
       "9223372036854775806|9223372036854775807|"},
      {"for /l %i in (-9223372036854775803,-5,-9223372036854775807) do echo %i",
       "-9223372036854775803|"},
      {"for %i in (1 2) do for %j in (a b) do echo %i%j", "1a|1b|2a|2b|"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.want) << c.line;
}

// The order is part of the expectation: a directory's own files come first, then its
// subdirectories by name.
TEST_F(ForTest, Recursive) {
  std::string d = shellDir();
  EXPECT_EQ(run("for /r %i in (*.txt) do echo %i"),
            d + "\\a.txt|" + d + "\\b.txt|" + d + "\\data.txt|" + d + "\\my file.txt|" + d +
                "\\other\\o.txt|" + d + "\\sub\\s.txt|" + d + "\\sub\\deep\\d.txt|");
  EXPECT_EQ(run("for /r sub %i in (*.txt) do echo %~nxi"), "s.txt|d.txt|");
}

// Quotes change meaning with usebackq: "my file.txt" is a string without it, giving "my", and a
// file name with it, giving "spaced". Setting eol=# replaces the default, so ";semi" becomes an
// ordinary line.
TEST_F(ForTest, Lines) {
  const struct {
    const char* line;
    const char* want;
  } cases[] = {
      {"for /f \"tokens=2,3* delims=,\" %a in (\"x,y,z,w,v\") do echo %a %b %c", "y z w,v|"},
      {"for /f \"tokens=*\" %a in (\"  lead\") do echo [%a]", "[lead]|"},
      {"for /f \"tokens=* delims=\" %a in (\"  lead\") do echo [%a]", "[  lead]|"},
      {"for /f \"skip=1 eol=#\" %a in (data.txt) do echo %a", ";semi|one|"},
      {"for /f %a in (data.txt) do echo %a", "skip|#comment|one|"},
      {"for /f \"usebackq\" %a in (\"my file.txt\") do echo %a", "spaced|"},
      {"for /f %a in (\"my file.txt\") do echo %a", "my|"},
      {"for /f \"usebackq\" %a in ('a b') do echo %a", "a|"},
      {"for /f \"tokens=1,2\" %a in (\"%b x\") do echo %a/%b", "%b/x|"},
      {"for /f \"tokens=1-2000000000\" %a in (\"p q\") do echo %a%b", "pq|"},
      {"for /f %a in ('type data.txt') do echo [%a]", "[skip]|[#comment]|[one]|"},
      {"for /f \"usebackq tokens=2\" %a in (`echo one two`) do echo [%a]", "[two]|"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.want) << c.line;
}

TEST_F(ForTest, MissingFileEndsTheLoop) {
  sh.errorlevel = 0;
  // No line of data.txt is expected although it exists and comes first: one missing name stops the
  // loop before its first pass.
  EXPECT_EQ(run("for /f %a in (data.txt nothere.txt) do echo %a"), "");
  EXPECT_EQ(err->text(), "The system cannot find the file nothere.txt.\r\n");
  EXPECT_EQ(sh.errorlevel, 1);
}

TEST_F(ForTest, InterruptStopsARange) {
  // The interrupt is pending before the loop starts, so not even the first number is written. A
  // loop that ignored it would not finish in practice.
  sh.interrupt();
  EXPECT_EQ(run("for /l %i in (1,1,9223372036854775807) do echo %i"), "");
}

}  // namespace
}  // namespace qorsh
