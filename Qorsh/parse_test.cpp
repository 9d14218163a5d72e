/*
 * Checks parseLine by turning each tree into a short string with dump and each error into a word
 * with errText, so that a table row holds a command line and its expected result as plain text.
 * Rows for single lines go through checkCases; tests of commands that span lines also give
 * parseLine a source of further lines made by linesFrom. Very long or deep inputs come from repeat
 * and are checked by error, size or node kind instead of by dump. The last tests parse lines to
 * get trees for display and ParseCache, and check where the command word is split off.
 */
#include "Qorsh/parse.h"

#include <gtest/gtest.h>

#include <deque>

#include "Qorsh/display.h"

namespace qorsh {
namespace {

// A compact picture of a tree that shows its grouping:
//   simple  [text] fd op{target}...   (a leading "@" when quiet)
//   block   B(body) redirs            seq  (left op right)
//   pipe    P(a | b)                  if   IF[/I NOT a kind b] then ELSE els
//   for     FOR[flag|root|options|%v|set] body   absent  -
std::string dump(const Node* n);

// Each entry brings its own leading space, so an empty list adds nothing. The descriptor is
// printed even when the line left it out: "> f" shows as " 1>{f}". The braces make an empty target
// visible, as in "1>{}" for "echo >".
std::string dumpRedirs(const std::vector<Redir>& rs) {
  std::string out;
  for (const Redir& r : rs) {
    out += " " + std::to_string(r.fd) + std::string(opText(r.op)) + "{" + r.target + "}";
  }
  return out;
}

// Calls itself for each level of the tree, so it suits the small trees of the tables. A null child
// prints as "-", which lets a row state that a body or a pipe's command is absent. The casts rely
// on kind naming the node's concrete type.
std::string dump(const Node* n) {
  if (!n) return "-";
  switch (n->kind) {
    case NodeKind::Simple: {
      auto& s = static_cast<const SimpleNode&>(*n);
      return (s.quiet ? "@[" : "[") + s.text + "]" + dumpRedirs(s.redirs);
    }
    case NodeKind::Block: {
      auto& b = static_cast<const BlockNode&>(*n);
      return "B(" + dump(b.body.get()) + ")" + dumpRedirs(b.redirs);
    }
    case NodeKind::Seq: {
      auto& s = static_cast<const SeqNode&>(*n);
      return "(" + dump(s.left.get()) + " " + std::string(opText(s.op)) + " " + dump(s.right.get()) +
             ")";
    }
    case NodeKind::Pipe: {
      std::string out = "P(";
      for (auto& c : static_cast<const PipeNode&>(*n).cmds) {
        // out starts as the two characters "P(", so a longer string means that a command has
        // already been written and a separator is due. This holds for a null command too, since it
        // prints as "-".
        if (out.size() > 2) out += " | ";
        out += dump(c.get());
      }
      return out + ")";
    }
    case NodeKind::If: {
      auto& i = static_cast<const IfNode&>(*n);
      std::string out = "IF[";
      if (i.icase) out += "/I ";
      if (i.negate) out += "NOT ";
      // Tests with one operand leave b empty and keep the blank before the bracket: "if defined X"
      // gives "IF[X DEFINED ]".
      out += i.a + " " + std::string(kindText(i.kind)) + " " + i.b + "] " + dump(i.then.get());
      if (i.els) out += " ELSE " + dump(i.els.get());
      return out;
    }
    case NodeKind::For: {
      auto& f = static_cast<const ForNode&>(*n);
      // The braces matter: they build a string of the two characters, such as "/F". With
      // parentheses the first argument would be a count, and '/' would ask for 47 copies of the
      // letter.
      std::string flag = f.flagLetter ? std::string{'/', f.flagLetter} : "";
      // A zero v means that no variable was read; it prints as "?" so that no NUL character ends
      // up in the string.
      return "FOR[" + flag + "|" + f.root + "|" + f.options + "|%" + std::string(1, f.v ? f.v : '?') +
             "|" + f.set + "] " + dump(f.body.get());
    }
  }
  return "?";
}

// The parse error as the cases write it: "unclosed", "syntax", "for",
// "unexpected:" and the token; empty for none.
std::string errText(const std::optional<ParseError>& e) {
  if (!e) return "";
  switch (e->kind) {
    case ParseError::Kind::Unclosed: return "unclosed";
    case ParseError::Kind::Syntax: return "syntax";
    case ParseError::Kind::BadFor: return "for";
    case ParseError::Kind::Unexpected: return "unexpected:" + e->token;
  }
  return "?";
}

// The lambda holds the queue through a shared pointer, so copies of it draw from one queue, and
// its const call operator can still pop. An empty string is a real blank line; the end of the
// lines is nullopt, also on every later call.
MoreLines linesFrom(std::vector<std::string> lines) {
  auto q = std::make_shared<std::deque<std::string>>(lines.begin(), lines.end());
  return [q]() -> std::optional<std::string> {
    if (q->empty()) return std::nullopt;
    std::string s = q->front();
    q->pop_front();
    return s;
  };
}

struct Case {
  std::string line;
  std::string tree;
  // Left empty by rows that expect no error, which matches what errText gives for an absent one.
  std::string err = "";
};

// Compares the tree even when an error is expected, because parseLine returns what it had built:
// "(echo a" gives "B([echo a])" together with "unclosed". No source of further lines is passed, so
// an open block can't go on. EXPECT lets the remaining rows run after a failure.
void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    ParseResult r = parseLine(c.line);
    EXPECT_EQ(dump(r.node.get()), c.tree) << "line: " << c.line;
    EXPECT_EQ(errText(r.error), c.err) << "line: " << c.line;
  }
}

