/*
 * Checks the expansion forms against tables of inputs and expected texts, from whole lines down to
 * the single helpers. Tests on plain text start from newShell, where X is "Hello World" and Y is
 * not set, and add startBatch when they need batch parameters. A failed EXPECT prints its input
 * and the loop goes on, so one run shows all the wrong rows of a table. File sizes and directory
 * searches run on a fake host with files of its own, and the last test feeds in megabyte texts.
 */
#include "Qorsh/expand.h"

#include <gtest/gtest.h>

#include "Qorsh/batch.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// The empty Host has no files, so the z modifier gives the empty text here.
Shell newShell() {
  Shell sh = Shell::create(testkit::rootDrive(), "C:\\work", harbex::Host{});
  sh.setVar("X", "Hello World");
  return sh;
}

// args must not be empty: its first entry is copied into name before the vector is moved away.
// path is not set here, so "%~dp0" works from args[0].
void startBatch(Shell& sh, std::vector<std::string> args) {
  sh.batch = std::make_shared<BatchFile>();
  sh.batch->name = args[0];
  sh.batch->args = std::move(args);
}

struct Case {
  std::string in, out;
};

void expectPercent(const Shell& sh, bool batch, const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(expandPercent(sh, c.in, batch), c.out) << (batch ? "batch: " : "prompt: ") << c.in;
}

TEST(ExpandPercent, PromptMode) {
  Shell sh = newShell();
  // In "%1 %*" the text between the signs is the undefined name "1 ", so the first sign is kept,
  // and the second one has no partner and is kept too.
  expectPercent(sh, false, {
      {"%X%", "Hello World"},
      {"%x%!", "Hello World!"},
      {"%Y%", "%Y%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%", "%"},
      {"a%Y%X%b", "a%YHello Worldb"},
      {"%1 %*", "%1 %*"},
      {"%X", "%X"},
      {"no signs", "no signs"},
  });
}

TEST(ExpandPercent, BatchModeWithoutArguments) {
  Shell sh = newShell();
  // sh.batch stays null, so "%~dp0" finds neither a parameter nor a closing sign and loses just
  // its "%". In "50% and 60%" the name is " and 60", which is undefined and goes together with
  // both signs.
  expectPercent(sh, true, {
      {"%Y%", ""},
      {"100%", "100"},
      {"%%", "%"},
      {"%%%", "%"},
      {"%%i", "%i"},
      {"50% and 60%", "50"},
      {"a%= inline note =%b", "ab"},
      {"%== note ==% x", " x"},
      {"a%Y%b", "ab"},
      {"%X%%X%", "Hello WorldHello World"},
      {"%~dp0", "~dp0"},
  });
}

TEST(ExpandPercent, SubstringsAndReplacements) {
  Shell sh = newShell();
  sh.setVar("A", "aaa");
  // X has 11 characters: "~6,-20" would end at -9 and is raised to 6, which leaves nothing. In
  // "%X:o=%X%" the second sign closes the reference, which deletes each o, and the "X%" left over
  // is plain text.
  expectPercent(sh, false, {
      {"%X:~0,5%", "Hello"},
      {"%X:~-5%", "World"},
      {"%X:~3,-3%", "lo Wo"},
      {"%X:~20%", ""},
      {"%X:~2,x%", ""},
      {"%X:~x%", "Hello World"},
      {"%X:~%", "Hello World"},
      {"%X:~ 6 %", "World"},
      {"%X:~-20,3%", "Hel"},
      {"%X:~6,-20%", ""},
      {"%X:~+6,+2%", "Wo"},
      {"%X:~5x%", "Hello World"},
      // Numbers beyond 64 bits stick at the ends of the range.
      {"%X:~-99999999999999999999,5%", "Hello"},
      {"%X:~99999999999999999999%", ""},
      {"%X:~0,99999999999999999999%", "Hello World"},
      {"%X:~6,9223372036854775807%", "World"},
      {"%X:~0,-99999999999999999999%", ""},
      {"%X:o=0%", "Hell0 W0rld"},
      {"%X:WORLD=you%", "Hello you"},
      {"%X:l=%", "Heo Word"},
      {"%X:*l=%", "lo World"},
      {"%X:*WOR=%", "ld"},
      {"%X:*=abc%", "Hello World"},
      {"%X:*zz=abc%", "Hello World"},
      {"%X:=abc%", "Hello World"},
      {"%X:%", "Hello World"},
      {"%X:abc%", "Hello World"},
      {"%X:o=%X%", "Hell WrldX%"},
      {"%A:aa=b%", "ba"},
      {"%Y:~0,1%", "%Y:~0,1%"},
  });
}

