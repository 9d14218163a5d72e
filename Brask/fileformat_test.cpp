/*
 * Checks that decoding and encoding files are inverse operations, apart from the line end added to
 * an unfinished last line. Tables cover line-end formats and invalid bytes, and further tests feed
 * the decoder in pieces, change the format late in a long file and make the writer fail. The last
 * test covers the plain UTF-8 conversions, which treat invalid bytes differently from the file
 * decoder.
 */
#include "Brask/fileformat.h"

#include <gtest/gtest.h>

#include "Brask/utf8.h"

namespace brask {
namespace {

std::vector<std::u32string> textOf(const LineTree& t) {
  std::vector<std::u32string> out;
  t.forEach(0, t.size(), [&](const Line& l, LineId) {
    out.push_back(l.text());
    return true;
  });
  return out;
}

// An empty file holds one empty line and is therefore written as "\n". In "a\r\nb\r" the last CR
// belongs to the text, so the dos line end is written after it.
TEST(FileFormat, DecodesAndWritesBackByteForByte) {
  struct Case {
    std::string bytes;
    std::vector<std::u32string> lines;
    std::string notes;
    std::int64_t lineCount;
    std::string written;  // empty: the bytes themselves
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", {U""}, "", 0, "\n"},
           {"\n", {U""}, "", 1, ""},
           {"a\nb\n", {U"a", U"b"}, "", 2, ""},
           {"a\r\nb\r\n", {U"a", U"b"}, " [dos]", 2, ""},
           // Mixed ends are not dos: the first line keeps its CR.
           {"a\r\nb\n", {U"a\r", U"b"}, "", 2, ""},
           {"a\r\nb\r\nc\n", {U"a\r", U"b\r", U"c"}, "", 3, ""},
           {"a\nb", {U"a", U"b"}, " [noeol]", 2, "a\nb\n"},
           {"a\r\nb\r", {U"a", U"b\r"}, " [noeol][dos]", 2, "a\r\nb\r\r\n"},
           {std::string("x\0y\n", 4), {std::u32string(U"x\0y", 3)}, " [NUL bytes: not text?]", 1, ""},
           {"ok\n\xc3\xa9\nbad \xff\n", {U"ok", U"\u00e9", U"bad \U0010FFFF"},
            " [ILLEGAL BYTE in line 3]", 3, ""},
           // A valid character in the raw-byte range stays four raw bytes.
           {"\xf4\x8f\xbe\x80\n", {U"\U0010FFF4\U0010FF8F\U0010FFBE\U0010FF80"}, "", 1, ""},
           {"\xe2\x82\n", {U"\U0010FFE2\U0010FF82"}, " [ILLEGAL BYTE in line 1]", 1, ""},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    DecodedFile d = decodeFile(c.bytes, 1);
    EXPECT_EQ(textOf(d.lines), c.lines);
    EXPECT_EQ(d.format.notes(), c.notes);
    EXPECT_EQ(d.lineCount, c.lineCount);
    EXPECT_EQ(d.bytes, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(encodeFile(d.lines, d.format.dos), c.written.empty() ? c.bytes : c.written);
  }
}

// Two cuts give three pieces, some of them empty. The positions include the gap between CR and LF
// and the middle of the two-byte é, where a decoder working piece by piece would go wrong.
TEST(FileFormat, PiecesSplitAnywhereDecodeTheSame) {
  std::string bytes = "first\r\nsecond \xc3\xa9\r\n\r\nlast\r\n";
  DecodedFile whole = decodeFile(bytes, 1);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    for (size_t cut2 = cut; cut2 <= bytes.size(); cut2 += 3) {
      FileDecoder d(1);
      d.feed(std::string_view(bytes).substr(0, cut));
      d.feed(std::string_view(bytes).substr(cut, cut2 - cut));
      d.feed(std::string_view(bytes).substr(cut2));
      DecodedFile got = d.finish();
      ASSERT_EQ(textOf(got.lines), textOf(whole.lines)) << cut << " " << cut2;
      ASSERT_TRUE(got.format.dos);
    }
  }
}

// The single LF at the end forces CRs back onto the 1000 lines before it. Ids must survive that:
// they start at 10, so index 1000 has id 1010.
TEST(FileFormat, ALateUnixLineKeepsTheCRsOfAManyLineFile) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  bytes += "unix\n";
  DecodedFile d = decodeFile(bytes, 10);
  EXPECT_FALSE(d.format.dos);
  EXPECT_EQ(d.lines.size(), 1001u);
  EXPECT_EQ(d.lines.line(999).text(), U"line 999\r");
  EXPECT_EQ(d.lines.id(0), 10u);
  EXPECT_EQ(d.lines.id(1000), 1010u);
  EXPECT_EQ(encodeFile(d.lines, false), bytes);
}

// The text is far smaller than a chunk, so the error comes from the final flush.
TEST(FileFormat, WriteErrorsAreReported) {
  struct Failing : harbex::Writer {
    harbex::Result<size_t> write(std::string_view) override { return harbex::makeError("disk full"); }
  } w;
  DecodedFile d = decodeFile("a\nb\n", 1);
  auto r = writeLines(w, d.lines, 0, d.lines.size(), false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "disk full");
}

// Here an invalid byte becomes U+FFFD and is lost, and a code point in the raw-byte range is
// encoded as four bytes, where appendEncoded would write the single byte 0xE9.
TEST(Utf8, RoundTripsAndReplacesInvalidBytes) {
  EXPECT_EQ(fromUtf8("a\xc3\xa9\xff"), U"a\u00e9\uFFFD");
  EXPECT_EQ(toUtf8(U"a\u00e9\U0010FFE9"), "a\xc3\xa9\xf4\x8f\xbf\xa9");
  EXPECT_EQ(fromUtf8(toUtf8(U"\U0010FFE9")), U"\U0010FFE9");
}

}  // namespace
}  // namespace brask
