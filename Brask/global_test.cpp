/*
 * Types keys into an editor fixture and checks the text, cursor, messages, registers, marks and
 * undo steps that global commands leave. A plain delete or move to the top is done in one rebuild,
 * while other commands may run line by line. Two tests compare both ways in a pair of editors,
 * using an address or a trailing bar to keep the command from the one-rebuild path.
 */
#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

// Lines are picked before the command first runs, so with .,+1d the lines x2 and x3 are still
// visited after the first deletion took x1 and a.
TEST(Global, RunsTheCommandOnEveryRememberedLine) {
  struct Case {
    const char* keys;
    const char* after;
    const char* message;
    bool error;
  };
  // The s/1/one/ case changes x1, then fails on x2, which has no 1: the first change stays and the
  // error ends the command. With v/./d no line is left to visit, which gives a message but not an
  // error.
  for (const Case& c : std::initializer_list<Case>{
           {":g/x/d<CR>", "a|b|c", "", false},
           {":g/x/d<CR>u", "x1|a|x2|b|x3|c", "", false},
           {":v/x/d<CR>", "x1|x2|x3", "", false},
           {":g!/x/d<CR>", "x1|x2|x3", "", false},
           {":g/x/.,+1d<CR>", "", "", false},
           {":g/x/s/x/y/<CR>", "y1|a|y2|b|y3|c", "", false},
           {":g/x/m0<CR>", "x3|x2|x1|a|b|c", "", false},
           {":g/^/m0<CR>", "c|x3|b|x2|a|x1", "", false},
           {":g/x/t.<CR>", "x1|x1|a|x2|x2|b|x3|x3|c", "", false},
           {":3,$g/x/d<CR>", "x1|a|b|c", "", false},
           {":g/x/s/1/one/<CR>", "xone|a|x2|b|x3|c", "E486: Pattern not found: 1", true},
           {":g/x/g/y/d<CR>", "x1|a|x2|b|x3|c", "E147: Cannot do :global recursive", true},
           {":g/x/v/y/d<CR>", "x1|a|x2|b|x3|c", "E147: Cannot do :global recursive", true},
           {":g/zzz/d<CR>", "x1|a|x2|b|x3|c", "Pattern not found: zzz", false},
           {":v/./d<CR>", "x1|a|x2|b|x3|c", "Pattern found in every line: .", false},
           {":g<CR>", "x1|a|x2|b|x3|c", "E476: Invalid command", true},
           {":gaxad<CR>", "x1|a|x2|b|x3|c", "E492: Not an editor command: gaxad", true},
           {":g1x1d<CR>", "x1|a|x2|b|x3|c", "E146: Regular expressions can't be delimited by letters", true},
           {":g//d<CR>", "x1|a|x2|b|x3|c", "E35: No previous regular expression", true},
           {"/b<CR>:g//d<CR>", "x1|a|x2|x3|c", "", false},
           {":g/x2/<CR>", "x1|a|x2|b|x3|c", "x2", false},
       }) {
    // A new editor for each case, since g//d expects that no search came before it.
    EditorFixture f;
    f.load("x1\na\nx2\nb\nx3\nc\n");
    f.type(c.keys);
    EXPECT_EQ(f.barred(), c.after) << c.keys;
    EXPECT_EQ(f.ed.message(), c.message) << c.keys;
    EXPECT_EQ(f.ed.messageIsError(), c.error) << c.keys;
  }
}

TEST(Global, CursorEndsOnTheLastLineVisited) {
  EditorFixture f;
  f.load("a\n  x\nb\n  x\nc\n");
  f.type(":g/x/<CR><CR>");
  EXPECT_EQ(f.cursor().line, 3);
  EXPECT_EQ(f.cursor().col, 2);
  f.type(":g/x/d<CR>");
  EXPECT_EQ(f.cursor().line, 2);
}

// The bare d goes through one rebuild, which drops 6878 of the 20000 lines and keeps 13122. A
// single u must bring them all back.
TEST(Global, ManyLinesFoundNearTheLastOne) {
  EditorFixture f;
  std::string text, kept;
  for (int i = 1; i <= 20000; ++i) {
    text += std::to_string(i) + "\n";
    if (std::to_string(i).find('5') == std::string::npos) kept += std::to_string(i) + "\n";
  }
  f.load(text);
  f.type(":g/5/d<CR>");
  EXPECT_EQ(f.text() + "\n", kept);
  EXPECT_TRUE(f.ed.lines().valid());
  f.type("u");
  EXPECT_EQ(f.text() + "\n", text);
}

