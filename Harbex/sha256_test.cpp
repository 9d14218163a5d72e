/*
 * Checks sha256 against known digests, compared as lower-case hex text.
 */
#include "Harbex/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const harbex::Sha256Digest& d) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (auto b : d) {
    // High half first: 0xe3 becomes 'e', then '3'.
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(hex(harbex::sha256("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(harbex::sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 1000 bytes fill fifteen 64-byte blocks and 40 bytes of a sixteenth, so hashing across blocks
  // is covered.
  EXPECT_EQ(hex(harbex::sha256(std::string(1000, 'a'))),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

}  // namespace
