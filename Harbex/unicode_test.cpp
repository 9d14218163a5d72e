#include "Harbex/unicode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace harbex {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(LowerTest, OneRuleForEveryText) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{", "abcdefghijklmnopqrstuvwxyz@[`{"},
      {"ÄÖÜ straße ΣΑΣ", "äöü straße σασ"},
      {"MIXED ascii Then ÉCOLE", "mixed ascii then école"},
      // Bytes that are not UTF-8 stay as they are, even between letters.
      {"AB\xff\xc3X", "ab\xff\xc3x"},
      // The Kelvin sign maps to an ASCII letter; the dotted capital I to i.
      {"\xe2\x84\xaa" "ELVIN \xc4\xb0", "kelvin i"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lower(c.in), c.want) << c.in;
    std::string appended = "keep:";
    appendLower(appended, c.in);
    EXPECT_EQ(appended, std::string("keep:") + c.want) << c.in;
  }
}

// compareLower and lowerPrefix agree with comparing lower() of both texts,
// over texts that mix ASCII runs longer than eight bytes, letters that change
// length when lower-cased, and stray bytes.
TEST(LowerTest, ComparisonAndPrefixAgreeWithLower) {
  const std::vector<std::string> pieces = {"a",  "A",  "z",        "Z",    "abcdefgh", "ABCDEFGH",
                                           " ",  "0",  "\xc3\x84", "\xc3\xa4", "\xe2\x84\xaa",
                                           "k",  "\xff", "_", "\xc4\xb0", "i", ""};
  std::mt19937 gen(7);
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) {
    std::string t;
    int n = static_cast<int>(gen() % 6);
    for (int j = 0; j < n; ++j) t += pieces[gen() % pieces.size()];
    texts.push_back(t);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i; j < texts.size(); j += 7) {
      const auto &a = texts[i], &b = texts[j];
      int want = sign(lower(a).compare(lower(b)));
      ASSERT_EQ(sign(compareLower(a, b)), want) << a << " | " << b;
      ASSERT_EQ(sign(compareLower(b, a)), -want) << a << " | " << b;
      uint64_t pa = lowerPrefix(a), pb = lowerPrefix(b);
      if (pa != pb) {
        ASSERT_EQ(pa < pb ? -1 : 1, want) << a << " | " << b;
      }
    }
  }
}

// The one codec: each invalid byte is a unit of its own, whatever follows;
// a valid prefix cut by the end of a piece waits, an invalid one does not.
TEST(Utf8Test, InvalidBytesAreSingleUnits) {
  struct Case {
    std::string text;
    std::vector<int32_t> runes;
    size_t firstInvalid;
    bool unfinished;  // from the first byte
  };
  const Case cases[] = {
      {"a\xC3\xA9", {'a', 0xE9}, 3, false},
      {"\xC3", {-0xC3}, 0, true},
      {"\xE2\x82", {-0xE2, -0x82}, 0, true},
      {"\xE2\x82" "A", {-0xE2, -0x82, 'A'}, 0, false},
      {"\xC0\xAF", {-0xC0, -0xAF}, 0, false},          // overlong
      {"\xED\xA0\x80", {-0xED, -0xA0, -0x80}, 0, false},  // surrogate
      {"\xED\xA0", {-0xED, -0xA0}, 0, false},
      {"\xF4\x90\x80\x80", {-0xF4, -0x90, -0x80, -0x80}, 0, false},  // past U+10FFFF
      {"\xF0\x9F\x98\x80", {0x1F600}, 4, false},
      {"abcdefgh\xFF", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', -0xFF}, 8, false},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> runes;
    std::string back;
    for (size_t i = 0, len = 0; i < c.text.size(); i += len) {
      runes.push_back(harbex::decodeRune(c.text, i, len));
      harbex::appendRune(back, runes.back());
    }
    EXPECT_EQ(runes, c.runes) << c.text;
    EXPECT_EQ(back, c.text);
    EXPECT_EQ(harbex::firstInvalidUtf8(c.text), c.firstInvalid) << c.text;
    EXPECT_EQ(harbex::utf8Unfinished(c.text, 0), c.unfinished) << c.text;
  }
}

}  // namespace
}  // namespace harbex
