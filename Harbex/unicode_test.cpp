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

}  // namespace
}  // namespace harbex
