/*
 * Checks the syntax helpers with small tables of inputs, without an editor. The cases concentrate
 * on escapes, delimiters of more than one byte and the limits of what counts as a number.
 */
#include "Brask/exsyntax.h"

#include <gtest/gtest.h>

namespace brask {
namespace {

// The UTF-8 literals are split in two because a hex escape would otherwise swallow a following
// letter such as b.
TEST(ExSyntax, SplitDelim) {
  struct Case {
    const char* text;
    const char* delim;
    const char* piece;
    const char* rest;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a/b", "/", "a", "b"},
           {"a\\/b/c", "/", "a/b", "c"},
           {"a\\.b/", "/", "a\\.b", ""},
           {"abc", "/", "abc", ""},
           {"a\\", "/", "a\\", ""},
           {"\\\\/x", "/", "\\\\", "x"},
           {"x#y#z", "#", "x", "y#z"},
           {"a\xc3\xa9" "b\xc3\xa9" "c", "\xc3\xa9", "a", "b\xc3\xa9" "c"},
           {"a\\\xc3\xa9" "b", "\xc3\xa9", "a\xc3\xa9" "b", ""},
       }) {
    std::string_view text = c.text;
    // The call shortens text, so the rest can only be compared after it.
    EXPECT_EQ(splitDelim(text, c.delim), c.piece) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

// The last bad count has twenty digits and does not fit in 64 bits.
TEST(ExSyntax, DelimitersFlagsAndCounts) {
  for (const char* bad : {"a", "Z", "0", "\"", "\\", "|", " ", "\xc3\xa9"}) EXPECT_TRUE(badDelim(bad)) << bad;
  for (const char* good : {"/", "#", ",", "+", "\xe2\x82\xac"}) EXPECT_FALSE(badDelim(good)) << good;
  for (const char* flags : {"", "&", " g", "g", "3", "I"}) EXPECT_TRUE(isSubFlags(flags)) << flags;
  for (const char* full : {"/a/b/", "#a#b#", "\"a"}) EXPECT_FALSE(isSubFlags(full)) << full;
  EXPECT_EQ(wholeCount("12"), 12);
  for (const char* bad : {"", "0", "-1", "1x", "99999999999999999999"}) EXPECT_FALSE(wholeCount(bad)) << bad;
}

}  // namespace
}  // namespace brask
