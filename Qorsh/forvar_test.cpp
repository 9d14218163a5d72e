/*
 * Checks the replacement of loop variables in single texts and in whole parsed trees, and the
 * percent test that decides whether a copy is needed. The text cases call the replacement directly
 * with chosen bindings; the tree cases parse a command line first and judge the copy by its
 * displayed text or by its mere existence.
 */
#include "Qorsh/forvar.h"

#include <gtest/gtest.h>

#include "Qorsh/display.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

Shell newShell() { return Shell::create(testkit::rootDrive(), "C:\\work", harbex::Host{}); }

// A form that does not match stays as written: q is no modifier letter, j is not bound, and "$:"
// has no name. An undefined name in a correct form is different: it matches and gives empty text.
TEST(ForVarTest, ReplaceOne) {
  Shell sh = newShell();
  const struct {
    const char* text;
    const char* value;
    const char* want;
  } cases[] = {
      {"echo %i", "a", "echo a"},
      {"echo %I", "a", "echo %I"},  // case sensitive
      {"echo %i%i", "ab", "echo abab"},
      {"echo %~i", "\"b c\"", "echo b c"},
      {"echo %~nxi", "C:\\dir\\file.txt", "echo file.txt"},
      {"echo %~NXi", "C:\\dir\\file.txt", "echo file.txt"},
      {"echo %~dpi", "C:\\dir\\file.txt", "echo C:\\dir\\"},
      {"echo %~qi", "x", "echo %~qi"},
      {"echo 100%", "x", "echo 100%"},
      {"echo %%i", "x", "echo %x"},
      {"echo %j", "x", "echo %j"},
      {"echo %i", "%i", "echo %i"},  // inserted text is not scanned again
      // $NAME: forms: an undefined NAME finds nothing; a broken form stays.
      {"[%~$NOSUCH:i]", "x", "[]"},
      {"[%~dp$NOSUCH:i]", "x", "[]"},
      {"[%~$NOSUCH:j]", "x", "[%~$NOSUCH:j]"},
      {"[%~$NOSUCH]", "x", "[%~$NOSUCH]"},
      {"[%~$:i]", "x", "[%~$:i]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(replaceForVar(sh, c.text, 'i', c.value), c.want) << c.text;
}

TEST(ForVarTest, ReplaceManyInOnePass) {
  Shell sh = newShell();
  ForBindings vars = {{'a', "%b"}, {'b', "two"}, {'c', ""}};
  // The value of a is "%b". It stays in the output as it is, although b is bound as well.
  EXPECT_EQ(replaceForVars(sh, "%a %b [%c]", vars), "%b two []");
  // "%~d" followed by a: the walk stops at the first variable it can name.
  ForBindings withD = {{'a', "C:\\x\\y.txt"}, {'d', "D"}};
  // The binding for a is tried first: d counts as a modifier letter and a follows it, so the
  // result is the drive of the path.
  EXPECT_EQ(replaceForVars(sh, "%~da", withD), "C:");
  // With nothing after the d, the binding for a fails. For d the walk stops at once, with no
  // modifier letters.
  EXPECT_EQ(replaceForVars(sh, "%~d", withD), "D");
}

TEST(ForVarTest, SubstituteCopiesEveryText) {
  Shell sh = newShell();
  // One line that brings together a block, a redirection, both branches of an if, a pipe and a
  // nested loop, so that a text forgotten in the copy leaves a "%i" behind.
  auto parsed = parseLine(
      "(echo %i > %i.txt) & if %i==x (echo yes %i) else echo no %i | find \"%i\" & "
      "for %j in (%i) do echo %j%i");
  ASSERT_FALSE(parsed.error) << parsed.error->message();
  std::string before = display(parsed.node.get());
  NodePtr copy = substitute(sh, parsed.node.get(), {{'i', "v"}});
  EXPECT_EQ(display(parsed.node.get()), before);  // the parsed body is untouched
  std::string after = display(copy.get());
  EXPECT_EQ(after.find("%i"), std::string::npos) << after;
  EXPECT_NE(after.find("v.txt"), std::string::npos) << after;
  // The inner loop's %j must survive next to the replaced %i.
  EXPECT_NE(after.find("%jv"), std::string::npos) << after;
}

TEST(ForVarTest, LongChainsDoNotRecurse) {
  Shell sh = newShell();
  std::string line = "echo %i";
  // Makes a chain of 100001 commands, where a call per command could exhaust the stack.
  for (int i = 0; i < 100000; ++i) line += " & echo %i";
  auto parsed = parseLine(line);
  ASSERT_FALSE(parsed.error) << parsed.error->message();
  NodePtr copy = substitute(sh, parsed.node.get(), {{'i', "v"}});
  EXPECT_NE(copy, nullptr);
}

}  // namespace
}  // namespace qorsh

namespace qorsh {
namespace {

// Covers each node kind with a percent sign in one of its texts, and plain trees for the opposite
// answer. The last loop shows that the variable after "for" does not count by itself.
TEST(HasPercent, AnyTextOfTheTree) {
  struct Case {
    const char* line;
    bool want;
  } cases[] = {
      {"echo plain", false},
      {"echo %a", true},
      {"echo x >%a.txt", true},
      {"(echo a & echo b) >out.txt", false},
      {"(echo a & echo %b)", true},
      {"echo a | find \"%c\"", true},
      {"if %a==x echo y", true},
      {"if a==b (echo y) else echo %z", true},
      {"if a==b (echo y) else echo z", false},
      {"for %i in (%a) do echo i", true},
      {"for %i in (1 2) do echo %i", true},
      {"for %i in (1 2) do echo i", false},
      {"echo a && echo b || echo c", false},
  };
  for (const auto& c : cases) {
    auto parsed = parseLine(c.line);
    ASSERT_FALSE(parsed.error) << c.line;
    EXPECT_EQ(hasPercent(parsed.node.get()), c.want) << c.line;
  }
  // A null tree has no text, so the answer is false.
  EXPECT_FALSE(hasPercent(nullptr));
}

}  // namespace
}  // namespace qorsh
