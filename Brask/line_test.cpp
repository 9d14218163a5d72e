/*
 * Checks the choice of storage width, splicing and joining across widths, and the lifetime of
 * lines made by a loader. Expected values are plain UTF-32 strings, so stored lines are compared
 * after being widened again.
 */
#include "Brask/line.h"

#include <gtest/gtest.h>

namespace brask {
namespace {

TEST(Line, StoresEachLineAtItsWidestCharacter) {
  struct Case {
    std::u32string text;
    int bytes;
  };
  for (const Case& c : std::initializer_list<Case>{
           {U"", 1},
           {U"plain", 1},
           {U"caf\u00e9", 1},
           {U"\u20ac5", 2},
           {U"a\U0001F600b", 4},
           {U"raw \U0010FFE9 byte", 4},
       }) {
    Line l = Line::of(c.text);
    EXPECT_EQ(l.charBytes(), c.bytes);
    EXPECT_EQ(l.text(), c.text);
    ASSERT_EQ(l.size(), c.text.size());
    for (size_t i = 0; i < c.text.size(); ++i) EXPECT_EQ(l[i], c.text[i]);
  }
}

TEST(Line, SplicingKeepsNeighbouringRawBytesApart) {
  // Deleting the character between two raw bytes leaves two raw bytes, not
  // one character made of them.
  Line l = Line::of(U"\U0010FFC3x\U0010FFA9");
  Line cut = Line::spliced(l, 1, 2, U"");
  EXPECT_EQ(cut.text(), U"\U0010FFC3\U0010FFA9");
}

TEST(Line, SplicesAcrossWidths) {
  struct Case {
    std::u32string line;
    size_t a, b;
    std::u32string text, want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {U"hello", 1, 3, U"EY", U"hEYlo"},
           {U"hello", 5, 5, U"!", U"hello!"},
           {U"hello", 0, 5, U"", U""},
           {U"hello", 2, 2, U"\u20ac", U"he\u20acllo"},
           {U"h\u20acllo", 1, 2, U"e", U"hello"},
           {U"abc", 9, 12, U"d", U"abcd"},  // clamped to the end
           {U"", 0, 0, U"\U0001F600", U"\U0001F600"},
       }) {
    Line got = Line::spliced(Line::of(c.line), c.a, c.b, c.text);
    EXPECT_EQ(got.text(), c.want);
    EXPECT_EQ(got, Line::of(c.want));
  }
  EXPECT_EQ(Line::joined(Line::of(U"ab"), Line::of(U"\u20ac")).text(), U"ab\u20ac");
}

TEST(Line, CopiesShareAndOutliveTheirLoader) {
  Line kept;
  {
    LineLoader loader;
    Line a = loader.latin1("first");
    Line b = loader.codes(U"second \u20ac");
    // Above the 16 KiB limit, so this line gets its own block instead of a place beside a and b.
    Line big = loader.latin1(std::string(100000, 'x'));
    kept = b;
    EXPECT_TRUE(kept.sameStorage(b));
    EXPECT_EQ(a.text(), U"first");
    EXPECT_EQ(big.size(), 100000u);
  }
  // The loader, a and b are gone by now, so kept holds the last reference to their block.
  EXPECT_EQ(kept.text(), U"second \u20ac");
}

TEST(Line, LoadsManyLinesIntoBlocks) {
  LineLoader loader;
  std::vector<Line> lines;
  // The records take 16 or 24 bytes each, about 472,000 in all, which makes the loader go through
  // eight blocks.
  for (int i = 0; i < 20000; ++i) lines.push_back(loader.latin1("line " + std::to_string(i)));
  for (int i = 0; i < 20000; i += 997) EXPECT_EQ(lines[i], Line::ofLatin1("line " + std::to_string(i)));
  // Drops the last references into the earliest blocks while later ones stay in use.
  lines.erase(lines.begin(), lines.begin() + 10000);
  EXPECT_EQ(lines.back(), Line::ofLatin1("line 19999"));
}

}  // namespace
}  // namespace brask
