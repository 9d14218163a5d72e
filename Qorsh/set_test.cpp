/*
 * Calls biSet with the text that follows the word SET and checks the stored variables, the
 * captured output and ERRORLEVEL. biSet itself passes /p and /a on to setPrompt and setArith, so
 * those are tested through the same entry. Shells start with no variables, which lets listings be
 * compared in full. ERRORLEVEL is set by hand before some calls, because a successful SET leaves
 * the old value standing.
 */
#include "Qorsh/set.h"

#include <gtest/gtest.h>

#include "Qorsh/arith.h"
#include "Qorsh/batch.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// A shell in C:\ with no files layer, reading input, and with no variables
// but those a test sets.
struct Fixture : testkit::TestShell {
  explicit Fixture(std::string input = "")
      : TestShell({.cwd = "C:\\", .files = false}, std::move(input)) {
    // Drops whatever variables the shell was created with, so they cannot show up in a listing.
    sh.vars.clear();
  }
};

// "<unset>" keeps a missing variable apart from one that holds an empty value.
std::string value(const Shell& sh, std::string_view name) {
  const EnvVar* v = sh.storedVar(name);
  return v ? v->value : "<unset>";
}

TEST(SetTest, SetListRemove) {
  Fixture f;
  biSet(f.sh, " x=1");
  biSet(f.sh, " Path=a;b");
  biSet(f.sh, " xy=2");
  f.sh.errorlevel = 7;
  // The argument is a prefix matched without regard to case: X finds x and xy, shown with the
  // names as they were first typed.
  biSet(f.sh, " X");
  EXPECT_EQ(f.out->text(), "x=1\r\nxy=2\r\n");
  EXPECT_EQ(f.sh.errorlevel, 7);  // listing leaves it alone
  f.out->clear();
  // An empty prefix matches all three variables, sorted by their upper-case keys.
  biSet(f.sh, "");
  EXPECT_EQ(f.out->text(), "Path=a;b\r\nx=1\r\nxy=2\r\n");
  biSet(f.sh, " x=");
  EXPECT_EQ(value(f.sh, "x"), "<unset>");
}

// The first = splits name from value, and blanks on either side of it are kept, so " z = 1" sets
// "z " to " 1". With quotes, the text between the first and last quote counts, which drops "junk"
// but keeps the inner quotes of q. A switch other than /a or /p is taken as part of a name.
TEST(SetTest, NamesAndQuotes) {
  const struct {
    const char* args;
    const char* name;
    const char* want;
  } cases[] = {
      {" \"y=a b\" junk", "y", "a b"},
      {" z = 1", "z ", " 1"},
      {" a=b=c", "a", "b=c"},
      {" \"q=\"x\"\"", "q", "\"x\""},
      {" /x=1", "/x", "1"},
      {" \"w=a^", "w", "a^"},  // no closing quote: the opening one goes alone
  };
  for (const auto& c : cases) {
    Fixture f;
    biSet(f.sh, c.args);
    EXPECT_EQ(value(f.sh, c.name), c.want) << c.args;
  }
}

TEST(SetTest, Failures) {
  Fixture f;
  biSet(f.sh, " =5");
  EXPECT_EQ(f.err->text(), "The syntax of the command is incorrect.\r\n");
  EXPECT_EQ(f.sh.errorlevel, 1);
  f.err->clear();
  f.sh.errorlevel = 0;
  biSet(f.sh, " qqq ");
  EXPECT_EQ(f.err->text(), "Environment variable qqq not defined\r\n");
  EXPECT_EQ(f.sh.errorlevel, 1);
  f.sh.errorlevel = 0;
  // Listing looks only at stored variables, so the prefix finds nothing here.
  biSet(f.sh, " cd");  // dynamic variables are never listed
  EXPECT_EQ(f.sh.errorlevel, 1);
}

TEST(SetTest, Prompt) {
  // Each /p takes one line and must leave the next for the following call; the CR is not part of
  // the value.
  Fixture f("Ann\r\nrest\n");
  biSet(f.sh, " /p name=Your name: ");
  EXPECT_EQ(f.out->text(), "Your name: ");
  EXPECT_EQ(value(f.sh, "name"), "Ann");
  biSet(f.sh, " /P \"other=> \" junk");
  EXPECT_EQ(value(f.sh, "other"), "rest");

  // At the end of input nothing is stored and the ERRORLEVEL is 1.
  biSet(f.sh, " /p name=again");
  EXPECT_EQ(value(f.sh, "name"), "Ann");
  EXPECT_EQ(f.sh.errorlevel, 1);

  // A last line without a line end still counts as a line.
  Fixture g("partial");
  biSet(g.sh, " /p v=");
  EXPECT_EQ(value(g.sh, "v"), "partial");

  // An empty line stores an empty value, whereas a plain "set v=" removes the variable.
  Fixture e("\n");
  biSet(e.sh, " /p v=");
  EXPECT_EQ(value(e.sh, "v"), "");
}