// Sequence operators group from the left with no precedence among them: "a & b && c" is "((a & b)
// && c)". A pipe binds tighter than they do. Blanks before an operator stay in the command's text,
// hence "[a ]". A trailing "&" or "&&" adds no node, while a trailing "|" leaves a null command in
// the pipe.
TEST(Parse, OperatorsAndPipes) {
  checkCases({
      {"", "-"},
      {"   ", "-"},
      {"echo a", "[echo a]"},
      {"echo a&&echo b||echo c", "(([echo a] && [echo b]) || [echo c])"},
      {"a & b && c", "(([a ] & [b ]) && [c])"},
      {"echo a | sort | more", "P([echo a ] | [sort ] | [more])"},
      {"echo a || echo b", "([echo a ] || [echo b])"},
      {"a | b & c | d", "(P([a ] | [b ]) & P([c ] | [d]))"},
      {"echo a &", "[echo a ]"},
      {"echo a && ", "[echo a ]"},
      {"& echo a", "[echo a]"},
      {"echo a |", "P([echo a ] | -)"},
      {"@echo off", "@[echo off]"},
      {"@ @ echo x", "@[echo x]"},
      {"@", "-"},
      {"echo a)", "[echo a)]"},
  });
}

// A digit is taken as the descriptor only when it stands apart from the word before it: "dir
// 2>nul" redirects stream 2, but "echo x2>f" keeps "x2" as text and redirects stream 1. Text after
// a target goes back to the command, so "echo a > f)" becomes "echo a )". A caret at the very end
// vanishes from a command but stays in a target. An operator found where a target belongs is the
// unexpected token, and the redirection before it is kept with an empty target.
TEST(Parse, EscapesQuotesAndRedirections) {
  checkCases({
      {"echo ^& ^| ^> ^^", "[echo & | > ^]"},
      {"echo a^", "[echo a]"},
      {"echo \"a & b\" > \"out file.txt\"", "[echo \"a & b\" ] 1>{out file.txt}"},
      {"echo hi > f", "[echo hi ] 1>{f}"},
      {"dir 2>nul >list.txt", "[dir ] 2>{nul} 1>{list.txt}"},
      {"echo x2>f", "[echo x2] 1>{f}"},
      {"echo 1>f", "[echo ] 1>{f}"},
      {"2>err cmd", "[ cmd] 2>{err}"},
      {"cmd 2>&1", "[cmd ] 2>&{1}"},
      {"cmd >>log 2>>&1", "[cmd ] 1>>{log} 2>>&{1}"},
      {"type<in.txt>out.txt", "[type] 0<{in.txt} 1>{out.txt}"},
      {"sort < \"my in\" | more", "P([sort  ] 0<{my in} | [more])"},
      {"echo a>f^&g", "[echo a] 1>{f&g}"},
      {"echo a>f^", "[echo a] 1>{f^}"},
      {"echo a>\"x & y\"&echo b", "([echo a] 1>{x & y} & [echo b])"},
      {"echo a > f)", "[echo a )] 1>{f}"},
      {"> f", "[] 1>{f}"},
      {"echo >", "[echo ] 1>{}", "syntax"},
      {"echo a >> >> b", "[echo a ] 1>>{} 1>>{b}", "unexpected:>>"},
      {"echo a > >b", "[echo a ] 1>{} 1>{b}", "unexpected:>"},
      {"echo a <<b", "[echo a ] 0<{} 0<{b}", "unexpected:<<"},
      {"echo a < <<b", "[echo a ] 0<{} 0<{} 0<{b}", "unexpected:<<"},
  });
}

