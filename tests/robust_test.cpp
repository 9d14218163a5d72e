// Inputs that must end with a message, never a crash or a hang.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

// Feeds the shell batch files that are huge, deeply nested, self-calling or not valid text, and
// checks that it ends by itself. Tests build the text, runBatch writes it as t.bat and runs it
// with a 60 second limit, and timedOut in the outcome tells a hang from a normal end. A second
// call in a test overwrites t.bat, and scripts that restart themselves rely on that name.
e2e::Outcome runBatch(const TempDir& dir, const std::string& text) {
  dir.write("t.bat", text);
  e2e::Options o;
  o.dir = dir.path();
  o.timeoutSeconds = 60;
  return runQorsh({"t.bat"}, o);
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

const char* const kSyntax = "The syntax of the command is incorrect.\r\n";

TEST(RobustE2E, DeepNestingIsASyntaxError) {
  TempDir dir;
  auto r = runBatch(dir, "@echo off\n" + repeat("(", 100000) + "\necho after\n");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err, kSyntax);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");

  auto ifs = runBatch(dir, "@echo off\n" + repeat("if 1==1 ", 10000) + "echo deep\n");
  EXPECT_FALSE(ifs.timedOut);
  EXPECT_EQ(ifs.err, kSyntax);
}

TEST(RobustE2E, LongSequenceRuns) {
  TempDir dir;
  // The first echo is on the same line as the 100000 additions, so its %n% is expanded before they
  // run and gives 0. The call on the next line shows the final count.
  auto r = runBatch(dir, "@echo off\nset n=0\n" + repeat("set /a n+=1 >nul&", 100000) +
                             "echo %n%\ncall echo %%n%%\n");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "0\r\n100000\r\n");
}

TEST(RobustE2E, TenMegabyteLine) {
  TempDir dir;
  auto r = runBatch(dir, "@echo off\necho " + repeat("x", 10 << 20) + "> out.txt\necho done\n");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "done\r\n");
  // The 10485760 characters plus the CR and LF that echo adds.
  EXPECT_EQ(dir.read("out.txt").size(), (10u << 20) + 2);
}

TEST(RobustE2E, EndlessRecursionStops) {
  TempDir dir;
  auto self = runBatch(dir, "@echo off\ncall t.bat\n");
  EXPECT_FALSE(self.timedOut);
  EXPECT_EQ(self.err, "Batch recursion exceeds stack limits.\r\n");
  auto label = runBatch(dir, "@echo off\n:again\ncall :again\n");
  EXPECT_FALSE(label.timedOut);
  EXPECT_EQ(label.err, "Batch recursion exceeds stack limits.\r\n");
}

TEST(RobustE2E, RestartWithoutCallDoesNotNest) {
  TempDir dir;
  // n is undefined at first, so the first run makes it 1. Naming t.bat without call does not come
  // back, so only the run that reaches 5000 gets to the echo.
  auto r = runBatch(dir,
                    "@echo off\nset /a n+=1 >nul\nif %n% LSS 5000 t.bat\necho %n%\n");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "5000\r\n");
}

TEST(RobustE2E, ArithmeticNesting) {
  TempDir dir;
  const char* const kMissing = "Missing operand.\r\n";
  auto parens = runBatch(dir, "@echo off\nset /a x=" + repeat("(", 100000) + "1\n");
  EXPECT_FALSE(parens.timedOut);
  EXPECT_EQ(parens.err, kMissing);
  auto minus = runBatch(dir, "@echo off\nset /a x=" + repeat("-", 100000) + "\n");
  EXPECT_FALSE(minus.timedOut);
  EXPECT_EQ(minus.err, kMissing);
}

TEST(RobustE2E, ForRangeNearTheLargestNumber) {
  TempDir dir;
  // The next value, 9223372036854775810, does not fit in 64 signed bits. If it wrapped to a
  // negative number it would still be below the limit and the loop would go on.
  auto r = runBatch(dir,
                    "@echo off\nfor /l %%i in (9223372036854775800,10,9223372036854775807) do "
                    "echo %%i\n");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "9223372036854775800\r\n");
}

TEST(RobustE2E, BinaryAndInvalidText) {
  TempDir dir;
  std::string binary;
  // The factor is odd, so every 256 steps give each byte value once, NUL and line breaks included,
  // and the same bytes on every run.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  auto bin = runBatch(dir, "@echo off\r\n" + binary);
  EXPECT_FALSE(bin.timedOut);
  EXPECT_LT(bin.status, 128);  // ended by itself, not by a signal

  auto utf = runBatch(dir, "@echo off\necho \xff\xfe\xc3(\x80 bad\nset v=\xe2\x82\necho %v%\n");
  EXPECT_FALSE(utf.timedOut);
  // Invalid and cut-off UTF-8 must come out byte for byte, also by way of a variable.
  EXPECT_EQ(utf.out, "\xff\xfe\xc3(\x80 bad\r\n\xe2\x82\r\n");
}

}  // namespace