TEST(Substring, CountsCharacters) {
  const std::string uber = "\u00DCber";  // Ü is two bytes
  struct S {
    std::string value, range, out;
  };
  // The characters of the first value begin at bytes 0, 2, 3 and 4, so "-4,1" starts at 0 and
  // takes two bytes. The literal is split after "\xff" because a b right behind it would be read
  // as another hex digit.
  std::vector<S> cases = {
      {uber, "0,1", "\u00DC"},
      {uber, "1", "ber"},
      {uber, "-3", "ber"},
      {uber, "-4,1", "\u00DC"},
      {uber, "0,-3", "\u00DC"},
      {uber, "3,5", "r"},
      {"\u20AC\U0001F600x", "1,1", "\U0001F600"},  // three and four bytes
      {"\u20AC\U0001F600x", "-1", "x"},
      // Bytes that are not UTF-8 count one each, a cut-off sequence too.
      {"a\xff" "b", "1,1", "\xff"},
      {"\xc3" "ab", "0,1", "\xc3"},
      {"\xe2\x82" "x", "1", "\x82" "x"},
      {"\xc3\xbc", "0,1", "\xc3\xbc"},
  };
  for (const S& c : cases) EXPECT_EQ(substring(c.value, c.range), c.out) << c.value << " ~" << c.range;
}

TEST(ReplaceVar, ComparesCodePointsAtTheValuesOwnOffsets) {
  const std::string kelvin = "\u212A";  // folds to "k", three bytes against one
  struct R {
    std::string value, search, replacement, out;
  };
  // In the first row the match is bytes 6 to 8 of the value; offsets taken from a folded copy
  // would be 2 to 4 and cut through the three-byte signs. The last row needs the fall-back in the
  // search: a third a keeps two letters matched, and the match is found at 3.
  std::vector<R> cases = {
      {kelvin + kelvin + "ab", "AB", "!", kelvin + kelvin + "!"},
      {"x" + kelvin + "y", "k", "-", "x-y"},
      {kelvin + "ab", "kA", "!", "!b"},
      {"a\u017Fb", "S", "_", "a_b"},  // long s
      {"\u03B1\u03C2", "\u03A3", "s", "\u03B1s"},  // final sigma
      {"\u00C9t\u00E9", "\u00E9", "e", "ete"},
      {"a\xff" "b\xfe", "\xff", "-", "a-b\xfe"},
      {"abcabd", "*ABD", "x", "x"},
      // A search never matches part of a character.
      {"\u00DCber", "\xc3", "x", "\u00DCber"},
      {"\u00DCber", "\x9c", "x", "\u00DCber"},
      {"\u00DCber", "*\x9c", "x", "\u00DCber"},
      {"\u00DCber", "\u00FC", "U", "Uber"},
      {"aaaaab", "aab", "!", "aaa!"},
  };
  for (const R& c : cases)
    EXPECT_EQ(replaceVar(c.value, c.search, c.replacement), c.out) << c.value << " / " << c.search;
}

TEST(ExpandPercent, BatchParameters) {
  Shell sh = newShell();
  startBatch(sh, {"test.bat", "a", "\"b c\"", "d"});
  // q is no modifier, so in "%~q1%X%" the text "~q1" is taken as an undefined name and vanishes; X
  // is then plain text, and the last sign has no partner and is dropped.
  expectPercent(sh, true, {
      {"%1", "a"},
      {"%2", "\"b c\""},
      {"%~2", "b c"},
      {"%*", "a \"b c\" d"},
      {"%0", "test.bat"},
      {"[%5]", "[]"},
      {"%~dp0", "C:\\work\\"},
      {"%~nx0", "test.bat"},
      {"%~x0", ".bat"},
      {"%~n0", "test"},
      {"%~d0", "C:"},
      {"%~p0", "\\work\\"},
      {"%~f0", "C:\\work\\test.bat"},
      {"%~DPNX0", "C:\\work\\test.bat"},
      {"%~f2", "C:\\work\\b c"},
      {"%~z1", ""},
      {"[%~5]", "[]"},
      {"[%~dp5]", "[]"},
      {"%~q1", "~q1"},
      {"%~q1%X%", "X"},
      {"%%1", "%1"},
  });
  // Prompt mode knows no parameters.
  EXPECT_EQ(expandPercent(sh, "%1", false), "%1");

  // %3 now asks for args[4], one past the end, and is empty. %0 and %* do not move with the shift.
  sh.batch->shift = 1;
  expectPercent(sh, true, {{"%1", "\"b c\""}, {"%3", ""}, {"%*", "a \"b c\" d"}, {"%0", "test.bat"}});

  // The shift is still 1, and now even %0 has no argument to read.
  sh.batch->args.clear();
  expectPercent(sh, true, {{"[%0]", "[]"}, {"[%*]", "[]"}});
}