// After a closing parenthesis, plain text is dropped, as in "(echo a) echo b", while operators and
// redirections still count. A parenthesis within double quotes doesn't close the block, which
// leaves "(echo \")\"" unclosed. A block that never closes still comes back with the commands read
// so far.
TEST(Parse, BlocksOnOneLine) {
  checkCases({
      {"(echo a & echo b) > f.txt", "B(([echo a ] & [echo b])) 1>{f.txt}"},
      {"()", "B(-)"},
      {"(echo a) echo b", "B([echo a])"},
      {"(echo a)& echo b", "(B([echo a]) & [echo b])"},
      {"(echo a) 2>nul | more", "P(B([echo a]) 2>{nul} | [more])"},
      {"((echo a))", "B(B([echo a]))"},
      {"@(echo a)", "B([echo a])"},
      {"(", "B(-)", "unclosed"},
      {"(echo a", "B([echo a])", "unclosed"},
      {"(echo \")\"", "B([echo \")\"])", "unclosed"},
      // Redirections before a block belong to it, before those after it.
      {">f.txt (echo a) 2>nul", "B([echo a]) 1>{f.txt} 2>{nul}"},
      {"@2>nul >>\"a b\" (echo a)", "B([echo a]) 2>{nul} 1>>{a b}"},
      {"2>nul echo (a)", "[ echo (a)] 2>{nul}"},
  });
}

// A plain command after the condition takes the rest of the line with it, so in "if 1==1 echo a &
// echo b" both echoes depend on the condition. A block ends the IF at its parenthesis, and a
// following "& echo b" runs either way. ELSE is recognised only after a block; after a plain
// command it is part of that command's text. The command after ELSE stops at "&".
TEST(Parse, IfForms) {
  checkCases({
      {"if /i not abc==ABC echo no", "IF[/I NOT abc == ABC] [echo no]"},
      {"IF NOT /I a == b echo", "IF[/I NOT a == b] [echo]"},
      {"if a GTRX b echo", "IF[a == ] -", "syntax"},
      {"if 10 gtr 9 echo y", "IF[10 GTR 9] [echo y]"},
      {"if exist \"a b.txt\" del x", "IF[\"a b.txt\" EXIST ] [del x]"},
      {"if defined X echo d", "IF[X DEFINED ] [echo d]"},
      {"if errorlevel 1 echo e", "IF[1 ERRORLEVEL ] [echo e]"},
      {"if \"a b\"==\"a b\" echo y", "IF[\"a b\" == \"a b\"] [echo y]"},
      {"if a^&b==x echo y", "IF[a&b == x] [echo y]"},
      {"if 1==1 echo a & echo b", "IF[1 == 1] ([echo a ] & [echo b])"},
      {"if 1==1 echo a | sort | more", "IF[1 == 1] P([echo a ] | [sort ] | [more])"},
      {"if 1==1 (echo a) & echo b", "(IF[1 == 1] B([echo a]) & [echo b])"},
      {"if 1==1 (echo a) else (echo b)", "IF[1 == 1] B([echo a]) ELSE B([echo b])"},
      {"if 1==1 (echo a) ELSE echo b & echo c", "(IF[1 == 1] B([echo a]) ELSE [echo b ] & [echo c])"},
      {"if 1==1 echo a else echo b", "IF[1 == 1] [echo a else echo b]"},
      {"@if 1==1 echo", "IF[1 == 1] [echo]"},
      {"if 1==1 if 2==2 echo x & echo y", "IF[1 == 1] IF[2 == 2] ([echo x ] & [echo y])"},
      {"if a==b(echo x)", "IF[a == b(echo] [x)]"},
  });
}

