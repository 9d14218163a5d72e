/*
 * Drives the editor's command line through typed keys and checks what the user would then see:
 * cursor, text, options and status message. The table tests build a fresh fixture for each row, so
 * no option, mark or message carries over from one row to the next. A row loads its text, types
 * the command and Enter, and then compares the results, with the command added to most failure
 * messages. Some tests call exCommand directly, where a failure comes back as a returned error and
 * the line takes no leading colon.
 */
#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

std::string tenLines() {
  std::string t;
  for (int i = 1; i <= 10; ++i) t += "line " + std::to_string(i) + "\n";
  return t;
}

TEST(Ex, AddressesMoveTheCursor) {
  struct Case {
    const char* command;
    std::int64_t line;  // 0-based result; -1: the error below
    const char* error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"5", 4, ""},
           {"0", 0, ""},
           {"$", 9, ""},
           {".+2", 4, ""},
           {"+", 3, ""},
           {"-", 1, ""},
           {"3;+2", 4, ""},
           {"1,", 0, ""},
           {"/line 7/", 6, ""},
           {"?line 1?", 0, ""},
           {"/line 1/", 9, ""},  // the next match after the cursor line
           {"/nothing/", -1, "E486: Pattern not found: nothing"},
           {"999", -1, "E16: Invalid range"},
           {"1-5", -1, "E16: Invalid range"},
           {"'z", -1, "E20: Mark not set"},
           {"99999999999999999999", -1, "E16: Invalid range"},
       }) {
    EditorFixture f;
    f.load(tenLines());
    f.ed.setCursor({2, 0});
    f.type(std::string(":") + c.command + "<CR>");
    if (c.line >= 0) {
      EXPECT_EQ(f.cursor().line, c.line) << c.command;
      EXPECT_EQ(f.ed.message(), "") << c.command;
    } else {
      // A failed address must leave the cursor where it started.
      EXPECT_EQ(f.cursor().line, 2) << c.command;
      EXPECT_EQ(f.ed.message(), c.error) << c.command;
      EXPECT_TRUE(f.ed.messageIsError());
    }
  }
}

TEST(Ex, BarSeparatesCommands) {
  struct Case {
    const char* text;
    const char* keys;
    const char* want;  // lines joined by "|"
    const char* message;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"ac", ":s/a/b/|s/c/d/<CR>", "bd", ""},
           {"ac", ":s/a/b/ | s/c/d/<CR>", "bd", ""},
           // A backslash keeps the bar in the pattern, as alternation.
           {"ac", ":s/a\\|c/X/g<CR>", "XX", ""},
           // The first error stops the rest.
           {"ac", ":s/z/b/|s/c/d/<CR>", "ac", "E486: Pattern not found: z"},
           // ":g" runs the whole rest on every line.
           {"xz\nq\nxz", ":g/x/s/x/y/|s/z/w/<CR>", "yw|q|yw", ""},
           {"a\nb\nc", ":2|d<CR>", "a|c", ""},
           {"a\nb\nc", ":1d|$d<CR>", "b", ""},
       }) {
    EditorFixture f;
    f.load(c.text);
    f.type(c.keys);
    EXPECT_EQ(f.barred(), c.want) << c.keys;
    EXPECT_EQ(f.ed.message(), c.message) << c.keys;
  }
  {
    // Any number of commands on one line.
    EditorFixture many;
    // Each of the 5000 substitutions changes the first "a" still left, so the text ends as all "b"
    // only if every one of them ran. The 100000 extra bars add empty commands, which must succeed
    // without doing anything. Handling each bar by a nested call would go about 105,000 levels
    // deep.
    many.load(std::string(5000, 'a'));
    std::string line;
    for (int i = 0; i < 5000; ++i) line += "s/a/b/|";
    EXPECT_TRUE(many.ed.exCommand(line + std::string(100000, '|')));
    EXPECT_EQ(many.text(), std::string(5000, 'b'));
  }
  EditorFixture f;
  f.type(":set nu | set list<CR>");
  EXPECT_TRUE(f.ed.options().number);
  EXPECT_TRUE(f.ed.options().list);
  f.files.files["a.txt"] = "a\n";
  ASSERT_TRUE(f.ed.open("a.txt"));
  // The "x" empties the line, so the file written holds only the newline. The write comes before
  // the quit, which would otherwise be refused for unsaved changes.
  f.type("x:w|q<CR>");
  EXPECT_EQ(f.files.files["a.txt"], "\n");
  EXPECT_FALSE(f.ed.modified());
  // The bar is the shell's after ":r !" and ":w !".
  EditorFixture g;
  g.type(":r !echo a|b<CR>");
  EXPECT_EQ(g.ed.message(), "E319: Sorry, the command is not available in this version: there is no shell");
  g.type(":w !echo a|b<CR>");
  EXPECT_EQ(g.ed.message(), "E319: Sorry, the command is not available in this version: there is no shell");
}

TEST(Ex, AnAddressSetsThePreviousContext) {
  EditorFixture f;
  f.load(tenLines());
  f.type(":7<CR>''");
  EXPECT_EQ(f.cursor().line, 0);
}