// In a label reached by CALL, %0 is the label and %* the arguments as
// written, while the modifiers of 0 describe the file itself.
TEST(ExpandPercent, LabelContext) {
  Shell sh = newShell();
  // startBatch puts the label into name, so the lines below set name and path to the file. argText
  // keeps the "=" that is gone from the split arguments, and %* shows it.
  startBatch(sh, {":sub", "x", "1"});
  sh.batch->name = "bin\\r.bat";
  sh.batch->path = "C:\\work\\bin\\r.bat";
  sh.batch->argText = "x=1";
  expectPercent(sh, true, {
      {"%0 %~0", ":sub :sub"},
      {"%~dp0|%~nx0|%~f0", "C:\\work\\bin\\|r.bat|C:\\work\\bin\\r.bat"},
      {"[%*] %1 %2", "[x=1] x 1"},
  });
}

TEST(TildeArg, ReadsModifiersUpToADigit) {
  // Four letters and the digit make a length of 5, and "rest" is not looked at. The letters keep
  // their case, as modify lowers them itself.
  auto t = tildeArg("dpNX0rest");
  // ASSERT leaves the test at once, since the lines below read through the optional and need it to
  // hold a value.
  ASSERT_TRUE(t);
  EXPECT_EQ(t->modifiers, "dpNX");
  EXPECT_EQ(t->digit, 0);
  EXPECT_EQ(t->length, 5u);
  t = tildeArg("9");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->modifiers, "");
  EXPECT_EQ(t->digit, 9);
  // These run out before a digit or meet a character that is no modifier, such as q, a blank or
  // "%".
  for (const char* bad : {"", "dp", "q1", "d p0", "%1"}) EXPECT_FALSE(tildeArg(bad)) << bad;

  t = tildeArg("dp$PATH:1x");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->modifiers, "dp");
  EXPECT_EQ(t->searchVar, "PATH");
  EXPECT_EQ(t->digit, 1);
  EXPECT_EQ(t->length, 9u);
  // The name runs up to the colon and may hold a blank. The colon is at 8 and the digit at 9, so
  // 10 characters are taken.
  t = tildeArg("$my dirs:0");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->searchVar, "my dirs");
  EXPECT_EQ(t->length, 10u);
  // The name has no colon after it, is empty, or is not followed by a digit.
  for (const char* bad : {"$PATH", "$PATH:", "$PATH:x", "$:1", "d$PATH1"})
    EXPECT_FALSE(tildeArg(bad)) << bad;
}

TEST(Modify, PartsOfThePath) {
  Shell sh = newShell();
  struct M {
    std::string value, mods, out;
  };
  std::vector<M> cases = {
      {"\"\"", "f", ""},
      {"\"a b.txt\"", "", "a b.txt"},
      {"x.tar.gz", "nx", "x.tar.gz"},
      {"x.tar.gz", "x", ".gz"},
      {"..\\up\\f", "dp", "C:\\up\\"},
      {"C:\\", "f", "C:\\"},
      {"C:\\", "n", ""},
      {"C:\\noext", "x", ""},
      {"C:\\dir\\.hidden", "n", ""},
      {"Q:\\x\\y.txt", "f", "Q:\\x\\y.txt"},  // drive not in the map
      {"Q:\\x\\y.txt", "nx", "y.txt"},
  };
  for (const M& c : cases) EXPECT_EQ(modify(sh, c.value, c.mods), c.out) << c.value << " ~" << c.mods;
}