// ":g/x/d" deletes all lines at once; ":g/x/.d" one by one. Both leave
// the same text, cursor and registers.
TEST(Global, DeletingAllAtOnceIsDeletingOneByOne) {
  // The patterns pick some lines, none and all. Of 4 numbered lines x picks 2, of 30 it picks 20,
  // so the deletions both underfill and overflow the nine numbered registers.
  for (const char* pattern : {"x", "q", "^"}) {
    for (int lines : {4, 30}) {
      std::string text = "\"a\nyank me\n";
      for (int i = 0; i < lines; ++i) text += (i % 3 ? "  x " : "  y ") + std::to_string(i) + "\n";
      EditorFixture once, each;
      for (EditorFixture* f : {&once, &each}) {
        f->load(text);
        f->type("jyyjyy");
      }
      once.type(std::string(":g/") + pattern + "/d<CR>");
      each.type(std::string(":g/") + pattern + "/.d<CR>");
      EXPECT_EQ(once.text(), each.text()) << pattern << lines;
      EXPECT_EQ(once.cursor(), each.cursor()) << pattern << lines;
      for (char32_t r : std::u32string_view(U"\"0123456789")) {
        auto a = once.ed.reg(r), b = each.ed.reg(r);
        ASSERT_EQ(a.has_value(), b.has_value()) << pattern << lines << " register " << static_cast<char>(r);
        if (a) {
          EXPECT_EQ(a->text, b->text) << pattern << lines << " register " << static_cast<char>(r);
        }
      }
    }
  }
}

// Ctrl-C during a long command gives it up and leaves the buffer as it
// was before the command; the command before it stays done.
TEST(Global, CtrlCInterruptsLongCommandsAndUndoesThem) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " x\n";
  // The last case changes a line before its global starts, and the interrupt must take that change
  // back too.
  for (const char* keys : {":g/x/s/line/LINE/|s/x/y/<CR>", ":%s/x/y/<CR>", ":g/x/m0|<CR>", ":g/x/d|<CR>",
                           ":g/zzz/d<CR>", ":s/line/L/|g/x/j|<CR>"}) {
    EditorFixture f;
    f.load(text);
    // Leaves an unmodified buffer with one redo waiting. The interrupted command must keep both,
    // so that <C-r> deletes the first line again.
    f.type("ddu");
    f.screen.typeDuringWork("<C-c>");
    f.type(keys);
    EXPECT_EQ(f.text() + "\n", text) << keys;
    EXPECT_EQ(f.ed.message(), "Interrupted") << keys;
    EXPECT_TRUE(f.ed.messageIsError()) << keys;
    EXPECT_FALSE(f.ed.modified()) << keys;
    // One undo step back: the change before the command is the next undo.
    f.type("<C-r>");
    EXPECT_EQ(f.text() + "\n", text.substr(text.find('\n') + 1)) << keys;
  }
  EditorFixture f;
  f.load(text);
  f.screen.typeDuringWork("<C-c>");
  f.type("/nothing<CR>");
  EXPECT_EQ(f.ed.message(), "Interrupted");
  EXPECT_EQ(f.cursor(), (Pos{0, 0}));
}

// ":g/re/m0" and ":g/re/s///" run as one rebuild of the buffer; a "|" at
// the end makes the same commands run line by line. Both must leave the
// same text, marks, cursor, message and undo step.
TEST(Global, MovesAndSubstitutionsAllAtOnceAreOneByOne) {
  const char* text = "  a1 x\nb2\n  x3 a\nc4 x a\nd5\nx6 aaa\n";
  // With 3,$ the picked lines start below the top, so the rebuild takes two replacements, which
  // one u must still undo together.
  for (const char* command : {
           "g/x/m0", "g/^/m0", "3,$g/x/m 0", "v/x/m0", "g/x/s/a/b/", "g/x/s/a/b/g", "g/x/s/a/A\\r/g",
           "g/x/s/z/y/", "g/x/s/z/y/e", "g/x/s/a/b/n", "g/./s/a/b/ge", "2,5g/x/s//y/", "g/x/s/a\\|x/-/gI",
       }) {
    EditorFixture once, each;
    for (EditorFixture* f : {&once, &each}) {
      f->load(text);
      f->type("2Gmbjmx");
    }
    once.type(std::string(":") + command + "<CR>");
    each.type(std::string(":") + command + "|<CR>");
    EXPECT_EQ(once.barred(), each.barred()) << command;
    EXPECT_EQ(once.cursor(), each.cursor()) << command;
    EXPECT_EQ(once.ed.message(), each.ed.message()) << command;
    for (EditorFixture* f : {&once, &each}) f->type("'b");
    EXPECT_EQ(once.cursor(), each.cursor()) << command << " mark b";
    for (EditorFixture* f : {&once, &each}) f->type("'x");
    EXPECT_EQ(once.cursor(), each.cursor()) << command << " mark x";
    for (EditorFixture* f : {&once, &each}) f->type("u");
    EXPECT_EQ(once.text() + "\n", text) << command;
    EXPECT_EQ(each.text() + "\n", text) << command;
  }
}

}  // namespace
}  // namespace brask
