#include "Harbex/consoletext.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using harbex::ConsoleText;
using harbex::Result;

// A console that keeps what it is given and gives what the test queued,
// one queued text per read.
class FakeWideConsole : public harbex::WideConsole {
 public:
  std::u16string written;
  std::deque<std::u16string> typed;
  int writes = 0;

  Result<size_t> writeWide(std::u16string_view text) override {
    ++writes;
    written.append(text);
    return text.size();
  }
  Result<std::u16string> readWide(size_t max) override {
    if (typed.empty()) return std::u16string();
    std::u16string t = typed.front().substr(0, max);
    typed.front().erase(0, t.size());
    if (typed.front().empty()) typed.pop_front();
    return t;
  }
};

struct Case {
  const char* name;
  std::string bytes;
  std::u16string units;
};

// What the console shows for the program's bytes: every character as it
// is, one U+FFFD for each byte that begins no valid sequence.
const Case kWrites[] = {
    {"ascii", "dir /b\r\n", u"dir /b\r\n"},
    {"BMP", "\xC3\xBC\xE6\x97\xA5\xE6\x9C\xAC\xCF\x80", u"\u00FC\u65E5\u672C\u03C0"},
    {"surrogate pair", "a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"stray byte", "a\xFF" "b", u"a\xFFFD" "b"},
    {"lone continuation", "\x80x", u"\xFFFDx"},
    {"overlong", "\xC0\x80", u"\xFFFD\xFFFD"},
    {"sequence cut short", "\xE6\x97" "a", u"\xFFFD\xFFFD" "a"},
    {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
};

TEST(ConsoleText, WritesUtf8AsUtf16) {
  for (const Case& c : kWrites) {
    SCOPED_TRACE(c.name);
    FakeWideConsole con;
    ConsoleText text(con);
    auto n = text.write(c.bytes);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, c.bytes.size());
    EXPECT_EQ(con.written, c.units);
  }
}

// However the writes cut the bytes (a program's output in blocks), the
// console shows the same characters.
TEST(ConsoleText, SequencesSplitBetweenWritesStayWhole) {
  for (const Case& c : kWrites) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
      FakeWideConsole con;
      ConsoleText text(con);
      ASSERT_TRUE(text.write(c.bytes.substr(0, cut)));
      ASSERT_TRUE(text.write(c.bytes.substr(cut)));
      EXPECT_EQ(con.written, c.units);
    }
  }
}

// Typed text arrives as UTF-8; a pair of surrogates split between two
// reads of the console is one character, a surrogate alone is U+FFFD.
TEST(ConsoleText, ReadsUtf16AsUtf8) {
  struct Read {
    const char* name;
    std::deque<std::u16string> typed;
    std::string want;
  };
  const Read cases[] = {
      {"BMP", {u"\u00FC\u65E5\r\n"}, "\xC3\xBC\xE6\x97\xA5\r\n"},
      {"surrogate pair", {u"\xD83D\xDE00\r\n"}, "\xF0\x9F\x98\x80\r\n"},
      {"pair split between reads", {u"a\xD83D", u"\xDE00\r\n"}, "a\xF0\x9F\x98\x80\r\n"},
      {"high surrogate alone", {u"\xD83Dz\r\n"}, "\xEF\xBF\xBDz\r\n"},
      {"low surrogate alone", {u"\xDE00\r\n"}, "\xEF\xBF\xBD\r\n"},
      {"two lines", {u"one\r\n", u"two\r\n"}, "one\r\ntwo\r\n"},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWideConsole con;
    con.typed = c.typed;
    ConsoleText text(con);
    std::string got;
    char buf[64];
    for (;;) {
      auto n = text.read(buf, sizeof buf);
      ASSERT_TRUE(n);
      if (*n == 0) break;
      got.append(buf, *n);
    }
    EXPECT_EQ(got, c.want);
  }
}

// A line read a byte at a time (SET /P reads up to its line end) is taken
// from the console once; Ctrl+Z at the start of a line is the end.
TEST(ConsoleText, SmallReadsShareOneConsoleRead) {
  FakeWideConsole con;
  con.typed = {u"\u65E5x\r\n", u"\x1A\r\n", u"after\r\n"};
  ConsoleText text(con);
  std::string got;
  char c;
  for (int i = 0; i < 6; ++i) {
    auto n = text.read(&c, 1);
    ASSERT_TRUE(n);
    ASSERT_EQ(*n, 1u);
    got.push_back(c);
  }
  EXPECT_EQ(got, "\xE6\x97\xA5x\r\n");
  EXPECT_EQ(con.typed.size(), 2u);
  auto end = text.read(&c, 1);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, 0u);
}

}  // namespace