TEST(Modify, SizeOfAFile) {
  testkit::FakeHostShell t;
  t.files->addFile("/dir/five.txt", "12345");

  // A reference into t, so changes made through it are seen by the fake host's own shell.
  Shell& sh = t.sh;
  std::string shellDir = "C:\\dir";

  EXPECT_EQ(modify(sh, "\"" + shellDir + "\\five.txt\"", "z"), "5");
  EXPECT_EQ(modify(sh, shellDir + "\\missing.txt", "z"), "");

  // The $NAME: form finds the file in the directories the variable lists.
  t.files->addFile("/dir/bin/tool.exe", "x");
  // Mode 0744 includes the owner's execute bit, which matters because the search without the
  // extension accepts only programs. "plain" is added without a mode and is not found as
  // "plain.exe".
  t.files->addFile("/dir/bin/prog", "#!/bin/sh\n", 0744);
  t.files->addFile("/dir/bin/plain", "x");
  // The list takes the directory loop through its cases: a directory that does not exist, an empty
  // piece, a quoted piece with a closing backslash, and a plain one.
  sh.setVar("DIRS", "C:\\nowhere;;\"" + shellDir + "\\bin\\\";" + shellDir);
  struct F {
    std::string value, mods, var, out;
  };
  // "dirs" shows that the variable's case does not matter, and "five.txt" is found in the last
  // directory after bin turns out not to have it. "PROG.COM" gives "prog", since the modifiers
  // work on the path that was found and not on the name asked for.
  std::vector<F> found = {
      {"tool.exe", "", "DIRS", shellDir + "\\bin\\tool.exe"},
      {"\"tool.exe\"", "dp", "dirs", shellDir + "\\bin\\"},
      {"tool.exe", "nx", "DIRS", "tool.exe"},
      {"five.txt", "z", "DIRS", "5"},
      {"bin", "", "DIRS", ""},  // a directory is no file
      {"missing.exe", "", "DIRS", ""},
#ifndef _WIN32
      // A Windows program's name finds the program without its extension.
      {"prog.exe", "", "DIRS", shellDir + "\\bin\\prog"},
      {"PROG.COM", "nx", "DIRS", "prog"},
#endif
      {"plain.exe", "", "DIRS", ""},
      {"tool.exe", "", "UNDEFINED", ""},
      {"", "", "DIRS", ""},
  };
  for (const F& f : found)
    EXPECT_EQ(modifyFound(sh, f.value, f.mods, f.var), f.out) << f.value << " ~" << f.mods;
}

TEST(ExpandDelayed, OnlyWhenSwitchedOn) {
  Shell sh = newShell();
  // In "^^!X!" the first caret protects the second, so the reference behind them is still
  // expanded.
  std::vector<Case> cases = {
      {"!X!", "Hello World"},
      {"a!!b", "ab"},
      {"Wow^!", "Wow!"},
      {"^^!X!", "^Hello World"},
      {"a^^b", "a^^b"},
      {"[!Y!]", "[]"},
      {"a!b", "ab"},
      {"!X:~0,5! !X:o=0!", "Hello Hell0 W0rld"},
      {"!X!^", "Hello World"},
      {"%X%!", "%X%"},
  };
  // This round relies on delayed expansion being off in a new shell, so it has to run before the
  // switch below.
  for (const Case& c : cases) EXPECT_EQ(expandDelayed(sh, c.in), c.in) << "off: " << c.in;
  sh.delayed = true;
  for (const Case& c : cases) EXPECT_EQ(expandDelayed(sh, c.in), c.out) << "on: " << c.in;
}

// Megabyte-sized inputs, with patterns that would be slow to scan again and
// again; their speed is measured in the benchmarks.
TEST(Expand, MegabyteInputs) {
  Shell sh = newShell();
  sh.delayed = true;
  std::string a(1 << 20, 'a');
  sh.setVar("BIG", a);
  std::string refs;
  while (refs.size() < (1u << 20)) refs += "%X%%Y%!X!";
  // Nearly every position in the value agrees with 2000 letters before failing at the b. Comparing
  // afresh each time would take about two billion steps, while foldMatches reads the value once.
  std::string search(2000, 'a');
  search += 'b';

  std::string p = expandPercent(sh, refs, false);
  std::string b = expandPercent(sh, refs, true);
  std::string d = expandDelayed(sh, refs);
  std::string r = replaceVar(a, search, "x");
  // One reference whose name is a megabyte long; it is undefined, so in batch mode it vanishes
  // whole.
  std::string s = expandPercent(sh, "%" + a + "%", true);
  // At the prompt each sign opens an empty reference with its neighbour, so it is written out and
  // the scan moves on by one; the last sign has no neighbour and is kept as well.
  std::string pct(1 << 20, '%');
  std::string q = expandPercent(sh, pct, false);

  // The value holds no b, so nothing matches and it comes back unchanged.
  EXPECT_EQ(r, a);
  EXPECT_EQ(q, pct);
}

}  // namespace
}  // namespace qorsh