// A malformed FOR keeps the parts read before the fault: without DO the set is still there,
// without IN only the variable is. "%%a" fails because the second "%" is taken as the variable's
// letter. A parenthesis in single or double quotes doesn't end the set, nor does one after a
// caret. REM takes operators and redirections as text up to the end of the line, but "remark" is
// an ordinary command.
TEST(Parse, ForAndRem) {
  checkCases({
      {"for %i in (a \"b c\" 'd)') do echo %i", "FOR[|||%i|a \"b c\" 'd)'] [echo %i]"},
      {"FOR /F \"tokens=1,2 delims=,\" %%a IN ('type `x)`') DO echo %%a",
       "FOR[/F||tokens=1,2 delims=,|%%|] -", "for"},
      {"for /f \"tokens=1,2\" %a in ('dir') do echo %a", "FOR[/F||tokens=1,2|%a|'dir'] [echo %a]"},
      // Carets go from the set as from the rest of the line, except in double quotes.
      {"for /f %a in ('dir ^| find \"^x\" 2^>^&1') do echo %a",
       "FOR[/F|||%a|'dir | find \"^x\" 2>&1'] [echo %a]"},
      {"for %i in (a^)b ^\"c) do echo %i", "FOR[|||%i|a)b \"c] [echo %i]"},
      {"for /r c:\\x %f in (*.txt) do echo %f", "FOR[/R|c:\\x||%f|*.txt] [echo %f]"},
      {"for /R %f in (*) do echo", "FOR[/R|||%f|*] [echo]"},
      {"for /l %i in (1,1,3) do echo %i & echo x", "FOR[/L|||%i|1,1,3] ([echo %i ] & [echo x])"},
      {"for %i in(a)do(echo %i)", "FOR[|||%i|a] B([echo %i])"},
      {"for %i in (a) echo", "FOR[|||%i|a] -", "for"},
      {"for i in (a) do echo", "FOR[|||%?|] -", "for"},
      {"for %i (a) do echo", "FOR[|||%i|] -", "for"},
      {"for %i in a do echo", "FOR[|||%i|] -", "for"},
      {"rem a & b | c > d", "[rem a & b | c > d]"},
      {"@rem x", "@[rem x]"},
      {"echo a & rem b & c", "([echo a ] & [rem b & c])"},
      {"remark", "[remark]"},
  });
}

TEST(Parse, BlocksAcrossLines) {
  // more holds what the line source hands out after line. A row whose block is still open when
  // more runs out expects "unclosed".
  struct MultiCase {
    std::string line;
    std::vector<std::string> more;
    std::string tree;
    std::string err = "";
  };
  // Blank lines, labels and "::" lines inside a block leave no command behind, so the first row
  // has six further lines but only two commands. A line that ends in "&" is joined to the next
  // command, with blank lines between them skipped.
  std::vector<MultiCase> cases = {
      {"(", {"echo a", ":: note", "  :label", "", "echo b", ")"}, "B(([echo a] & [echo b]))"},
      {"(", {")"}, "B(-)"},
      {"(echo a &", {"", "echo b)"}, "B(([echo a ] & [echo b]))"},
      {"if 1==1 (", {"  echo a", ") else (", "echo b", ")"},
       "IF[1 == 1] B([echo a]) ELSE B([echo b])"},
      {"(", {"(echo a", ")", ") > f"}, "B(B([echo a])) 1>{f}"},
      {"(", {"echo a"}, "B([echo a])", "unclosed"},
      {"(echo a &", {}, "B([echo a ])", "unclosed"},
      {"for %i in (1 2) do (", {"echo %i", ")"}, "FOR[|||%i|1 2] B([echo %i])"},
  };
  // Several rows start with the same line, "(", and the message prints only that, so a failing row
  // is told by its expected tree.
  for (const auto& c : cases) {
    ParseResult r = parseLine(c.line, linesFrom(c.more));
    EXPECT_EQ(dump(r.node.get()), c.tree) << "line: " << c.line;
    EXPECT_EQ(errText(r.error), c.err) << "line: " << c.line;
  }
}