TEST(Ex, CommandWordsAndAbbreviations) {
  struct Case {
    const char* command;
    const char* message;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", ""},
           {"\" a note", ""},
           {"=", "10"},
           {".=", "3"},
           {"ex", "E492: Not an editor command: ex"},
           {"  3xyz  ", "E492: Not an editor command: 3xyz"},
           {"se ts=3", ""},
           {"set ts?", "  tabstop=8"},
           {"mark ab", "E191: Argument must be a letter or forward/backward quote"},
           {"ma a", ""},
           {"ka", ""},
           {"k b", ""},
           {"noh", ""},
           {"f", "\"[No Name]\" 10 lines --30%--"},
       }) {
    EditorFixture f;
    f.load(tenLines());
    f.ed.setCursor({2, 0});
    f.type(std::string(":") + c.command + "<CR>");
    EXPECT_EQ(f.ed.message(), c.message) << c.command;
  }
}

TEST(Ex, MarksFromTheCommandLine) {
  EditorFixture f;
  f.load(tenLines());
  f.type(":4ka<CR>:6mark b<CR>gg'a");
  EXPECT_EQ(f.cursor().line, 3);
  f.type("'b");
  EXPECT_EQ(f.cursor().line, 5);
  f.type(":'a<CR>");
  EXPECT_EQ(f.cursor().line, 3);
}

TEST(Ex, QuitNeedsTheChangesWrittenOrForce) {
  EditorFixture f;
  f.load("a");
  f.type("x:q<CR>");
  EXPECT_EQ(f.ed.message(), "E37: No write since last change (add ! to override)");
  f.type(":q!<CR>");
  EXPECT_EQ(f.ed.message(), "");
  // run() returned because of the quit, not at the end of the keys.
  EditorFixture g;
  // The keys after ":q" would insert an "x" if they were still handled, so the empty text shows
  // that they weren't.
  g.screen.type(":q<CR>ix");
  EXPECT_TRUE(g.ed.run());
  EXPECT_EQ(g.text(), "");
}

TEST(Ex, ExportedExReturnsErrorsAndShowsOutput) {
  EditorFixture f;
  f.load(tenLines());
  // One "set" can both change an option and query another; only the query leaves a message.
  EXPECT_TRUE(f.ed.exCommand("set nu ts?"));
  EXPECT_EQ(f.ed.message(), "  tabstop=8");
  auto s = f.ed.exCommand("bogus");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "E492: Not an editor command: bogus");
  EXPECT_TRUE(f.ed.exCommand("+5"));
  EXPECT_EQ(f.cursor().line, 5);
}

// After each command a plain ":set" lists just the options that differ from their defaults, so a
// bare header means nothing was changed. Arguments apply from left to right and stop at the first
// error without undoing earlier ones: "ts=4 xyz sw=2" keeps tabstop=4 and never reaches sw. Values
// 0 and 1001 are both refused with the same message.
TEST(Set, OptionsAndTheirErrors) {
  struct Case {
    const char* command;
    const char* message;
    const char* after;  // what ":set" shows afterwards
  };
  for (const Case& c : std::initializer_list<Case>{
           {"set", "--- Options ---", "--- Options ---"},
           {"set ts=4 nu", "", "number tabstop=4"},
           {"set all", "noautoindent noexpandtab fileformat=unix nohlsearch noignorecase noincsearch nolist "
                       "nonumber noreadonly shiftwidth=8 nosmartcase syntax tabstop=8 wrap", "--- Options ---"},
           {"set ts", "  tabstop=8", "--- Options ---"},
           {"set nu nonu", "", "--- Options ---"},
           {"set invnu", "", "number"},
           {"set nu!", "", "number"},
           {"set nowrap ai et list ic ro", "", "autoindent expandtab ignorecase list readonly nowrap"},
           {"set ts=0", "E487: Argument must be positive: ts=0", "--- Options ---"},
           {"set sw=1001", "E487: Argument must be positive: sw=1001", "--- Options ---"},
           {"set sw:7", "", "shiftwidth=7"},
           {"set nu=1", "E474: Invalid argument: nu=1", "--- Options ---"},
           {"set ff=mac", "E474: Invalid argument: ff=mac", "--- Options ---"},
           {"set ts=4 xyz sw=2", "E518: Unknown option: xyz", "tabstop=4"},
           {"set ff?", "  fileformat=unix", "--- Options ---"},
       }) {
    EditorFixture f;
    f.load("x");
    f.screen.resize(200, 10);  // wide enough for every answer on the status line
    f.type(std::string(":") + c.command + "<CR>");
    EXPECT_EQ(f.ed.message(), c.message) << c.command;
    f.type(":set<CR>");
    EXPECT_EQ(f.ed.message(), c.after) << c.command;
  }
}

// Setting the format back to unix doesn't clear the modified flag, although the text is the same
// as at the start.
TEST(Set, FileFormatMakesTheBufferModified) {
  EditorFixture f;
  f.load("x\n");
  f.type(":set ff=dos<CR>");
  EXPECT_TRUE(f.ed.modified());
  f.type(":set ff=unix<CR>");
  EXPECT_TRUE(f.ed.modified());
  EXPECT_EQ(f.ed.text(), "x\n");
}

}  // namespace
}  // namespace brask