// Quotes go only when they enclose the whole prompt: in "a" b the text ends in b, so both stay,
// and a lone quote is too short to be a pair.
TEST(SetTest, PromptTextInQuotesIsShownWithoutThem) {
  const struct {
    const char* args;
    const char* shown;
  } cases[] = {
      {" /p name=\"Your name: \"", "Your name: "},
      {" /p name=\"Your name: \"  ", "Your name: "},
      {" /p =\"*\"", "*"},
      {" /p \"name=Your name: \"", "Your name: "},
      {" /p name=\"a\" b", "\"a\" b"},
      {" /p name=\"", "\""},
  };
  for (const auto& c : cases) {
    Fixture f("x\n");
    biSet(f.sh, c.args);
    EXPECT_EQ(f.out->text(), c.shown) << c.args;
  }
}

// A read that Ctrl+C cuts short stores nothing, even a part of a line.
TEST(SetTest, InterruptedPromptStoresNothing) {
  class Interrupted : public harbex::Reader {
   public:
    // Hands out one byte before failing, so the reader already holds a partial line when the
    // interrupt arrives.
    harbex::Result<size_t> read(char* buf, size_t len) override {
      if (given_) return harbex::makeError("interrupt", harbex::ErrKind::Interrupted);
      given_ = true;
      buf[0] = 'a';
      return size_t{1};
    }

   private:
    bool given_ = false;
  };
  Fixture f;
  f.sh.setVar("v", "old");
  f.sh.fds[0] = std::make_shared<FDesc>(FDesc{std::make_shared<Interrupted>(), nullptr});
  biSet(f.sh, " /p v=");
  EXPECT_EQ(value(f.sh, "v"), "old");
  EXPECT_EQ(f.sh.errorlevel, 1);
}

TEST(SetTest, PromptWithoutNameOnlyShowsText) {
  Fixture f;
  biSet(f.sh, " /p \"=no newline\"");
  EXPECT_EQ(f.out->text(), "no newline");
  EXPECT_TRUE(f.sh.vars.empty());

  // Without an = the call fails before it shows or reads anything.
  Fixture g;
  biSet(g.sh, " /p novalue");
  EXPECT_EQ(g.err->text(), "The syntax of the command is incorrect.\r\n");
  EXPECT_EQ(g.sh.errorlevel, 1);
}

TEST(SetTest, Arith) {
  Fixture f;
  f.sh.interactive = true;
  biSet(f.sh, " /a 1+2*3");
  EXPECT_EQ(f.out->text(), "7");
  f.out->clear();
  // Quotes are removed before evaluation, leaving x=5, y=x*2; the second part sees the x just
  // stored and gives 10.
  biSet(f.sh, " /A \"x=5\", y=x*2");
  EXPECT_EQ(value(f.sh, "x"), "5");
  EXPECT_EQ(value(f.sh, "y"), "10");
  biSet(f.sh, " /a r=random");
  // The number varies, so the test checks only that something was stored.
  EXPECT_NE(value(f.sh, "r"), "<unset>");

  // The result is shown only when the shell is interactive and no batch file is running; each
  // condition is switched off in turn.
  f.sh.batch = std::make_shared<BatchFile>();
  f.out->clear();
  biSet(f.sh, " /a 1+1");
  EXPECT_EQ(f.out->text(), "");
  f.sh.batch.reset();

  f.sh.interactive = false;
  biSet(f.sh, " /a 1+1");
  EXPECT_EQ(f.out->text(), "");

  f.sh.errorlevel = 0;
  biSet(f.sh, " /a 1/0");
  EXPECT_EQ(f.err->text(), "Divide by zero error.\r\n");
  EXPECT_EQ(f.sh.errorlevel, 1073750993);
  f.err->clear();
  // An empty expression is an error with its own ERRORLEVEL, different from that of a division by
  // zero.
  biSet(f.sh, " /a");
  EXPECT_EQ(f.err->text(), "Missing operand.\r\n");
  EXPECT_EQ(f.sh.errorlevel, 1073750988);
}

}  // namespace
}  // namespace qorsh