// Line feeds in a line come from an expansion or from a batch line joined
// after a caret: unescaped, one ends a line (inside a block the next command
// follows, outside one the rest of the text is dropped); after a caret it
// goes, and the caret escapes the character after it.
TEST(Parse, LineFeedsAndCaretsAtLineEnds) {
  // A line feed inside line is there from the start, whereas each string in more is reached only
  // if the parser asks for it.
  struct MultiCase {
    std::string line;
    std::vector<std::string> more;
    std::string tree;
    std::string err = "";
  };
  // In "set x=a^^^" the first two carets give one "^" and the third escapes the line end, so the
  // next line joins on as "a^echo no". REM keeps the caret and the line feed in its text, yet the
  // caret still carries the comment over to the next line. Within double quotes a caret is an
  // ordinary character, so the last row ends at its first line.
  std::vector<MultiCase> cases = {
      {"(echo one\necho two)", {}, "B(([echo one] & [echo two]))"},
      {"( \n echo one \n\n :: note\n echo two\n)", {}, "B(([echo one ] & [echo two]))"},
      {"(echo a &\necho b)", {}, "B(([echo a ] & [echo b]))"},
      {"(if 1==2 echo a\necho b)", {}, "B((IF[1 == 2] [echo a] & [echo b]))"},
      {"(echo \"a\necho b\")", {}, "B(([echo \"a] & [echo b\")]))", "unclosed"},
      {"(rem x\necho b)", {}, "B(([rem x] & [echo b]))"},
      {"(rem x ^\necho b\necho c)", {}, "B(([rem x ^\necho b] & [echo c]))"},
      {"(:: x ^\necho b\necho c)", {}, "B([echo c])"},
      {"(", {":: x ^\necho b", "echo c)"}, "B([echo c])"},
      {"(echo a > f\necho b)", {}, "B(([echo a ] 1>{f} & [echo b]))"},
      {"echo one\necho two", {"echo three"}, "[echo one]"},
      {"if a==a echo one\necho two", {}, "IF[a == a] [echo one]"},
      {"for %i in (1) do (echo %i\necho x)", {}, "FOR[|||%i|1] B(([echo %i] & [echo x]))"},
      // A caret escapes the line end: the next line follows, its first
      // character escaped; an empty line gives a line feed.
      {"echo a ^\n&echo b", {}, "[echo a &echo b]"},
      {"set x=a^^^\necho no", {}, "[set x=a^echo no]"},
      {"set x=a^", {"&b", "echo next"}, "[set x=a&b]"},
      {"set LF=^\n\n", {"echo next"}, "[set LF=\n]"},
      {"set LF=^", {"", "", "echo next"}, "[set LF=\n]"},
      {"(set n=^^^\n\n)", {}, "B([set n=^\n])"},
      {"echo a^\n\nb", {}, "[echo a\nb]"},
      // A caret and line feed at the end of the text escape the line end:
      // a line feed, and the next line goes on as it is.
      {"set m=(^\n", {"echo x^\n", ")", "echo next"}, "[set m=(\necho x\n)]"},
      {"if a==b^\nc echo y", {}, "IF[a == bc] [echo y]"},
      {"for %i in (a ^\nb) do echo %i", {}, "FOR[|||%i|a b] [echo %i]"},
      {"echo \"a^", {"echo b"}, "[echo \"a^]"},
  };
  for (const auto& c : cases) {
    ParseResult r = parseLine(c.line, linesFrom(c.more));
    EXPECT_EQ(dump(r.node.get()), c.tree) << "line: " << c.line;
    EXPECT_EQ(errText(r.error), c.err) << "line: " << c.line;
  }
}

TEST(Parse, ErrorMessages) {
  using K = ParseError::Kind;
  // The extra parentheses are needed because the preprocessor doesn't treat braces as grouping;
  // without them the comma in the initializer would split the macro's argument.
  EXPECT_EQ((ParseError{K::Unexpected, ">>"}.message()), ">> was unexpected at this time.");
  EXPECT_EQ((ParseError{K::Unexpected, "<"}.message()), "< was unexpected at this time.");
  // With no token to name, Unexpected falls back to the general message that the other kinds use.
  EXPECT_EQ((ParseError{K::Unexpected, ""}.message()), "The syntax of the command is incorrect.");
  for (K k : {K::Unclosed, K::Syntax, K::BadFor})
    EXPECT_EQ((ParseError{k, ""}.message()), "The syntax of the command is incorrect.");
}

