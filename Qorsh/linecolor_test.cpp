/*
 * Checks the colouring of typed lines by turning paints into strings of letters and comparing them
 * with a table. Fixed callbacks take the place of a shell, so the results depend on neither PATH
 * nor real variables. Two further tests hold the style table to its allowed SGR numbers and check
 * that parsing with tokens agrees with plain parsing.
 */
#include "Qorsh/linecolor.h"

#include <gtest/gtest.h>

#include <string>

#include "Qorsh/parse.h"

namespace qorsh {
namespace {

// One letter per byte: what paintLine made of it.
std::string letters(const std::vector<Paint>& paints) {
  // Indexed by the value of Paint, so the letters must keep the order of the enumerators: Builtin
  // is 1 and gives B, Error is 15 and gives E.
  static const char kLetters[] = ".BPTMKQVURtO(CLE";
  std::string out;
  for (Paint p : paints) out += kLetters[static_cast<int>(p)];
  return out;
}

PaintSources sources(bool delayed = false) {
  PaintSources src;
  // Words arrive as written, so the quoted program is matched with its quotes. Any word not listed
  // here is Missing, like nosuch in the table.
  src.command = [](std::string_view w) {
    if (w == "echo" || w == "rem" || w == "dir") return Paint::Builtin;
    if (w == "prog" || w == "\"my prog\"") return Paint::Program;
    if (w == "b.bat") return Paint::Batch;
    return Paint::Missing;
  };
  src.defined = [](std::string_view name) { return name == "SET"; };
  src.delayed = delayed;
  return src;
}

TEST(PaintLineTest, Table) {
  struct Case {
    const char* line;
    const char* paints;
  };
  // Each row pairs a line with one letter per byte. In "echo a>f 2>>g" the handle's digit belongs
  // to the redirection, hence RRR for bytes 9 to 11 and t for the target at 12.
  const Case cases[] = {
      {"", ""},
      {"echo hi", "BBBB..."},
      {"nosuch a", "MMMMMM.."},
      {"  prog", "..PPPP"},
      {"@b.bat", ".TTTTT"},
      {"\"my prog\" x", "PPPPPPPPP.."},
      {"echo \"a b\"", "BBBB.QQQQQ"},
      {"echo a>f 2>>g", "BBBB..Rt.RRRt"},
      {"echo a > \"f g\"", "BBBB...R.ttttt"},
      {"2>nul prog", "RRttt.PPPP"},
      {"echo.hi", "BBBB..."},
      {"echo a&prog&&b.bat||x|dir", "BBBB..OPPPPOOTTTTTOOMOBBB"},
      {"(echo a) & (dir)", "(BBBB..(.O.(BBB("},
      {"if 1==1 echo x", "KK.1KK1.BBBB.."},
      {"if not defined x echo", "KK.KKK.KKKKKKK...BBBB"},
      {"if /i a equ b (dir) else echo", "KK.KK...KKK...(BBB(.KKKK.BBBB"},
      {"for %a in (x) do echo", "KKK....KK.(.(.KK.BBBB"},
      {"rem a & b", "BBBCCCCCC"},
      {":label x", "LLLLLL.."},
      {"echo %SET% %NO% %%", "BBBB.VVVVV.UUUU..."},
      {"echo %SET:a=b% %1 %~dp0", "BBBB.VVVVVVVVV........."},
      {"echo !SET! !NO!", "BBBB..........."},
      // What the parser rejects is marked where it stopped; the rest keeps
      // its colours.
      {"echo a >", "BBBB...E"},
      {"if 1 what 2 echo", "KK...E.........."},
      {"echo a < <b", "BBBB...R.Et"},
      // An open block is no error: it goes on over the next line.
      {"(echo a", "(BBBB.."},
  };
  for (const Case& c : cases) {
    std::string want = c.paints;
    // Digits stand for plain bytes where the table reads better with them.
    for (char& ch : want) {
      if (ch >= '0' && ch <= '9') ch = '.';
    }
    EXPECT_EQ(letters(paintLine(c.line, sources())), want) << c.line;
  }
  // The table has this same line with delayed off, where the two references stay plain.
  EXPECT_EQ(letters(paintLine("echo !SET! !NO!", sources(true))), "BBBB.VVVVV.UUUU");
}

TEST(PaintLineTest, StylesAreBasicColoursBoldAndUnderline) {
  // Relies on None being the first enumerator and Error the last; one added after Error would go
  // unchecked.
  for (int i = 0; i <= static_cast<int>(Paint::Error); ++i) {
    std::string_view style = paintStyle(static_cast<Paint>(i));
    EXPECT_EQ(style.empty(), i == 0) << i;
    for (size_t at = 0; at < style.size();) {
      size_t end = style.find(';', at);
      int n = std::stoi(std::string(style.substr(at, end - at)));
      EXPECT_TRUE(n == 1 || n == 4 || (n >= 30 && n <= 37) || (n >= 90 && n <= 97) ||
                  (n >= 40 && n <= 47))
          << i << ": " << style;
      // Steps past the semicolon, or to the end after the last number: "1;37;41" is read at 0, 2
      // and 5, then at becomes 7 and the loop stops.
      at = end == std::string_view::npos ? style.size() : end + 1;
    }
  }
}

TEST(ParseTokensTest, ParsesAsParseLineDoes) {
  for (const char* line : {"echo a & (dir) | b", "if a==b (x) else y", "for %a in (1) do x",
                           "echo >", "(a", "if 1 x 2 y"}) {
    std::vector<Token> tokens;
    ParseResult withTokens = parseTokens(line, tokens);
    ParseResult plain = parseLine(line);
    EXPECT_EQ(withTokens.error, plain.error) << line;
    // Compares only whether each parse gave a tree, not the trees themselves.
    EXPECT_EQ(withTokens.node == nullptr, plain.node == nullptr) << line;
  }
}

}  // namespace
}  // namespace qorsh
