/*
 * Feeds byte strings to the key decoder and compares the events and the undecoded rest. Most
 * tables treat the input as ended, where nothing may be left over; the others let it go on, where
 * an unfinished sequence must come back in rest. The decoder is built from the ANSI description,
 * except in one test that makes a small description of its own. The short helpers build the
 * expected events.
 */
#include "Harbex/term/decode.h"

#include <gtest/gtest.h>

#include <ostream>

namespace harbex::screen {
// Readable failure messages.
void PrintTo(const Event& ev, std::ostream* os) {
  *os << "{key " << ev.key << " rune " << static_cast<unsigned>(ev.rune) << " mod "
      << int(ev.mod);
  if (ev.key == KeyMouse) *os << " mouse " << int(ev.mouse) << " at " << ev.x << "," << ev.y;
  if (ev.key == KeyPaste) *os << " text " << testing::PrintToString(ev.text);
  if (ev.resize) *os << " resize";
  *os << "}";
}
}  // namespace harbex::screen

namespace harbex::term {
namespace {

using namespace screen;

Event K(Key k, Mod mod = 0) { return keyEvent(k, mod); }
Event R(char32_t r, Mod mod = 0) { return runeEvent(r, mod); }

// x and y count from 0 while the reports count from 1, so a report of 10;5 is expected as 9, 4.
Event M(MouseKind kind, int x, int y, Mod mod = 0) {
  Event ev = K(KeyMouse, mod);
  ev.mouse = kind;
  ev.x = x;
  ev.y = y;
  return ev;
}

// One decoder serves all the cases; decode is const and starts afresh each time, so no case
// affects the next.
const KeyDecoder& ansiDecoder() {
  static const KeyDecoder dec = newKeyDecoder(ansiTerminfo());
  return dec;
}

struct Case {
  std::string bytes;
  std::vector<Event> want;
};

// Passes final as true, so even an unfinished sequence has to become events and leave rest empty.
void expectFinal(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    DecodeResult got = ansiDecoder().decode(c.bytes, true);
    EXPECT_EQ(got.events, c.want) << testing::PrintToString(c.bytes);
    EXPECT_EQ(got.rest, "") << testing::PrintToString(c.bytes);
  }
}

// Only 0x0d is Enter; 0x0a stays Ctrl+j. The zero byte needs the sized string constructor, because
// a literal would end at it and give an empty string.
TEST(DecodeTest, ControlAndPlainBytes) {
  expectFinal({
      {"a", {R('a')}},
      {"Az~", {R('A'), R('z'), R('~')}},
      {std::string(1, '\0'), {R(' ', ModCtrl)}},
      {"\x01", {R('a', ModCtrl)}},
      {"\x0a", {R('j', ModCtrl)}},
      {"\x0d", {K(KeyEnter)}},
      {"\x08", {K(KeyBackspace)}},
      {"\x7f", {K(KeyBackspace)}},
      {"\x09", {K(KeyTab)}},
      {"\x1a", {R('z', ModCtrl)}},
      {"\x1c\x1d\x1e\x1f", {R('\\', ModCtrl), R(']', ModCtrl), R('^', ModCtrl), R('_', ModCtrl)}},
  });
}

// Each byte that fits no valid sequence gives its own U+FFFD. In ed a0 80 the lead fails on a0,
// and a0 and 80 cannot lead, which makes three.
TEST(DecodeTest, Utf8) {
  expectFinal({
      {"\xc3\xa9", {R(U'é')}},
      {"\xe2\x82\xac", {R(U'€')}},
      {"\xf0\x9f\x98\x80", {R(U'\U0001F600')}},
      {"\x80", {R(0xfffd)}},                             // stray continuation byte
      {"\x80z", {R(0xfffd), R('z')}},
      {"\xc0\x80", {R(0xfffd), R(0xfffd)}},              // overlong
      {"\xed\xa0\x80", {R(0xfffd), R(0xfffd), R(0xfffd)}},  // surrogate
      {"\xf5\x80", {R(0xfffd), R(0xfffd)}},              // beyond U+10FFFF
      {"\xe2\x82", {R(0xfffd), R(0xfffd)}},              // cut short for good
      {"\xe2(", {R(0xfffd), R('(')}},
  });
}

// When ESC does not begin a complete sequence, it turns the next character into an Alt combination
// and the rest is read as text: ESC [ 1 ; gives Alt+[, then 1 and a semicolon.
TEST(DecodeTest, EscapeAndAlt) {
  expectFinal({
      {"\x1b", {K(KeyEscape)}},
      {"\x1bx", {R('x', ModAlt)}},
      {"\x1b\x1b", {K(KeyEscape), K(KeyEscape)}},
      {"\x1b\x1bx", {K(KeyEscape), R('x', ModAlt)}},
      {"\x1b\x01", {R('a', ModCtrl | ModAlt)}},
      {"\x1b\x7f", {K(KeyBackspace, ModAlt)}},
      {"\x1b\xc3\xa9", {R(U'é', ModAlt)}},
      {"\x1bOx", {R('O', ModAlt), R('x')}},  // SS3 with an unknown final byte
      {"\x1bO", {R('O', ModAlt)}},
      {"\x1b[", {R('[', ModAlt)}},
      {"\x1b[1;", {R('[', ModAlt), R('1'), R(';')}},
  });
}

// The same key can arrive in several forms, such as ESC O A and ESC [ A for Up. Rows with several
// sequences in a string also check that each uses exactly its own bytes.
TEST(DecodeTest, KeySequences) {
  expectFinal({
      {"\x1bOA", {K(KeyUp)}},
      {"\x1b[A", {K(KeyUp)}},
      {"\x1b[B\x1b[C\x1b[D", {K(KeyDown), K(KeyRight), K(KeyLeft)}},
      {"\x1bOH\x1bOF", {K(KeyHome), K(KeyEnd)}},
      {"\x1b[H\x1b[F", {K(KeyHome), K(KeyEnd)}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {K(KeyHome), K(KeyEnd), K(KeyHome), K(KeyEnd)}},
      {"\x1b[2~\x1b[3~", {K(KeyInsert), K(KeyDelete)}},
      {"\x1b[5~\x1b[6~", {K(KeyPgUp), K(KeyPgDn)}},
      {"\x1bOP\x1bOS", {K(KeyF1), K(KeyF4)}},
      {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {K(KeyF1), K(KeyF5), K(KeyF6), K(KeyF10)}},
      {"\x1b[23~\x1b[24~", {K(KeyF11), K(KeyF12)}},
      {"\x1b[[A\x1b[[C\x1b[[E", {K(KeyF1), K(KeyF3), K(KeyF5)}},
      {"\x1b[Z", {K(KeyTab, ModShift)}},
      {"\x1bOM", {K(KeyEnter)}},
  });
}

// The modifier is the second parameter, or the digit after ESC O. In ESC [1;5A, 5 - 1 = 4 is Ctrl.
// A ':' is a valid parameter byte, so ESC [1;:A is still one sequence, but no number, and gives
// plain Up.
TEST(DecodeTest, Modifiers) {
  expectFinal({
      {"\x1b[1;5A", {K(KeyUp, ModCtrl)}},
      {"\x1b[1;3D", {K(KeyLeft, ModAlt)}},
      {"\x1b[1;2P", {K(KeyF1, ModShift)}},
      {"\x1bO5A", {K(KeyUp, ModCtrl)}},
      {"\x1bO2P", {K(KeyF1, ModShift)}},
      {"\x1b[1;8C", {K(KeyRight, ModShift | ModAlt | ModCtrl)}},
      {"\x1b[1;9B", {K(KeyDown, ModAlt)}},  // meta counts as Alt
      {"\x1b[3;5~", {K(KeyDelete, ModCtrl)}},
      {"\x1b[15;2~", {K(KeyF5, ModShift)}},
      {"\x1b[1;1A", {K(KeyUp)}},
      {"\x1b[1;:A", {K(KeyUp)}},  // a modifier that is no number
      {"\x1b[1;5Z", {K(KeyTab, ModShift | ModCtrl)}},
  });
}

// A well-formed sequence without a known key gives no event, and none of its bytes may leak out as
// typed text. The space in ESC [ q is an intermediate byte, and the twenty nines check that a huge
// number does not overflow into a key.
TEST(DecodeTest, UnknownSequencesAreSwallowed) {
  expectFinal({
      {"\x1b[M !!ab", {R('a'), R('b')}},  // an old-style mouse report and its three bytes
      {"\x1b[99~x", {R('x')}},
      {"\x1b[x~", {R('~')}},  // "x" is the final byte
      {"\x1b[?1u", {}},
      {"\x1b[1;5M", {}},
      {"\x1b[[Fz", {R('z')}},
      {"\x1b[ q", {}},
      {"\x1b[1\x01", {R('[', ModAlt), R('1'), R('a', ModCtrl)}},  // no proper final byte
      {"\x1b[99999999999999999999~", {}},
  });
}

// Modifiers add to the button number: 28 is 4 + 8 + 16, the left button with Shift, Alt and Ctrl.
// 1048576 is the largest position accepted; one more drops the report.
TEST(DecodeTest, SgrMouse) {
  expectFinal({
      {"\x1b[<0;10;5M", {M(MousePress, 9, 4)}},
      {"\x1b[<0;10;5m", {M(MouseRelease, 9, 4)}},
      {"\x1b[<32;3;4M", {M(MouseDrag, 2, 3)}},
      {"\x1b[<64;1;1M", {M(MouseWheelUp, 0, 0)}},
      {"\x1b[<65;7;2M", {M(MouseWheelDown, 6, 1)}},
      {"\x1b[<80;1;1M", {M(MouseWheelUp, 0, 0, ModCtrl)}},
      {"\x1b[<28;1;1M", {M(MousePress, 0, 0, ModShift | ModAlt | ModCtrl)}},
      {"\x1b[<0;1048576;1M", {M(MousePress, 1048575, 0)}},
      {"\x1b[<64;1;1m", {}},
      {"\x1b[<66;1;1M", {}},  // sideways wheel
      {"\x1b[<2;1;1M", {}},   // right button
      {"\x1b[<1;1;1M", {}},   // middle button
      {"\x1b[<35;1;1M", {}},  // motion without a button
      {"\x1b[<0;0;1M", {}},
      {"\x1b[<0;1;0M", {}},
      {"\x1b[<0;1048577;1M", {}},
      {"\x1b[<0;1;1;1M", {}},
      {"\x1b[<0;1M", {}},
      {"\x1b[<0;:;1M", {}},
  });
}

// With final false, whatever is complete comes out and the unfinished tail is kept byte for byte.
// ESC ESC already yields one Escape, as only the second ESC can still grow into something.
TEST(DecodeTest, IncompleteSequencesWait) {
  struct Incomplete {
    std::string bytes;
    std::vector<Event> events;
    std::string rest;
  };
  const Incomplete cases[] = {
      {"\x1b", {}, "\x1b"},
      {"a\x1b", {R('a')}, "\x1b"},
      {"\x1b\x1b", {K(KeyEscape)}, "\x1b"},
      {"\x1bO", {}, "\x1bO"},
      {"\x1bO5", {}, "\x1bO5"},
      {"\x1b[", {}, "\x1b["},
      {"\x1b[1;5", {}, "\x1b[1;5"},
      {"\x1b[[", {}, "\x1b[["},
      {"\x1b[<0;10;5", {}, "\x1b[<0;10;5"},
      {"\x1b[M !", {}, "\x1b[M !"},
      {"x\xe2\x82", {R('x')}, "\xe2\x82"},
      {"\x1b\xe2", {}, "\x1b\xe2"},
  };
  for (const Incomplete& c : cases) {
    DecodeResult got = ansiDecoder().decode(c.bytes, false);
    EXPECT_EQ(got.events, c.events) << testing::PrintToString(c.bytes);
    EXPECT_EQ(got.rest, c.rest) << testing::PrintToString(c.bytes);
  }
}

// Cuts each input at every place, as reads from a terminal may. The first part must give no event,
// and its rest joined to the second part must give the event of the whole.
TEST(DecodeTest, SplitReadsJoinUp) {
  const std::string inputs[] = {"\x1b[1;5A", "\xf0\x9f\x98\x80", "\x1b[<0;10;5M", "\x1bOP",
                                "\x1b[15~", "\x1b\xc3\xa9"};
  for (const std::string& whole : inputs) {
    std::vector<Event> want = ansiDecoder().decode(whole, true).events;
    // Each input has to be a single event, or a cut between two events would rightly give one
    // early.
    ASSERT_EQ(want.size(), 1u) << testing::PrintToString(whole);
    for (size_t cut = 1; cut < whole.size(); cut++) {
      DecodeResult first = ansiDecoder().decode(whole.substr(0, cut), false);
      EXPECT_TRUE(first.events.empty()) << testing::PrintToString(whole) << " cut " << cut;
      DecodeResult second = ansiDecoder().decode(first.rest + whole.substr(cut), false);
      EXPECT_EQ(second.events, want) << testing::PrintToString(whole) << " cut " << cut;
      EXPECT_EQ(second.rest, "");
    }
  }
}

TEST(DecodeTest, DecoderFromDescription) {
  // The 22 keys in the table of newKeyDecoder plus kcbt, so the ANSI description must give each a
  // sequence of its own.
  EXPECT_EQ(ansiDecoder().seqs.size(), 23u);

  Terminfo ti;
  // Three of these five are kept: kbs is not among the names looked up, and the string of kf1 does
  // not start with ESC.
  ti.strings = {{"kcuu1", "\x1b[A"}, {"kbs", "\x7f"}, {"kf1", "k"}, {"kcbt", "\x1b[Z"},
                {"kf5", "\x1b[99;9~"}};
  KeyDecoder dec = newKeyDecoder(ti);
  EXPECT_EQ(dec.seqs.size(), 3u);
  // By the general rules 99 is no key and the sequence would be swallowed; the F5 shows that the
  // description is tried first.
  EXPECT_EQ(dec.decode("\x1b[99;9~", true).events, std::vector<Event>{K(KeyF5)});
  // A known sequence still being typed waits for the rest.
  EXPECT_EQ(dec.decode("\x1b[99", false).rest, "\x1b[99");
}

// 0 stands for a missing parameter. 9 is 1 + 8, Meta alone, and 16 is 1 + 15, all four bits, with
// Meta and Alt both giving ModAlt.
TEST(DecodeTest, ModifierParameter) {
  EXPECT_EQ(modifiers(0), 0);
  EXPECT_EQ(modifiers(1), 0);
  EXPECT_EQ(modifiers(2), ModShift);
  EXPECT_EQ(modifiers(3), ModAlt);
  EXPECT_EQ(modifiers(5), ModCtrl);
  EXPECT_EQ(modifiers(9), ModAlt);
  EXPECT_EQ(modifiers(16), ModShift | ModAlt | ModCtrl);
}

}  // namespace
}  // namespace harbex::term