// Reserves the full length first, so that strings of hundreds of thousands of characters are built
// without regrowing. A count of zero gives an empty string.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Parse, DeepNestingIsASyntaxErrorNotACrash) {
  // Counts the lines drawn from endless, to show when the parser stops asking. The lambda holds it
  // by reference.
  int fetched = 0;
  // Never returns nullopt, and each line opens one more block, so only the depth limit can end a
  // parse that reads from it.
  MoreLines endless = [&]() -> std::optional<std::string> {
    ++fetched;
    return std::string("(");
  };
  EXPECT_EQ(errText(parseLine(repeat("(", 100000)).error), "syntax");
  EXPECT_EQ(errText(parseLine(repeat("(", 100000), endless).error), "syntax");
  // The first line alone was too deep, so the parser had to give up without asking for a single
  // further line.
  EXPECT_EQ(fetched, 0);
  EXPECT_EQ(errText(parseLine("(", endless).error), "syntax");
  // Here the depth grows by one block per fetched line, so this bounds the limit from above; the
  // 200 levels accepted below bound it from beneath.
  EXPECT_LE(fetched, 300);
  // IF and FOR nest without any parentheses, so their bodies have to count towards the depth as
  // well.
  EXPECT_EQ(errText(parseLine(repeat("if 1==1 ", 10000) + "echo x").error), "syntax");
  EXPECT_EQ(errText(parseLine(repeat("for %a in (x) do ", 10000) + "echo x").error), "syntax");
  EXPECT_EQ(errText(parseLine(repeat("if 1==1 (", 10000)).error), "syntax");

  ParseResult ok = parseLine(repeat("(", 200) + "echo x" + repeat(")", 200));
  EXPECT_FALSE(ok.error);
  // display writes a blank after the command and after each closing parenthesis, which is why the
  // expected text differs from the input.
  EXPECT_EQ(display(ok.node.get()), repeat("(", 200) + "echo x " + repeat(") ", 200));
}

TEST(Parse, LongLinesAreBuiltWithoutRecursion) {
  ParseResult seq = parseLine(repeat("echo a&", 100000) + "echo z");
  // ASSERT, not EXPECT, since the following lines dereference the node.
  ASSERT_FALSE(seq.error);
  ASSERT_EQ(seq.node->kind, NodeKind::Seq);
  // Each of the 100000 joined commands shows as the ten characters "echo a  & ", and the final
  // "echo z " adds 7, so 1000007 in all.
  EXPECT_EQ(display(seq.node.get()).size(), 100000 * std::string("echo a  & ").size() + 7);

  // Operators with nothing between them build no node, however many there are.
  EXPECT_EQ(parseLine(repeat("&", 100000)).node, nullptr);

  ParseResult pipe = parseLine("if 1==1 " + repeat("a | ", 100000) + "z");
  ASSERT_FALSE(pipe.error);
  auto& ifNode = static_cast<IfNode&>(*pipe.node);
  ASSERT_EQ(ifNode.then->kind, NodeKind::Pipe);
  // 100000 copies of "a | " and the final "z" sit side by side in one vector, not nested in one
  // another.
  EXPECT_EQ(static_cast<PipeNode&>(*ifNode.then).cmds.size(), 100001u);

  ParseResult chained = parseLine("if 1==1 " + repeat("a & ", 100000) + "z");
  ASSERT_FALSE(chained.error);

  ParseResult big = parseLine("echo " + repeat("x^&", 300000) + " > out");
  ASSERT_EQ(big.node->kind, NodeKind::Simple);
  // "echo " gives 5 characters, each "x^&" loses its caret and gives 2, and the blank before ">"
  // stays as the last one: 600006.
  EXPECT_EQ(static_cast<SimpleNode&>(*big.node).text.size(), 5 + 600000 + 1);
}

