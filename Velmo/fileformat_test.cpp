/*
 * Takes sample byte strings through decodeFile and encodeFile and compares lines, format and bytes
 * with what is expected. Decoding yields a LineList and a Format, and encoding that pair again has
 * to give back the same bytes. Further tests build the Format by hand to reach what a round trip
 * cannot show, such as a fresh empty file or a character the code page lacks. The UTF-8 prefix
 * check is tested on its own.
 */
#include "Velmo/fileformat.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

std::vector<std::u32string> linesOf(const LineList& l) {
  std::vector<std::u32string> out;
  l.forEach(0, l.size(), [&](const LineView& v) { out.push_back(v.str()); });
  return out;
}

// The expected Format lists encoding, bom, crlf, finalNL and fresh, in that order. crlf is
// expected only where each line end is CR LF; in "a\r\nb\n" the CR stays in the first line, as
// otherwise encoding could not restore it.
TEST(FileFormatTest, DecodeAndEncodeBackByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::u32string> lines;
    Format fmt;
  };
  const Encoding U = Encoding::Utf8, C = Encoding::Cp437;
  const Case cases[] = {
      {"A and LF", "A\n", {U"A"}, {U, false, false, true, false}},
      {"no final line end", "a\nb", {U"a", U"b"}, {U, false, false, false, false}},
      {"CR LF", "a\r\nb\r\n", {U"a", U"b"}, {U, false, true, true, false}},
      {"mixed line ends keep their CR", "a\r\nb\n", {U"a\r", U"b"}, {U, false, false, true, false}},
      {"a lone CR stays", "a\rb", {U"a\rb"}, {U, false, false, false, false}},
      {"byte-order mark", "\xEF\xBB\xBFh\xC3\xA9\n", {U"h\xE9"}, {U, true, false, true, false}},
      {"just a byte-order mark", "\xEF\xBB\xBF", {U""}, {U, true, false, false, false}},
      {"code page 437", "caf\x82\r\n\x01\xB0\r\n", {U"caf\xE9", U"\x01\x2591"},
       {C, false, true, true, false}},
      {"a BOM before bytes that are not UTF-8 is text", "\xEF\xBB\xBF\xFF", {U"\x2229\x2557\x2510\xA0"},
       {C, false, false, false, false}},
      {"surrogates are not UTF-8", "\xED\xA0\x80", {U"\x3C6\xE1\xC7"}, {C, false, false, false, false}},
      {"empty", "", {U""}, {U, false, false, false, false}},
      {"blank lines", "\n\n", {U"", U""}, {U, false, false, true, false}},
      {"a long ASCII line stays in the block", std::string(10000, 'q') + "\tz\n",
       {std::u32string(10000, U'q') + U"\tz"}, {U, false, false, true, false}},
  };
  for (const Case& c : cases) {
    Decoded d = decodeFile(c.bytes);
    EXPECT_EQ(linesOf(d.lines), c.lines) << c.what;
    EXPECT_EQ(d.fmt, c.fmt) << c.what;
    EXPECT_EQ(encodeFile(d.lines, d.fmt), c.bytes) << c.what;
  }
}

TEST(FileFormatTest, EncodeNewFilesAndCharactersCodePage437Lacks) {
  LineList empty = LineList::fromUtf8("");
  EXPECT_EQ(encodeFile(empty, newFileFormat(true)), "") << "an empty new file has no bytes";
  Format loaded{Encoding::Utf8, false, false, true, false};
  // The lines and finalNL are the same as for the new file above, yet the result is one line end,
  // because fresh is false here.
  EXPECT_EQ(encodeFile(empty, loaded), "\n") << "an emptied file keeps its line end";
  EXPECT_EQ(encodeFile(LineList::fromUtf8("a\nb"), newFileFormat(true)), "a\r\nb\r\n");

  Format cp{Encoding::Cp437, false, false, false, false};
  LineList euro = LineList::fromUtf8("ok \xC3\xA9\nprice \xE2\x82\xAC");
  // Line indexes count from 0, so the euro sign on the second line gives 1. The e acute before it
  // is no obstacle, as it has the byte 0x82.
  EXPECT_EQ(firstUnencodable(euro, cp), std::optional<size_t>(1));
  EXPECT_EQ(encodeFile(euro, cp), "ok \x82\nprice ?");
  EXPECT_EQ(firstUnencodable(euro, loaded), std::nullopt);
  // The control-code glyphs are no bytes of their own.
  EXPECT_EQ(firstUnencodable(LineList::fromUtf8("\xE2\x98\xBA"), cp), std::optional<size_t>(0));
  // A code page 437 file never gets a byte-order mark.
  cp.bom = true;
  EXPECT_EQ(encodeFile(LineList::fromUtf8("x"), cp), "x");
}

TEST(FileFormatTest, EncodeStreamsThroughAWriter) {
  std::string big;
  for (int i = 0; i < 50000; ++i) big += "line " + std::to_string(i) + "\n";
  Decoded d = decodeFile(big);
  harbex::StringWriter w;
  ASSERT_TRUE(encodeFile(d.lines, d.fmt, w));
  EXPECT_EQ(w.text(), big);
}

TEST(FileFormatTest, ValidUtf8) {
  struct Case {
    std::string s;
    size_t prefix;
  };
  // The prefix ends at a whole character: "x" followed by two of the three bytes of a character
  // gives 1, and "ab" before an overlong form gives 2.
  const Case cases[] = {
      {"plain", 5},         {"\xC3\xA9", 2},           {"\xC0\xAF", 0},  {"ab\xE0\x80\xAF", 2},
      {"\xF4\x90\x80\x80", 0}, {"\xF0\x9F\x98\x80z", 5}, {"x\xE2\x82", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(validUtf8Prefix(c.s), c.prefix) << c.s;
}

}  // namespace
}  // namespace velmo
