#include "Harbex/term/input.h"

#include <gtest/gtest.h>

namespace harbex::term {
namespace {

using namespace screen;

const KeyDecoder& ansiDecoder() {
  static const KeyDecoder dec = newKeyDecoder(ansiTerminfo());
  return dec;
}

Event pasteOf(std::string text) {
  Event ev = keyEvent(KeyPaste);
  ev.text = std::move(text);
  return ev;
}

TEST(PasteTest, OneEventWithTheWholeText) {
  struct Case {
    std::string bytes;
    std::vector<Event> want;
  };
  const Case cases[] = {
      {"a\x1b[200~one\ttwo\r\nthree\x1b[201~b",
       {runeEvent('a'), pasteOf("one\ttwo\r\nthree"), runeEvent('b')}},
      {"\x1b[200~\x1b[201~", {pasteOf("")}},
      // Keys and control sequences inside a paste are text.
      {"\x1b[200~\x1b[A\x03\x1b\x1b[201~\x1b[A", {pasteOf("\x1b[A\x03\x1b"), keyEvent(KeyUp)}},
      // Text that is no UTF-8 arrives as U+FFFD.
      {"\x1b[200~\xc3(\xff\xe2\x82\xac\x1b[201~", {pasteOf("\xef\xbf\xbd(\xef\xbf\xbd\xe2\x82\xac")}},
      {"\x1b[200~a\x1b[200~b\x1b[201~", {pasteOf("a\x1b[200~b")}},
      {"\x1b[201~x", {runeEvent('x')}},  // an end without a start means nothing
  };
  for (const Case& c : cases) {
    InputDecoder in(ansiDecoder());
    EXPECT_EQ(in.feed(c.bytes, true), c.want) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(in.waiting());
    EXPECT_EQ(in.unfinished(), "");
  }
}

TEST(PasteTest, SplitAnywhere) {
  const std::string whole = "x\x1b[200~line 1\r\nline 2 \xe2\x82\xac\x1b[201~y";
  const std::vector<Event> want = {runeEvent('x'), pasteOf("line 1\r\nline 2 \xe2\x82\xac"), runeEvent('y')};
  for (size_t cut = 1; cut < whole.size(); cut++) {
    for (size_t cut2 = cut; cut2 < whole.size(); cut2++) {
      InputDecoder in(ansiDecoder());
      std::vector<Event> got;
      for (std::string piece : {whole.substr(0, cut), whole.substr(cut, cut2 - cut), whole.substr(cut2)}) {
        for (Event& ev : in.feed(piece, false)) got.push_back(std::move(ev));
      }
      EXPECT_EQ(got, want) << "cut at " << cut << " and " << cut2;
    }
  }
}

TEST(PasteTest, UnfinishedWhileWaiting) {
  InputDecoder in(ansiDecoder());
  EXPECT_TRUE(in.feed("\x1b[200~abc", true).empty());
  EXPECT_EQ(in.unfinished(), "\x1b[200~abc");
  EXPECT_EQ(ansiDecoder().decode("\x1b[200~abc", true).rest, "\x1b[200~abc");
  EXPECT_EQ(in.feed("\x1b[201", true), std::vector<Event>{});
  EXPECT_EQ(in.feed("~", true), std::vector<Event>{pasteOf("abc")});
}

TEST(PasteTest, CappedAtItsLimit) {
  InputDecoder in(ansiDecoder());
  EXPECT_TRUE(in.feed("\x1b[200~", false).empty());
  const std::string chunk(1 << 20, 'p');
  for (size_t sent = 0; sent + chunk.size() < kMaxPaste; sent += chunk.size()) {
    ASSERT_TRUE(in.feed(chunk, false).empty());
  }
  ASSERT_TRUE(in.feed(chunk.substr(1), false).empty());
  // The euro sign would end past the limit: it is left out whole, with all
  // that follows up to the end of the paste.
  ASSERT_TRUE(in.feed("\xe2\x82\xac", false).empty());
  ASSERT_TRUE(in.feed(chunk, false).empty());
  ASSERT_TRUE(in.feed("\x1b[201", false).empty());
  std::vector<Event> got = in.feed("~z", false);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, KeyPaste);
  EXPECT_EQ(got[0].text.size(), kMaxPaste - 1);
  EXPECT_EQ(got[0].text.find_first_not_of('p'), std::string::npos);
  EXPECT_EQ(got[1], runeEvent('z'));
}

TEST(InputTest, OverlongSequenceIsDroppedToItsEnd) {
  const std::string params(kMaxSequence + 100, '1');
  // Whole, and across reads: nothing of it is typed, and what follows is.
  EXPECT_EQ(ansiDecoder().decode("\x1b[" + params + ";5Ax", true).events, std::vector<Event>{runeEvent('x')});
  InputDecoder in(ansiDecoder());
  EXPECT_TRUE(in.feed("\x1b[" + params.substr(0, kMaxSequence), false).empty());
  EXPECT_FALSE(in.waiting());  // nothing held back: the sequence is not kept
  EXPECT_TRUE(in.feed(params, false).empty());
  EXPECT_EQ(in.feed("~y", false), std::vector<Event>{runeEvent('y')});
  // The longest sequence that is waited for still counts.
  const std::string longest = "\x1b[" + std::string(kMaxSequence - 6, '0') + "1;5A";
  ASSERT_EQ(longest.size(), kMaxSequence);
  EXPECT_EQ(ansiDecoder().decode(longest, true).events, std::vector<Event>{keyEvent(KeyUp, ModCtrl)});
}

TEST(InputTest, LoneEscapeWaitsForFinal) {
  InputDecoder in(ansiDecoder());
  EXPECT_TRUE(in.feed("\x1b", false).empty());
  EXPECT_TRUE(in.waiting());
  EXPECT_EQ(in.feed("", true), std::vector<Event>{keyEvent(KeyEscape)});
  EXPECT_FALSE(in.waiting());
}

}  // namespace
}  // namespace harbex::term