// display gives a normalised form, not the source text: blanks are added around operators,
// keywords get a fixed case, and neither a block's redirections nor the options of FOR /F are
// shown. In "echo hi > f" the text keeps its own blank before ">" and display adds two more.
TEST(Display, EchoForm) {
  struct DisplayCase {
    std::string line, shown;
  };
  std::vector<DisplayCase> cases = {
      {"echo hi > f", "echo hi   1>f"},
      {"echo a&&echo b", "echo a  && echo b "},
      {"echo a | sort", "echo a   | sort "},
      {"(echo a) > f", "(echo a ) "},
      {"if /i not a==b echo x", "if /I not a == b echo x "},
      {"if a LSS b echo x", "if a LSS b echo x "},
      {"if exist f (echo a) else (echo b)", "if EXIST f (echo a )  else (echo b ) "},
      {"for /f \"delims=\" %i in (x y) do echo %i", "FOR /F %i IN (x y) DO echo %i "},
      {"for %i in (x) do echo", "FOR %i IN (x) DO echo "},
      {"cmd 2>&1", "cmd   2>&1"},
  };
  // The temporary ParseResult owns the tree and lives until the end of the full expression, so the
  // raw pointer stays valid while display uses it.
  for (const auto& c : cases) EXPECT_EQ(display(parseLine(c.line).node.get()), c.shown) << c.line;
  EXPECT_EQ(display(nullptr), "");
}

}  // namespace
}  // namespace qorsh

namespace qorsh {
namespace {

// The lookup needs the same text to the character: a trailing blank, other case or a prefix all
// miss. The first check compares pointers, so a hit must hand back the very tree that was added,
// not an equal copy.
TEST(ParseCache, KeepsTreesByExactText) {
  ParseCache cache;
  std::shared_ptr<const Node> tree = parseLine("echo a & echo b").node;
  cache.add("echo a & echo b", tree);
  EXPECT_EQ(cache.find("echo a & echo b"), tree);
  for (const char* other : {"echo a & echo b ", "ECHO a & echo b", "echo a", ""})
    EXPECT_EQ(cache.find(other), nullptr) << other;

  std::string longLine = "echo " + std::string(ParseCache::kMaxText, 'x');
  cache.add(longLine, parseLine(longLine).node);
  EXPECT_EQ(cache.find(longLine), nullptr) << "a line this long is not kept";

  // A null tree reads back just like a miss, so a caller can't tell the two apart.
  cache.add("rem empty", nullptr);
  EXPECT_EQ(cache.find("rem empty"), nullptr);
}

// The numbers make each line a distinct entry. Filling the cache to exactly kMaxEntries still
// leaves "echo 0" in place; the next new line pushes it out and is itself found afterwards.
TEST(ParseCache, StartsOverWhenFull) {
  ParseCache cache;
  for (size_t i = 0; i < ParseCache::kMaxEntries; ++i) {
    std::string line = "echo " + std::to_string(i);
    cache.add(line, parseLine(line).node);
  }
  EXPECT_NE(cache.find("echo 0"), nullptr);
  cache.add("echo new", parseLine("echo new").node);
  EXPECT_EQ(cache.find("echo 0"), nullptr);
  EXPECT_NE(cache.find("echo new"), nullptr);
}

}  // namespace
}  // namespace qorsh

namespace qorsh {
namespace {

// wordBegin and wordEnd are offsets into the node's text, and name is the word in upper case.
// Leading blanks and ",;=" are skipped, and quotes stay part of the word. An exclamation mark
// anywhere, even in an argument alone, leaves the command unsplit with an empty word and name. A
// line of redirections only counts as split although its word is empty.
TEST(Parse, CommandWordSplitOffWhenDelayedExpansionCannotChangeIt) {
  struct Case {
    const char* line;
    bool split;
    const char* word;
    const char* name;
  } cases[] = {
      {"echo hello", true, "echo", "ECHO"},
      {"  Echo.dot", true, "Echo", "ECHO"},
      {",;=set x=1", true, "set", "SET"},
      {"\"my prog\" arg", true, "\"my prog\"", "\"MY PROG\""},
      {"rem a comment", true, "rem", "REM"},
      {"c:\\tools\\x.exe /q", true, "c:\\tools\\x.exe", "C:\\TOOLS\\X.EXE"},
      {"echo !x!", false, "", ""},
      {"!cmd! arg", false, "", ""},
      {">out.txt", true, "", ""},
  };
  for (const auto& c : cases) {
    auto parsed = parseLine(c.line);
    ASSERT_FALSE(parsed.error) << c.line;
    ASSERT_EQ(parsed.node->kind, NodeKind::Simple) << c.line;
    const auto& s = static_cast<const SimpleNode&>(*parsed.node);
    EXPECT_EQ(s.split, c.split) << c.line;
    EXPECT_EQ(s.text.substr(s.wordBegin, s.wordEnd - s.wordBegin), c.word) << c.line;
    EXPECT_EQ(s.name, c.name) << c.line;
  }
}

}  // namespace
}  // namespace qorsh
