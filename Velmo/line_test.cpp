/*
 * Checks character widths, single lines and line lists against values written out by hand or
 * worked out by a plain walk over a string. The line tests join views and new text through concat,
 * then read characters, columns and segments back. The list tests change one copy of a list while
 * another is held, or drop owners one by one to see what storage survives. Each test builds its
 * own data, so they can run in any order.
 */
#include "Velmo/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Velmo/linelist.h"
#include "Velmo/width.h"

namespace velmo {
namespace {

TEST(WidthTest, Table) {
  struct Case {
    char32_t c;
    int width;
    bool word;
  };
  const Case cases[] = {
      {U'a', 1, true},       {U'_', 1, true},      {U'7', 1, true},       {U' ', 1, false},
      {U'-', 1, false},      {U'\x01', 1, false},  {U'\x301', 0, false},  {U'é', 1, true},
      {U'\x4E00', 2, true},  {U'\xFF21', 2, true}, {U'\x1F600', 2, false}, {U'\x0663', 1, true},
      {U'\x2160', 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runeWidth(c.c), c.width) << std::hex << uint32_t(c.c);
    EXPECT_EQ(isWordChar(c.c), c.word) << std::hex << uint32_t(c.c);
  }
  // A tab reaches to the next multiple of the tab stop: from column 3 to 8 is 5 cells, while from
  // 8, already on a stop, it takes a full 8.
  EXPECT_EQ(charWidth('\t', 3, 8), 5);
  EXPECT_EQ(charWidth('\t', 8, 8), 8);
  EXPECT_EQ(charWidth('\t', 3, 0), 5);  // a tab stop of 0 counts as 8
}

TEST(LineTest, ColumnsOfShortLines) {
  struct Case {
    std::u32string text;
    int64_t width;
    std::vector<std::pair<int64_t, ColPos>> cols;  // column -> character
  };
  // In the first case the tab starts at column 1 and b at 8, so column 5 falls inside the tab and
  // gives {1, 1}. Columns past the end give length and width, and a negative column gives the
  // first character.
  const Case cases[] = {
      {U"a\tb", 9, {{0, {0, 0}}, {1, {1, 1}}, {5, {1, 1}}, {8, {2, 8}}, {9, {3, 9}}, {20, {3, 9}}}},
      {U"x\x4E00y", 4, {{1, {1, 1}}, {2, {1, 1}}, {3, {2, 3}}}},
      {U"", 0, {{0, {0, 0}}, {4, {0, 0}}}},
      {U"abc", 3, {{-2, {0, 0}}, {2, {2, 2}}, {7, {3, 3}}}},
  };
  for (const Case& c : cases) {
    Line l = makeLine(c.text);
    LineView v = l.view();
    EXPECT_EQ(v.width(8), c.width);
    for (auto [col, want] : c.cols) EXPECT_EQ(v.colIndex(col, 8), want) << col;
    EXPECT_EQ(v.str(), c.text);
  }
}

TEST(LineTest, StorageSizeFollowsTheWidestCharacter) {
  EXPECT_EQ(makeLine(U"plain").view().charSize(), 1);
  EXPECT_EQ(makeLine(U"caf\xE9").view().charSize(), 1);
  EXPECT_EQ(makeLine(U"\x4E00").view().charSize(), 2);
  EXPECT_EQ(makeLine(U"\x1F600").view().charSize(), 4);
  // Removing the only wide character of a short line narrows it again.
  Line wide = makeLine(U"a\x4E00z");
  Line narrowed = concat({wide.view().sub(0, 1), wide.view().sub(2)}, 8);
  EXPECT_EQ(narrowed.view().charSize(), 1);
  EXPECT_EQ(narrowed.view().str(), U"az");
  EXPECT_EQ(lineFromUtf8("h\xC3\xA9\xE4\xB8\x80!").view().str(), U"h\xE9\x4E00!");
  // Byte 0x01 stays a control character instead of becoming a code page 437 picture symbol.
  EXPECT_EQ(lineFromCp437("\x82\x01\xB0").view().str(), U"\xE9\x01\x2591");
}

// A long line with tabs and wide characters, edited many times; every
// edit reuses checkpoints of the line it came from, so the columns are
// checked against a naive walk after each.
TEST(LineTest, LongLineColumnsStayRightThroughEdits) {
  // The fixed seed repeats the same edits on every run. 60 rounds remove at most 120 of the 20000
  // characters, so the line stays far above kFlatMax.
  std::mt19937 rng(7);
  const char32_t alphabet[] = {U'a', U'b', U'\t', U'\x4E00', U' ', U'\xE9'};
  std::u32string text;
  for (int i = 0; i < 20000; ++i) text += alphabet[rng() % 6];
  for (int64_t t : {8, 3}) {
    std::u32string s = text;
    Line l = makeLine(s, t);
    for (int round = 0; round < 60; ++round) {
      // The position may equal the size, which makes the edit an append.
      size_t at = rng() % (s.size() + 1);
      size_t del = std::min<size_t>(rng() % 3, s.size() - at);
      std::u32string ins;
      for (size_t k = rng() % 4; k > 0; --k) ins += alphabet[rng() % 6];
      LineView v = l.view();
      Line next = concat({v.sub(0, at), LineView(ins), v.sub(at + del)}, t);
      s = s.substr(0, at) + ins + s.substr(at + del);
      // This lets go of the old line's storage, so v must not be used from here on; nv is taken
      // afresh.
      l = next;
      LineView nv = l.view();
      std::vector<int64_t> cols(1, 0);  // the column of each character, walked
      for (char32_t c : s) cols.push_back(cols.back() + charWidth(c, cols.back(), t));
      ASSERT_EQ(nv.width(t), cols.back()) << round;
      for (int probe = 0; probe < 20; ++probe) {
        size_t i = rng() % (s.size() + 1);
        ASSERT_EQ(nv.indexCol(i, t), cols[i]) << round << " " << i;
        int64_t col = static_cast<int64_t>(rng() % (nv.width(t) + 3));
        // The last start at or before col belongs to the character covering it. With starts 0, 1,
        // 8, 9 and col 5, upper_bound stops at index 2 and k is 1. The first start is 0 and col is
        // never negative, so the subtraction cannot wrap.
        size_t k = static_cast<size_t>(std::upper_bound(cols.begin(), cols.end(), col) - cols.begin()) - 1;
        ColPos want = k >= s.size() ? ColPos{s.size(), cols.back()} : ColPos{k, cols[k]};
        ASSERT_EQ(nv.colIndex(col, t), want) << round << " " << col;
      }
    }
    // Asked with another tab stop than it was made for, the line walks.
    int64_t other = 0;
    for (char32_t c : s) other += charWidth(c, other, t + 1);
    EXPECT_EQ(l.view().width(t + 1), other);
  }
}

TEST(LineTest, LongLinesShareTheirSegments) {
  Line big = makeLine(std::u32string(100000, U'a'));
  ASSERT_TRUE(big.view().segmented());
  EXPECT_EQ(big.view().charSize(), 1);
  std::u32string x = U"x";
  Line typed = concat({big.view().sub(0, 50000), LineView(x), big.view().sub(50000)}, 8);
  const LineExt& a = *big.rep()->ext;
  const LineExt& b = *typed.rep()->ext;
  size_t shared = 0;
  for (const Line& s : b.segs) {
    // Compares storage addresses, since segments full of the same letter would match by content
    // even if they had been copied.
    for (const Line& t : a.segs) shared += s.rep() == t.rep();
  }
  EXPECT_GE(shared, a.segs.size() - 2);
  EXPECT_EQ(typed.view()[50000], U'x');
  EXPECT_EQ(typed.view().width(8), 100001);
  // Typing at the end again and again keeps the segments few.
  Line l = big;
  for (int i = 0; i < 5000; ++i) {
    std::u32string c(1, U'0' + i % 10);
    l = concat({l.view(), LineView(c)}, 8);
  }
  // The bound is 105000 / 1024 + 1 = 103 segments, which fails if typed characters pile up as tiny
  // segments of their own.
  EXPECT_LE(l.rep()->ext->segs.size(), (105000 / kSegMin) + 1);
  EXPECT_EQ(l.view()[104999], U'9');
}

TEST(LineListTest, SpliceSliceAndReplace) {
  LineList l;
  for (int i = 0; i < 10000; ++i) l.append(makeLine(std::u32string(1, U'a' + i % 26)));
  ASSERT_EQ(l.size(), 10000u);
  LineList snapshot = l;
  l.replace(5000, makeLine(U"X"));
  l.splice(100, 9000, std::vector<Line>{makeLine(U"mid1"), makeLine(U"mid2")});
  ASSERT_EQ(l.size(), 10000u - 9000 + 2);
  EXPECT_EQ(l[99].str(), std::u32string(1, U'a' + 99 % 26));
  EXPECT_EQ(l[100].str(), U"mid1");
  EXPECT_EQ(l[102].str(), std::u32string(1, U'a' + 9100 % 26));
  // The snapshot still has every old line.
  EXPECT_EQ(snapshot.size(), 10000u);
  EXPECT_EQ(snapshot[5000].str(), std::u32string(1, U'a' + 5000 % 26));
  LineList part = snapshot.slice(4095, 3);
  EXPECT_EQ(part.size(), 3u);
  EXPECT_EQ(part[1].str(), std::u32string(1, U'a' + 4096 % 26));
  // Inserting a list shares its lines.
  l.splice(0, 0, part);
  EXPECT_EQ(l[2].str(), std::u32string(1, U'a' + 4097 % 26));
  EXPECT_EQ(l.size(), 1005u);
  l.erase(0, l.size());
  EXPECT_TRUE(l.empty());
}

TEST(LineListTest, AsciiLinesPointIntoTheirBlock) {
  auto block = std::make_shared<Block>(9);
  std::memcpy(block->data(), "ab\tc\nxyz", 8);
  block->shrink(8);
  LineList l;
  l.appendAscii(block, block->data(), 4, true);
  // Offset 5 skips the newline at index 4, which belongs to neither line.
  l.appendAscii(block, block->data() + 5, 3, false);
  EXPECT_EQ(l[0].width(8), 9);
  EXPECT_EQ(l[1].str(), U"xyz");
  // A line taken out of the list keeps the block alive on its own.
  Line owned = l.line(1);
  std::weak_ptr<const Block> weak = block;
  // With the test's pointer and the list both gone, only owned can keep the block alive; weak
  // observes it without holding it.
  block.reset();
  l = LineList();
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(owned.view().str(), U"xyz");
  owned = Line();
  EXPECT_TRUE(weak.expired());
}

TEST(LineListTest, UniqueBytesCountsWhatOnlyTheOldListHolds) {
  LineList cur;
  for (int i = 0; i < 100; ++i) cur.append(makeLine(std::u32string(1000, U'x')));
  LineList held = cur;
  EXPECT_EQ(LineList::uniqueBytes(held, cur), 0u);
  cur.replace(3, makeLine(U"short"));
  size_t one = LineList::uniqueBytes(held, cur);
  EXPECT_GE(one, 1000u);
  // The held list alone keeps the old line and its chunk of 100 slots. Counting the 99 lines still
  // shared would add some 99000 bytes and break this limit.
  EXPECT_LT(one, 1000u + 100 * sizeof(Slot) + 1024);
}

}  // namespace
}  // namespace velmo
