/*
 * Checks batch files for common mistakes without running them. runCheck() reads the command-line
 * words and each file, and the text goes to a Checker, which parses it with the shell's own line
 * reader and parser after turning percent references into marked names. From the parsed trees it
 * gathers labels, jumps and assignments, and only then runs the checks, which need all of them.
 * Each finding is traced back from the expanded text to a line and column of the file, then
 * filtered, sorted and written as text, JSON or SARIF.
 */
#include "Qorsh/check.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Harbex/buildinfo/version.h"
#include "Qorsh/batch.h"
#include "Qorsh/batchrun.h"
#include "Qorsh/expand.h"
#include "Qorsh/parse.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// The names are keys: the checks pass them to report() as plain strings, and nothing but a
// matching spelling ties the two together. They must be lower case, because finish() lowers a
// "check:ignore" line before it compares. The order is also the order of the rules in SARIF
// output, where a finding refers to its rule by index.
const std::vector<CheckRule> kRules = {
    {"syntax-error",
     "The line is a syntax error, so the batch file stops there with a message.",
     "Fix the line; for a FOR loop in a batch file, write the loop variable with two percent "
     "signs (%%i)."},
    {"unbalanced-parens",
     "A block is never closed, so none of it runs, or a \")\" closes no block.",
     "Close every \"(\" with \")\" and escape parentheses meant as text as ^( and ^)."},
    {"paren-in-echo",
     "A \")\" in the text of an ECHO inside a block closes the block there.",
     "Escape the parentheses in the text as ^( and ^), or quote the text."},
    {"unbalanced-quotes",
     "A double quote is never closed, so the operators after it are plain text.",
     "Close the quote, or escape a quote meant as text as ^\"."},
    {"expanded-before-set",
     "A %variable% is expanded when its whole line or block is read, before a SET in the same "
     "line or block has run, so it gives the old value.",
     "Turn on delayed expansion (SETLOCAL ENABLEDELAYEDEXPANSION) and read it as !variable!, or "
     "move the read after the block."},
    {"delayed-off",
     "A !variable! is read, but this file never turns delayed expansion on, so the text stays "
     "as written.",
     "Add SETLOCAL ENABLEDELAYEDEXPANSION before the block, or read it as %variable%."},
    {"unknown-label",
     "A GOTO or CALL names a label that this file does not have, which stops the batch file.",
     "Define the label, or correct its name; GOTO :EOF needs no label."},
    {"duplicate-label",
     "A label is defined twice; GOTO and CALL find the first one after the jump, so which one "
     "runs depends on where the jump is.",
     "Rename one of the labels."},
    {"fall-through",
     "The lines before a subroutine reached by CALL run on into it, because nothing ends them.",
     "End the lines before the label with EXIT /B or GOTO :EOF."},
    {"unreachable",
     "A line follows a GOTO or EXIT that always jumps away, with no label before it, so it never "
     "runs.",
     "Remove the line, or put a label before it and jump there."},
    {"setlocal-lost",
     "A subroutine reached by CALL sets a variable after its SETLOCAL and never ends it, so the "
     "value is gone when the subroutine returns, though the caller reads it.",
     "Hand the value over as the subroutine ends: endlocal & set \"name=%name%\"."},
    {"set-blank",
     "SET with a blank before the equals sign makes a variable whose name ends in that blank "
     "(set x = 1 sets \"x \" to \" 1\").",
     "Write set x=1, or set \"x=1\" to keep trailing blanks out of the value."},
    {"if-empty-operand",
     "An IF compares a parameter or variable that may be empty without quotes; when it is "
     "empty the IF is a syntax error.",
     "Quote both sides: if \"%1\"==\"value\"."},
    {"lf-line-ends",
     "The file ends its lines with LF alone and jumps to labels; the stock Windows prompt reads "
     "labels in such files wrongly at block boundaries.",
     "Save the file with CR LF line ends."},
};

// One byte for one "%", so a marked reference is as long as the written one. It is not "%" itself,
// so the checks can tell a reference from a percent sign that stays in the expanded text, as in a
// FOR variable.
constexpr char kVarMark = '\x01';    // stands for "%" around a variable name
// A mark of its own because a parameter has no closing "%": with a shared mark, varReads() would
// pair it with the next variable's mark.
constexpr char kParamMark = '\x02';  // stands for "%" before a parameter digit

// One text the parser was given: a line as the line reader joined it, and
// the same after percent expansion.
struct Piece {
  // More than one line when the line reader joined them; rawPlace() then works out which of them
  // an offset falls in.
  size_t first = 0, last = 0;  // the file's lines it came from, [first, last)
  std::string raw;
  std::string text;
};

// One line the batch loop parses, with the lines its block went on to.
struct Command {
  // Holds at least the first line once read() has stored the command. A node's line field is an
  // index into this vector, see pieceOf().
  std::vector<Piece> pieces;
  NodePtr node;
  std::optional<ParseError> error;
};

// The lines of the file in order as the control flow sees them.
struct Item {
  bool label = false;
  size_t line = 0;     // the file's line (from 0)
  std::string name;    // a label's name
  // An index and not a pointer, because the vector of commands still grows, and may move, while
  // the items are made. It has no meaning for a label.
  size_t command = 0;  // index into the commands
  bool comment = false;  // a "::" line: a label only for the jumps that name it
};

// What a SET command assigns.
struct Assignment {
  // The kinds differ in whether the value can be empty: a Plain one when nothing follows the "=",
  // a Prompt one whatever the user types, so its text tells nothing.
  enum class Kind { Plain, Prompt, Arith } kind = Kind::Plain;
  std::string name;
  std::string value;
};

// A GOTO or CALL :label.
struct Jump {
  bool call = false;
  // Such a jump may reach any label, so it is not looked up in checkLabels(), and a GOTO of this
  // kind turns the fall-through check off for the file.
  bool dynamic = false;  // the target comes from a variable
  std::string label;     // without its colon
  size_t command = 0;
  // Points into a tree owned by the command at that index; the trees are no longer changed once
  // the jumps are collected.
  const Node* node = nullptr;
};

bool isAlnumAscii(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

// An empty needle gives npos, unlike the standard find, which would return the start. reportAt()
// relies on this: a caller passes "" to report at the command itself.
size_t findFold(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.empty() || from > hay.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < needle.size() && same; ++k) {
      same = asciiLower(hay[i + k]) == asciiLower(needle[k]);
    }
    if (same) return i;
  }
  return std::string_view::npos;
}

// The commands of a chain "a & b && c" from left to right, without
// recursing once per command.
std::vector<const Node*> chain(const Node* n) {
  std::vector<const Node*> out;
  std::vector<const Node*> rights;
  // Sequences lean to the left: "a & b && c" is ((a & b) && c). Going down the left side collects
  // c and then b, and stops at a; the list of right sides is then appended backwards, which gives
  // a, b, c.
  while (n && n->kind == NodeKind::Seq) {
    auto* s = static_cast<const SeqNode*>(n);
    rights.push_back(s->right.get());
    n = s->left.get();
  }
  // May be null when a left side is missing, so the callers test each entry.
  out.push_back(n);
  for (auto it = rights.rbegin(); it != rights.rend(); ++it) out.push_back(*it);
  return out;
}

// Visits every command of a tree in the order it is written; depth counts
// the blocks around it.
void walk(const Node* n, int depth, const std::function<void(const Node*, int)>& f) {
  // A missing ELSE or an empty body arrives here as null, so the cases below need no tests of
  // their own.
  if (!n) return;
  switch (n->kind) {
    // Sequences and pipes are not handed to f, only the commands in them.
    case NodeKind::Seq:
      for (const Node* c : chain(n)) {
        if (c && c->kind != NodeKind::Seq) walk(c, depth, f);
      }
      return;
    case NodeKind::Pipe:
      for (const auto& c : static_cast<const PipeNode*>(n)->cmds) walk(c.get(), depth, f);
      return;
    case NodeKind::Block:
      f(n, depth);
      // Only a block raises the depth. The bodies of IF and FOR keep it, so depth 0 means that no
      // "(" of a block is open around the command.
      walk(static_cast<const BlockNode*>(n)->body.get(), depth + 1, f);
      return;
    case NodeKind::If: {
      f(n, depth);
      auto* i = static_cast<const IfNode*>(n);
      walk(i->then.get(), depth, f);
      walk(i->els.get(), depth, f);
      return;
    }
    case NodeKind::For:
      f(n, depth);
      walk(static_cast<const ForNode*>(n)->body.get(), depth, f);
      return;
    case NodeKind::Simple:
      f(n, depth);
      return;
  }
}

// Serves as test and cast in one. The name is compared exactly, so callers pass it in upper case.
const SimpleNode* simpleNamed(const Node* n, std::string_view name) {
  if (!n || n->kind != NodeKind::Simple) return nullptr;
  auto* s = static_cast<const SimpleNode*>(n);
  return s->split && !s->comment && s->name == name ? s : nullptr;
}

// A view into the node's own text, leading blank included. The min matters because substr throws
// when the start lies past the end.
std::string_view argsOf(const SimpleNode& s) {
  return std::string_view(s.text).substr(std::min(s.wordEnd, s.text.size()));
}

// Whether control never goes on to the next line after this tree: it ends
// in a GOTO or EXIT that always runs.
bool endsFlow(const Node* n) {
  // No command, no jump: control goes on. This also makes an IF with an empty branch count as
  // going on.
  if (!n) return false;
  if (n->kind == NodeKind::Seq) {
    while (n && n->kind == NodeKind::Seq) {
      auto* s = static_cast<const SeqNode*>(n);
      // A right side counts only after a plain "&"; in "ping x && goto done" the GOTO may be
      // skipped. The loop then tries the sequence to the left, so "goto done & echo x" is found
      // through its first command.
      if (s->op == SeqOp::Always && endsFlow(s->right.get())) return true;
      n = s->left.get();
    }
    return endsFlow(n);
  }
  switch (n->kind) {
    case NodeKind::Simple:
      return simpleNamed(n, "GOTO") || simpleNamed(n, "EXIT");
    case NodeKind::Block:
      return endsFlow(static_cast<const BlockNode*>(n)->body.get());
    case NodeKind::If: {
      auto* i = static_cast<const IfNode*>(n);
      // Both branches must jump away. Without an ELSE a false condition goes on to the next line.
      return i->els && endsFlow(i->then.get()) && endsFlow(i->els.get());
    }
    // A FOR may run its body zero times, so a GOTO inside it proves nothing.
    default:
      return false;
  }
}

// What a SET command assigns, if it assigns something.
std::optional<Assignment> assignmentOf(const SimpleNode& s) {
  std::string_view r = trimLeftBlanks(argsOf(s));
  Assignment a;
  if (!r.empty() && r[0] == '/') {
    // A lone "/" gives 0, which is neither A nor P and so ends below as no assignment.
    char sw = r.size() > 1 ? asciiUpper(r[1]) : 0;
    if (sw == 'A') {
      a.kind = Assignment::Kind::Arith;
      r = trimLeftBlanks(r.substr(2));
      if (!r.empty() && r[0] == '"') r.remove_prefix(1);
      size_t i = 0;
      // The name is taken up to the first character that cannot be part of it, then an optional
      // operator, then a single "=". For "x <<= 2" the name ends at 1, the blank takes j to 2,
      // "<<" takes it to 4, and the "=" stands there.
      while (i < r.size() && (isAlnumAscii(r[i]) || r[i] == '_' || r[i] == '.' || r[i] == '$' ||
                              r[i] == '#' || r[i] == '@')) {
        ++i;
      }
      // Starts with something like "(" or "-", so nothing is assigned at the front.
      if (i == 0) return std::nullopt;
      size_t j = i;
      while (j < r.size() && isBlank(r[j])) ++j;
      if (j < r.size() && std::string_view("+-*/%&|^").find(r[j]) != std::string_view::npos) ++j;
      else if (j + 1 < r.size() && (r.substr(j, 2) == "<<" || r.substr(j, 2) == ">>")) j += 2;
      // Turns down "x+1", where a digit follows the operator, a bare "x", and "x==1", where a
      // second "=" follows.
      if (j >= r.size() || r[j] != '=' || (j + 1 < r.size() && r[j + 1] == '=')) return std::nullopt;
      a.name = std::string(r.substr(0, i));
      // The expression is not worked out. No check reads the value of an arithmetic SET; the kind
      // is enough.
      a.value = "0";
      return a;
    }
    if (sw != 'P') return std::nullopt;
    a.kind = Assignment::Kind::Prompt;
    r = trimLeftBlanks(r.substr(2));
  }
  if (!r.empty() && r[0] == '"') {
    r.remove_prefix(1);
    // The last quote ends the assignment, so what follows it is dropped: "x=1" rest gives x and 1.
    // Without a closing quote everything after the first one is kept.
    size_t close = r.rfind('"');
    if (close != std::string_view::npos) r = r.substr(0, close);
  }
  size_t eq = r.find('=');
  // "SET x" only shows variables and has no "=". Since a name of no characters is refused here
  // too, every Assignment has a name, and callers may use name.back().
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  a.name = std::string(r.substr(0, eq));
  a.value = std::string(r.substr(eq + 1));
  return a;
}

// The texts of a command that expansion has touched: a simple command's
// text and redirection targets, IF operands, a FOR set.
std::vector<std::string_view> textsOf(const Node* n) {
  // The views point into the node and live as long as it does. The commands inside a block, IF or
  // FOR are not included; walk() visits those by themselves.
  std::vector<std::string_view> out;
  switch (n->kind) {
    case NodeKind::Simple: {
      auto* s = static_cast<const SimpleNode*>(n);
      out.push_back(s->text);
      for (const Redir& r : s->redirs) out.push_back(r.target);
      break;
    }
    case NodeKind::Block:
      for (const Redir& r : static_cast<const BlockNode*>(n)->redirs) out.push_back(r.target);
      break;
    case NodeKind::If: {
      auto* i = static_cast<const IfNode*>(n);
      out.push_back(i->a);
      out.push_back(i->b);
      break;
    }
    case NodeKind::For:
      out.push_back(static_cast<const ForNode*>(n)->set);
      break;
    default:
      break;
  }
  return out;
}

// The names of the %variables% read in a text: the marks expansion left.
std::vector<std::string> varReads(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while ((i = text.find(kVarMark, i)) != std::string_view::npos) {
    size_t j = text.find(kVarMark, i + 1);
    if (j == std::string_view::npos) break;
    std::string_view name = text.substr(i + 1, j - i - 1);
    // A mark left alone by a substring (%x:~1%) pairs with the next
    // reference's first mark; a name with a blank shows it, and the next
    // mark starts again.
    if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
      // Goes on from the closing mark and not past it, so that it can open the next pair.
      i = j;
      continue;
    }
    out.emplace_back(name);
    // Past the closing mark here, or the text between two references would be taken for a name.
    i = j + 1;
  }
  return out;
}

// The names of the !variables! in a text.
std::vector<std::string> bangReads(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while ((i = text.find('!', i)) != std::string_view::npos) {
    size_t j = text.find('!', i + 1);
    if (j == std::string_view::npos) break;
    std::string_view name = text.substr(i + 1, j - i - 1);
    size_t colon = name.find(':');
    // Cuts a modifier: "!x:~0,2!" reads x. With no colon substr gets npos and keeps the whole
    // name.
    name = name.substr(0, colon);
    bool plain = !name.empty() && name.find_first_of(" \t\"%") == std::string_view::npos &&
                 name.find(kVarMark) == std::string_view::npos &&
                 name.find(kParamMark) == std::string_view::npos;
    if (plain) {
      out.emplace_back(name);
      i = j + 1;
    } else {
      // In "Stop! Now !x!" the first pair encloses " Now ", which has a blank. The second "!" is
      // then tried as an opening one and gives x.
      i = j;
    }
  }
  return out;
}

// "%" still stands in expanded text for a FOR variable and "!" for delayed expansion, so both
// count beside the two marks.
bool dynamicText(std::string_view s) {
  return s.find_first_of("%!") != std::string_view::npos ||
         s.find(kVarMark) != std::string_view::npos || s.find(kParamMark) != std::string_view::npos;
}

// Shows a text with expansion marks as it was written.
std::string shown(std::string_view s) {
  // Used for messages and also as the needle that reportAt() looks for in the raw line, where the
  // "%" signs still stand.
  std::string out;
  for (char c : s) out += (c == kVarMark || c == kParamMark) ? '%' : c;
  return out;
}

// Checks one file, once: run() fills the members step by step and finish() moves the findings out.
// The text passed in must outlive the object, which keeps a view of it; the file name is copied.
class Checker {
 public:
  Checker(std::string_view file, std::string_view contents)
      : file_(file), contents_(contents), sh_(Shell::create(Drives{}, "", harbex::Host{})) {
    // expand() leaves a variable alone when the shell already has it, so any variable left from
    // create() would come out as its value and not as a marked name.
    sh_.vars.clear();
    lines_ = std::make_shared<const std::vector<std::string>>(batchLines(contents));
  }

  // The order matters. read() builds the commands and items, collect() finds the jumps in them,
  // and collectTargets() needs those jumps to decide which comment lines stay as labels. The
  // checks depend on all three and only add findings, which finish() then filters and sorts.
  std::vector<CheckFinding> run() {
    read();
    collect();
    collectTargets();
    checkCommands();
    checkLabels();
    checkFlow();
    checkLocals();
    checkLineEnds();
    return finish();
  }

 private:
  std::string file_;
  // Needed beside the split lines because checkLineEnds() looks at the line-end bytes themselves.
  std::string_view contents_;
  Shell sh_;
  std::shared_ptr<const std::vector<std::string>> lines_;
  std::vector<Command> commands_;
  std::vector<Item> items_;
  // Filled from every line, also those inside blocks, while items_ holds only labels between
  // commands. A jump to a label in a block is therefore not called unknown.
  std::unordered_map<std::string, std::vector<size_t>> labels_;  // folded name: lines
  std::unordered_map<std::string, std::vector<Assignment>> sets_;  // folded name
  std::vector<Jump> jumps_;
  bool delayedOn_ = false;
  bool dynamicGoto_ = false;
  std::unordered_set<std::string> guarded_;  // see collectGuards
  std::unordered_set<std::string> callTargets_, gotoTargets_;  // folded labels
  // The items that read and that set each variable (folded name).
  std::unordered_map<std::string, std::vector<size_t>> readers_, setters_;
  std::vector<CheckFinding> found_;

  const std::vector<std::string>& lines() const { return *lines_; }

  // Percent expansion as a run would do it, except that every variable and
  // parameter stands for itself: "%name%" becomes the name between two
  // marks, "%1" a mark and the digit, so the tree keeps where they were and
  // holds no operator that a value might have brought.
  std::string expand(std::string_view raw) {
    // Gives each name between two percent signs a value made of itself between marks, then lets
    // the real expansion do its work. "%x%" and "%x:~1%" both define x. Without "%" the line is
    // returned as it is.
    size_t i = raw.find('%');
    if (i == std::string_view::npos) return std::string(raw);
    while (i != std::string_view::npos) {
      size_t j = raw.find('%', i + 1);
      if (j == std::string_view::npos) break;
      std::string_view ref = raw.substr(i + 1, j - i - 1);
      std::string_view name = ref.substr(0, ref.find(':'));
      if (!name.empty() && name.find_first_of(" \t") == std::string_view::npos &&
          !sh_.storedVar(name)) {
        sh_.setVar(name, std::string(1, kVarMark) + std::string(name) + kVarMark);
      }
      // The closing "%" is tried as an opening one as well: in "50% of %x%" the first pair holds a
      // blank and is passed over, and x is still found. A name defined without need does no harm,
      // since expandPercent() does its own pairing.
      i = j;
    }
    return expandPercent(sh_, raw, true);
  }

  void read() {
    auto batch = std::make_shared<BatchFile>();
    batch->name = file_;
    batch->lines = lines_;
    // Each parameter %0 to %9 stands for its mark and digit, and %* for the mark and a star, so
    // none looks missing to the expansion.
    for (int d = 0; d <= 9; ++d) batch->args.push_back(std::string(1, kParamMark) + char('0' + d));
    batch->argText = std::string(1, kParamMark) + "*";
    sh_.batch = batch;
    for (size_t i = 0; i < lines().size(); ++i) {
      // Done for the whole file before parsing, because the parser swallows the lines of a block
      // and the loop below does not see them one by one.
      if (auto label = batchLabel(lines()[i])) labels_[foldKey(*label)].push_back(i);
    }
    while (batch->pos < lines().size()) {
      Piece first;
      first.first = batch->pos;
      first.raw = *nextLine(*batch);
      first.last = batch->pos;
      // Label lines and other skipped lines are not parsed. A label with a name becomes an item,
      // marked as a comment when a second colon follows the first; the rest leave no trace.
      if (skippedBatchLine(first.raw)) {
        std::string_view t = trimLeftBlanks(first.raw);
        while (!t.empty() && (t[0] == '@' || isBlank(t[0]))) t.remove_prefix(1);
        auto label = batchLabel(first.raw);
        if (label && !label->empty()) {
          items_.push_back(Item{true, first.first, std::string(*label), 0, t[1] == ':'});
        }
        continue;
      }
      first.text = expand(first.raw);
      Command c;
      c.pieces.push_back(std::move(first));
      // The parser calls this when a block is still open at the end of its text. It reads with the
      // same position as the loop around it, so the loop goes on after the block, and it returns
      // nothing at the end of the file. Each line is kept as a piece, so nodes in it can be
      // located.
      MoreLines more = [this, &batch, &c]() -> std::optional<std::string> {
        if (batch->pos >= lines().size()) return std::nullopt;
        Piece p;
        p.first = batch->pos;
        p.raw = *nextLine(*batch);
        p.last = batch->pos;
        p.text = expand(p.raw);
        c.pieces.push_back(p);
        return p.text;
      };
      ParseResult r = parseLine(c.pieces[0].text, more);
      c.node = std::move(r.node);
      c.error = std::move(r.error);
      // Must come before the push_back below, while the size is still the index the command will
      // get.
      items_.push_back(Item{false, c.pieces[0].first, "", commands_.size(), false});
      commands_.push_back(std::move(c));
    }
    sh_.batch.reset();
  }

  // The offset in a piece's raw text of an offset into its expanded text:
  // expansion only drops characters or puts a mark where a "%" was.
  static size_t rawOffset(const Piece& p, size_t offset) {
    // Walks both texts and moves on in the expanded one only when the characters match, so dropped
    // characters are stepped over. With "for %%i in" expanded to "for %i in", offset 6, the blank
    // after i, gives raw offset 7.
    size_t i = 0, j = 0;
    while (j < offset && j < p.text.size() && i < p.raw.size()) {
      char a = p.raw[i], b = p.text[j];
      if (asciiLower(a) == asciiLower(b) || ((b == kVarMark || b == kParamMark) && a == '%')) ++j;
      ++i;
    }
    return i;
  }

  // Where an offset into a piece's raw text stands in the file: the line
  // (from 0) and the byte in it.
  std::pair<size_t, size_t> rawPlace(const Piece& p, size_t i) const {
    // A piece of one line needs no search: the offset is already the byte in that line.
    if (p.last <= p.first + 1) return {p.first, i};
    // The reader kept the line breaks in this case, so counting them up to the offset gives the
    // line, and the last one passed gives the byte.
    if (p.raw.find('\n') != std::string::npos) {
      size_t line = p.first, start = 0;
      for (size_t k = 0; k < i && k < p.raw.size(); ++k) {
        if (p.raw[k] == '\n') {
          ++line;
          start = k + 1;
        }
      }
      return {std::min(line, p.last - 1), i - start};
    }
    // Without line breaks in it the text was joined at carets. For "echo a^" and "b" the raw text
    // is "echo ab": offset 6 is past the 6 characters the first line gave, so it is byte 0 of the
    // second.
    size_t rest = i;
    for (size_t l = p.first; l < p.last; ++l) {
      size_t len = lines()[l].size();
      if (l + 1 < p.last && len > 0) --len;  // the caret that joined the next line
      // The last line takes whatever is left, so an offset at the very end still has a place.
      if (rest < len || l + 1 == p.last) return {l, rest};
      rest -= len;
    }
    return {p.last - 1, rest};
  }

  // The node's line counts pieces, not lines of the file. No node means the first piece, and a
  // count past the end is held to the last.
  const Piece& pieceOf(const Command& c, const Node* n) const {
    size_t k = n ? n->line : 0;
    return c.pieces[std::min(k, c.pieces.size() - 1)];
  }

  // The raw offset in its piece where a command begins, past its "@".
  size_t rawStart(const Command& c, const Node* n) const {
    const Piece& p = pieceOf(c, n);
    size_t i = rawOffset(p, n ? n->offset : 0);
    while (i < p.raw.size() && (isBlank(p.raw[i]) || p.raw[i] == '@')) ++i;
    return i;
  }

  // Takes a line and a byte counted from 0 and stores a line and column counted from 1. The column
  // counts characters, not bytes: with a two-byte letter, a blank and then x, the x at byte 3 is
  // in column 3.
  void report(std::pair<size_t, size_t> at, std::string_view rule, std::string text) {
    size_t line = at.first, byte = at.second;
    size_t column = 1;
    if (line < lines().size()) {
      std::string_view l = lines()[line];
      for (size_t i = 0, len = 0; i < byte && i < l.size(); i += len) {
        decodeRune(l, i, len);
        ++column;
      }
    }
    found_.push_back(CheckFinding{file_, line + 1, column, std::string(rule), std::move(text)});
  }

  // Reports at a command, or at the first needle in its text after it.
  void reportAt(const Command& c, const Node* n, std::string_view needle, std::string_view rule,
                std::string text) {
    const Piece& p = pieceOf(c, n);
    size_t start = rawStart(c, n);
    // Searches from the command to the end of its piece, and not only within the command. When the
    // needle is not there as written, the finding goes to the command's start.
    size_t at = findFold(p.raw, needle, start);
    report(rawPlace(p, at == std::string::npos ? start : at), rule, std::move(text));
  }

  bool hasLabel(std::string_view name) const { return labels_.count(foldKey(name)) > 0; }

  void collect() {
    for (const std::string& l : lines()) {
      std::string low = lowerAscii(l);
      // Any mention counts, wherever it stands and whether or not it would run, so one such line
      // silences the delayed-off check for the whole file.
      if (low.find("enabledelayedexpansion") != std::string::npos ||
          low.find("/v:on") != std::string::npos) {
        delayedOn_ = true;
      }
    }
    for (size_t ci = 0; ci < commands_.size(); ++ci) {
      walk(commands_[ci].node.get(), 0, [&](const Node* n, int) {
        if (auto* set = simpleNamed(n, "SET")) {
          if (auto a = assignmentOf(*set)) sets_[foldKey(a->name)].push_back(*a);
        }
        if (auto* g = simpleNamed(n, "GOTO")) {
          std::string_view t = trimBlanks(argsOf(*g));
          if (!t.empty() && t[0] == ':') t.remove_prefix(1);
          // The target ends at the first blank. With none, find gives npos and the min keeps the
          // whole text.
          t = t.substr(0, std::min(t.size(), t.find_first_of(" \t")));
          Jump j{false, dynamicText(t), std::string(t), ci, n};
          if (j.dynamic) dynamicGoto_ = true;
          jumps_.push_back(j);
        }
        if (auto* call = simpleNamed(n, "CALL")) {
          std::string_view t = trimLeftBlanks(argsOf(*call));
          // Without the colon CALL runs another command or file, which is no jump within this one.
          if (!t.empty() && t[0] == ':') {
            t.remove_prefix(1);
            t = t.substr(0, std::min(t.size(), t.find_first_of(" \t,;=")));
            jumps_.push_back(Jump{true, dynamicText(t), std::string(t), ci, n});
          }
        }
      });
    }
  }

  // The references an operand holds: "%1" as the mark and digit, "%x%" as
  // the folded name; false when it holds anything else.
  static bool onlyReferences(std::string_view operand, std::vector<std::string>* refs) {
    if (operand.empty()) return false;
    size_t i = 0;
    bool only = true;
    while (i < operand.size()) {
      // A parameter is always two characters, the mark and its digit or star, and is kept with the
      // mark, so it cannot be mistaken for a variable of the same name.
      if (operand[i] == kParamMark && i + 1 < operand.size()) {
        if (refs) refs->push_back(std::string(operand.substr(i, 2)));
        i += 2;
        continue;
      }
      size_t j = operand[i] == kVarMark ? operand.find(kVarMark, i + 1) : std::string_view::npos;
      if (j == std::string_view::npos) {
        // Goes on instead of returning, because collectGuards() wants the references of a mixed
        // operand too: a quoted "%1" gives false but still lists the parameter.
        only = false;
        ++i;
        continue;
      }
      if (refs) refs->push_back(foldKey(operand.substr(i + 1, j - i - 1)));
      i = j + 1;
    }
    return only;
  }

  // Parameters and variables that some IF of the file tests in a form that
  // stands an empty value ("%1"=="", %1.==., DEFINED x): the file takes care
  // of them, so an unquoted comparison elsewhere may well come after such a
  // test.
  void collectGuards() {
    // The order of the lines plays no part: a test at the end of the file guards a comparison at
    // its start.
    for (const Command& c : commands_) {
      walk(c.node.get(), 0, [&](const Node* n, int) {
        if (n->kind != NodeKind::If) return;
        auto* i = static_cast<const IfNode*>(n);
        if (i->kind == IfKind::Defined) guarded_.insert(foldKey(i->a));
        for (const std::string* op : {&i->a, &i->b}) {
          std::vector<std::string> refs;
          // Only an operand with something beside its references guards them. In %1.==. the full
          // stop keeps the operand from being empty, whereas a bare %1 is the very form the check
          // looks for.
          if (!onlyReferences(*op, &refs) || op->find('"') != std::string::npos) {
            guarded_.insert(refs.begin(), refs.end());
          }
        }
      });
    }
  }

  // Which labels the jumps name; a "::" comment line counts as a label only
  // when a jump names it.
  void collectTargets() {
    for (const Jump& j : jumps_) {
      if (!j.dynamic) (j.call ? callTargets_ : gotoTargets_).insert(foldKey(j.label));
    }
    // Waits until both sets are full. It also shifts the items, so it must come before
    // readOutside() stores any item index.
    std::erase_if(items_, [this](const Item& it) {
      return it.comment && !isTarget(it.name, true) && !isTarget(it.name, false);
    });
  }

  bool mayBeEmpty(std::string_view operand) const {
    if (operand.find('"') != std::string_view::npos) return false;
    std::vector<std::string> refs;
    // Any other text beside the references keeps the operand from being empty, so "%1x" is not
    // reported.
    if (!onlyReferences(operand, &refs)) return false;
    bool maybe = false;
    for (const std::string& ref : refs) {
      // One guarded reference is enough to drop the whole operand.
      if (guarded_.count(ref)) return false;
      // A parameter may be missing in any call, while a variable counts only when this file itself
      // sets it to nothing or asks the user for it. A variable that the file does not set is not
      // reported.
      if (ref[0] == kParamMark) {
        maybe = true;
        continue;
      }
      auto it = sets_.find(ref);
      if (it != sets_.end()) {
        for (const Assignment& a : it->second) {
          if (a.kind == Assignment::Kind::Prompt ||
              (a.kind == Assignment::Kind::Plain && a.value.empty())) {
            maybe = true;
          }
        }
      }
    }
    return maybe;
  }

  void checkCommands() {
    // mayBeEmpty() reads the guards further down, and an IF late in the file can guard an early
    // one, so all are collected first.
    collectGuards();
    // Outside the loop, so each variable is reported once per file.
    std::set<std::string> bangsReported;
    for (size_t ci = 0; ci < commands_.size(); ++ci) {
      const Command& c = commands_[ci];
      if (c.error && c.error->kind == ParseError::Kind::Unclosed) {
        // At the first "(" of the line that nothing on it closes.
        const Piece& p = c.pieces[0];
        std::vector<size_t> open;
        bool quoted = false;
        for (size_t i = 0; i < p.raw.size(); ++i) {
          char ch = p.raw[i];
          if (ch == '"') quoted = !quoted;
          if (quoted) continue;
          // A caret takes the next character with it, so an escaped parenthesis neither opens nor
          // closes.
          if (ch == '^') ++i;
          else if (ch == '(') open.push_back(i);
          else if (ch == ')' && !open.empty()) open.pop_back();
        }
        // The outermost open "(" is reported. In "if a==b ( echo (x)" the inner pair cancels out
        // and offset 8 is left. If the line shows no open one, the command's start serves.
        report(rawPlace(p, open.empty() ? rawStart(c, nullptr) : open.front()), "unbalanced-parens",
                 "this block is never closed: the lines to the end of the file become part of "
                 "it, and none of it runs");
      } else if (c.error) {
        std::string text = "this line is a syntax error (\"" + c.error->message() +
                           "\"), and the batch file stops here";
        // The hint is added only when the first line has no "%%" at all, since otherwise the FOR
        // error has another cause.
        if (c.error->kind == ParseError::Kind::BadFor &&
            c.pieces[0].raw.find("%%") == std::string::npos) {
          text += "; a FOR variable in a batch file is written with two percent signs";
        }
        reportAt(c, nullptr, "", "syntax-error", text);
      }
      // Begins empty for each command, because percent references are expanded once per line or
      // block. A SET in an earlier command has run by then, and its value is seen.
      Assigned assigned;
      std::unordered_set<std::string> staleReported;
      staleReads(c, c.node.get(), assigned, staleReported);
      walk(c.node.get(), 0, [&](const Node* n, int depth) {
        for (std::string_view t : textsOf(n)) {
          if (!delayedOn_) {
            for (const std::string& name : bangReads(t)) {
              std::string key = foldKey(name);
              // A "!" is common in plain text, so only names that this file sets somewhere are
              // reported.
              if (sets_.count(key) && bangsReported.insert(key).second) {
                reportAt(c, n, "!" + name + "!", "delayed-off",
                         "!" + name + "! is only expanded with delayed expansion, which this "
                         "file never turns on");
              }
            }
          }
        }
        if (auto* set = simpleNamed(n, "SET")) {
          if (auto a = assignmentOf(*set)) {
            std::string_view name = a->name;
            // An arithmetic name ends before any blank, so it is left out. A name of blanks alone
            // is passed over too.
            if (a->kind != Assignment::Kind::Arith && isBlank(name.back()) &&
                !trimBlanks(name).empty()) {
              reportAt(c, n, "=", "set-blank",
                       "SET makes a variable named \"" + shown(name) +
                           "\", with the blank before the equals sign");
            }
          }
        }
        if (n->kind == NodeKind::If) {
          auto* i = static_cast<const IfNode*>(n);
          if (!isOneOperand(i->kind)) {
            for (const std::string* op : {&i->a, &i->b}) {
              if (mayBeEmpty(*op)) {
                reportAt(c, n, shown(*op), "if-empty-operand",
                         "IF operand " + shown(*op) +
                             " may be empty and is not quoted; then the IF is a syntax error");
                // One finding per IF, even when both operands may be empty.
                break;
              }
            }
          }
        }
        if (n->kind == NodeKind::Simple) checkSimple(c, *static_cast<const SimpleNode*>(n), depth);
      });
    }
  }

  // Variables set so far in a line or block (folded name: the line of the
  // SET): their %reads% after the SET give the old value.
  using Assigned = std::unordered_map<std::string, size_t>;

  // Reads of variables that a SET before them in the same tree assigns. The
  // ELSE of an IF does not see what its THEN set; after the IF either may
  // have run. SETLOCAL and ENDLOCAL start over: "endlocal & set x=%x%"
  // hands values on on purpose.
  void staleReads(const Command& c, const Node* n, Assigned& assigned,
                  std::unordered_set<std::string>& reported) {
    if (!n) return;
    auto reads = [&](const Node* at, std::string_view t) {
      for (const std::string& name : varReads(t)) {
        std::string key = foldKey(name);
        auto it = assigned.find(key);
        // reported belongs to one command, so a variable read five times in a block gives one
        // finding, at the first read.
        if (it != assigned.end() && reported.insert(key).second) {
          // The needle has no closing "%", so that it also finds a read with a modifier such as
          // %x:~1%.
          reportAt(c, at, "%" + name, "expanded-before-set",
                   "%" + name + "% is expanded before the SET on line " +
                       std::to_string(it->second + 1) + " runs, so it gives the old value");
        }
      }
    };
    switch (n->kind) {
      case NodeKind::Seq:
        for (const Node* part : chain(n)) {
          if (part && part->kind != NodeKind::Seq) staleReads(c, part, assigned, reported);
        }
        return;
      case NodeKind::Pipe:
        for (const auto& part : static_cast<const PipeNode*>(n)->cmds) {
          staleReads(c, part.get(), assigned, reported);
        }
        return;
      case NodeKind::Block: {
        auto* b = static_cast<const BlockNode*>(n);
        staleReads(c, b->body.get(), assigned, reported);
        // The redirections stand after the closing parenthesis but are expanded together with the
        // block, so a SET inside it comes too late for them.
        for (const Redir& r : b->redirs) reads(n, r.target);
        return;
      }
      case NodeKind::If: {
        auto* i = static_cast<const IfNode*>(n);
        reads(n, i->a);
        reads(n, i->b);
        // Copied before the THEN part adds to it, so the ELSE starts from what was set before the
        // IF.
        Assigned otherwise = assigned;
        staleReads(c, i->then.get(), assigned, reported);
        staleReads(c, i->els.get(), otherwise, reported);
        // emplace keeps an entry that is there already, so when both branches set a variable the
        // message names the SET in the THEN part.
        for (auto& [key, line] : otherwise) assigned.emplace(key, line);
        return;
      }
      case NodeKind::For: {
        auto* f = static_cast<const ForNode*>(n);
        reads(n, f->set);
        staleReads(c, f->body.get(), assigned, reported);
        return;
      }
      case NodeKind::Simple: {
        if (simpleNamed(n, "ENDLOCAL") || simpleNamed(n, "SETLOCAL")) assigned.clear();
        // Read before this command's own assignment is noted, so "set x=%x%1" alone is not
        // reported. In "set x=1 & echo %x%" the first part notes x and the second finds it.
        for (std::string_view t : textsOf(n)) reads(n, t);
        if (auto* set = simpleNamed(n, "SET")) {
          if (auto a = assignmentOf(*set)) assigned[foldKey(a->name)] = pieceOf(c, n).first;
        }
        return;
      }
    }
  }

  void checkSimple(const Command& c, const SimpleNode& s, int depth) {
    if (s.comment) return;
    std::string_view text = s.text;
    // Inside a block the parser takes a ")" as its end, so one at the front of a command outside
    // every block has nothing to close.
    if (depth == 0 && trimLeftBlanks(text).starts_with(")")) {
      reportAt(c, &s, ")", "unbalanced-parens", "this \")\" closes no block");
    }
    // Quotes: one left open makes the operators after it text.
    size_t quotes = std::count(text.begin(), text.end(), '"');
    // Quotes pair from left to right, so with an odd count the last one is left open. It is
    // reported only when an operator character follows it, because otherwise nothing changes.
    if (quotes % 2 == 1) {
      std::string_view tail = text.substr(text.rfind('"'));
      if (tail.find_first_of("&|<>") != std::string_view::npos) {
        const Piece& p = pieceOf(c, &s);
        size_t at = p.raw.rfind('"');
        report(rawPlace(p, at == std::string::npos ? rawStart(c, &s) : at), "unbalanced-quotes",
               "this double quote is never closed, so the operators after it are text");
      }
    }
    if (depth > 0 && s.split && s.name.starts_with("ECHO")) {
      int open = 0;
      bool inQuotes = false;
      for (char ch : text.substr(std::min(s.wordEnd, text.size()))) {
        if (ch == '"') inQuotes = !inQuotes;
        else if (!inQuotes && ch == '(') ++open;
        else if (!inQuotes && ch == ')' && open > 0) --open;
      }
      // The parser ended the ECHO text at the ")" that closed the block. In "( echo a (b) )" the
      // text is "echo a (b", with one parenthesis left open; the raw line is then searched for the
      // ")" that cut it off.
      if (open > 0) {
        // Only when the ")" that closed the block stands on the same line.
        const Piece& p = pieceOf(c, &s);
        size_t close = std::string::npos;
        bool quoted = false;
        for (size_t i = rawStart(c, &s); i < p.raw.size() && close == std::string::npos; ++i) {
          char ch = p.raw[i];
          if (ch == '"') quoted = !quoted;
          if (quoted) continue;
          if (ch == '^') ++i;
          else if (ch == '\n' || ch == '&' || ch == '|') break;
          else if (ch == ')') close = i;
        }
        if (close != std::string::npos) {
          report(rawPlace(p, close), "paren-in-echo",
                 "this \")\" in the ECHO text closes the block");
        }
      }
    }
  }

  void checkLabels() {
    for (const Jump& j : jumps_) {
      // EOF is the built-in name for the end of the file and needs no label. A target from a
      // variable cannot be looked up.
      if (j.dynamic || j.label.empty() || equalFold(j.label, "EOF") || hasLabel(j.label)) continue;
      const Command& c = commands_[j.command];
      reportAt(c, j.node, j.label, "unknown-label",
               std::string(j.call ? "CALL" : "GOTO") + " names the label :" + j.label +
                   ", which this file does not have");
    }
    std::unordered_map<std::string, size_t> first;
    for (const Item& it : items_) {
      if (!it.label) continue;
      // emplace does not replace, so a third definition is also reported against the first.
      auto [at, fresh] = first.emplace(foldKey(it.name), it.line);
      if (fresh) continue;
      std::string_view l = lines()[it.line];
      report({it.line, l.find(':')}, "duplicate-label",
             "the label :" + it.name + " is already defined on line " +
                 std::to_string(at->second + 1));
    }
  }

  bool isTarget(std::string_view name, bool call) const {
    return (call ? callTargets_ : gotoTargets_).count(foldKey(name)) > 0;
  }

  void checkFlow() {
    // Lines after a jump that no label precedes.
    bool dead = false, reported = false;
    size_t jumpLine = 0;
    for (const Item& it : items_) {
      if (it.label) {
        // Any label revives the lines after it, even one that no jump names, so the check stays
        // silent where a jump might arrive.
        dead = reported = false;
        continue;
      }
      const Command& c = commands_[it.command];
      // One finding for each stretch of dead lines. A line that is a syntax error is passed over,
      // as it has a finding already.
      if (dead && !reported && !c.error) {
        reportAt(c, c.node.get(), "", "unreachable",
                 "this line never runs: line " + std::to_string(jumpLine + 1) +
                     " always jumps away and no label stands between");
        reported = true;
      }
      // Once dead, later jumps are ignored, so the message names the jump that really ends the
      // flow.
      if (!dead && endsFlow(c.node.get())) {
        dead = true;
        jumpLine = it.line;
      }
    }
    // Subroutines that the lines before them run into.
    if (dynamicGoto_) return;
    // live says that control can get here, any that a command stands since the last label. Without
    // the second, two labels in a row or a subroutine at the top of the file would be reported.
    bool live = true, any = false;
    for (const Item& it : items_) {
      if (!it.label) {
        const Command& c = commands_[it.command];
        // The batch file stops at a syntax error, so it does not run on into what follows.
        if (c.error) live = false;
        if (live) any = true;
        if (endsFlow(c.node.get())) live = false;
        continue;
      }
      // A label that a GOTO names as well is left out, since running into it may be meant, as with
      // a loop.
      if (live && any && isTarget(it.name, true) && !isTarget(it.name, false)) {
        std::string_view l = lines()[it.line];
        report({it.line, l.find(':')}, "fall-through",
               "the lines before the subroutine :" + it.name +
                   " run on into it: nothing ends them with EXIT /B or GOTO :EOF");
      }
      // After a label that no jump names, nothing is reported until the next label.
      live = isTarget(it.name, true) || isTarget(it.name, false);
      any = false;
    }
  }

  // Values a subroutine sets under its own SETLOCAL and its caller reads.
  void checkLocals() {
    for (size_t k = 0; k < items_.size(); ++k) {
      if (!items_[k].label || !isTarget(items_[k].name, true)) continue;
      // A subroutine is taken to reach from its label to the next label that a CALL names; other
      // labels in between belong to it.
      size_t end = k + 1;
      while (end < items_.size() && !(items_[end].label && isTarget(items_[end].name, true))) ++end;
      bool local = false, ended = false;
      struct Set {
        std::string key;
        const Command* command;
        const Node* node;
        std::string name;
      };
      std::vector<Set> sets;
      for (size_t i = k + 1; i < end; ++i) {
        if (items_[i].label) continue;
        const Command& c = commands_[items_[i].command];
        walk(c.node.get(), 0, [&](const Node* n, int depth) {
          // One ENDLOCAL anywhere in the subroutine, even under an IF, is enough to drop it from
          // the check.
          if (simpleNamed(n, "ENDLOCAL")) ended = true;
          // A SETLOCAL inside a block does not count, and a SET counts only after the SETLOCAL.
          if (depth == 0 && simpleNamed(n, "SETLOCAL") && !local) local = true;
          if (auto* set = simpleNamed(n, "SET"); set && local) {
            if (auto a = assignmentOf(*set)) {
              bool readsItself = false;
              for (std::string_view t : textsOf(n)) {
                for (const std::string& r : varReads(t)) readsItself |= equalFold(r, a->name);
              }
              // A SET that uses the variable's own value, as in "set x=%x%1", is not taken as a
              // result for the caller.
              if (!readsItself) sets.push_back(Set{foldKey(a->name), &c, n, a->name});
            }
          }
        });
      }
      if (!local || ended) continue;
      std::unordered_set<std::string> done;
      for (const Set& v : sets) {
        if (done.count(v.key) || !readOutside(v.key, k, end)) continue;
        done.insert(v.key);
        reportAt(*v.command, v.node, "", "setlocal-lost",
                 "the value of " + v.name + " set here is gone when :" + items_[k].name +
                     " returns, because its SETLOCAL is never ended");
      }
    }
  }

  // Whether a variable is read outside the items [from, to) and set nowhere
  // there.
  bool readOutside(const std::string& key, size_t from, size_t to) {
    // Both maps are built together on the first call and used for all later ones.
    if (readers_.empty()) {
      for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].label) continue;
        walk(commands_[items_[i].command].node.get(), 0, [&](const Node* n, int) {
          if (auto* s = simpleNamed(n, "SET")) {
            if (auto a = assignmentOf(*s)) setters_[foldKey(a->name)].push_back(i);
          }
          for (std::string_view t : textsOf(n)) {
            for (const std::string& r : varReads(t)) readers_[foldKey(r)].push_back(i);
            for (const std::string& r : bangReads(t)) readers_[foldKey(r)].push_back(i);
          }
        });
      }
      // An entry that no real name uses. It keeps the map from being empty in a file that reads no
      // variable, which would otherwise be walked again and have its setters added twice.
      readers_[""];  // built
    }
    auto outside = [&](const std::unordered_map<std::string, std::vector<size_t>>& m) {
      auto it = m.find(key);
      if (it == m.end()) return false;
      return std::any_of(it->second.begin(), it->second.end(),
                         [&](size_t i) { return i < from || i >= to; });
    };
    // When some other part of the file sets the variable too, the reader there may mean that
    // value, so nothing is reported.
    return !outside(setters_) && outside(readers_);
  }

  void checkLineEnds() {
    bool jumps = false;
    // A jump to EOF searches for no label, so it does not count.
    for (const Jump& j : jumps_) jumps = jumps || !equalFold(j.label, "EOF");
    if (!jumps) return;
    size_t line = 0;
    for (size_t i = 0; i < contents_.size(); ++i) {
      if (contents_[i] != '\n') continue;
      // The test for 0 keeps the index from going below the start when the file begins with a line
      // end.
      if (i == 0 || contents_[i - 1] != '\r') {
        report({line, 0}, "lf-line-ends",
               "this line ends in LF alone, in a file that jumps to labels");
        // The first such line is enough; a file with LF ends would otherwise give a finding for
        // every line.
        return;
      }
      ++line;
    }
  }

  std::vector<CheckFinding> finish() {
    // "rem check:ignore rule ..." on a line silences those rules there and
    // on the next line.
    std::map<size_t, std::vector<std::string>> ignored;
    for (size_t i = 0; i < lines().size(); ++i) {
      std::string low = lowerAscii(lines()[i]);
      size_t at = low.find("check:ignore");
      if (at == std::string::npos) continue;
      std::string_view before = trimLeftBlanks(std::string_view(low).substr(0, at));
      while (!before.empty() && before[0] == '@') before = trimLeftBlanks(before.substr(1));
      // The remark may follow a command, as in "echo a & rem check:ignore rule", so "rem" is
      // looked for anywhere before the marker, but "::" only at the front.
      if (before.find("rem") == std::string_view::npos && !before.starts_with("::")) continue;
      // 12 is the length of "check:ignore". What follows is split at blanks and commas; a word
      // that is no rule name is kept and matches nothing.
      std::string_view rest = std::string_view(low).substr(at + 12);
      std::vector<std::string> names;
      size_t k = 0;
      while (k < rest.size()) {
        while (k < rest.size() && (isBlank(rest[k]) || rest[k] == ',')) ++k;
        size_t e = k;
        while (e < rest.size() && !isBlank(rest[e]) && rest[e] != ',') ++e;
        if (e > k) names.emplace_back(rest.substr(k, e - k));
        k = e;
      }
      for (size_t l : {i, i + 1}) {
        auto& v = ignored[l];
        v.insert(v.end(), names.begin(), names.end());
      }
    }
    std::vector<CheckFinding> out;
    for (CheckFinding& f : found_) {
      auto it = ignored.find(f.line - 1);
      if (it != ignored.end() &&
          std::find(it->second.begin(), it->second.end(), f.rule) != it->second.end()) {
        continue;
      }
      out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), [](const CheckFinding& a, const CheckFinding& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    // unique drops only equal neighbours, so it needs the sort before it.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
};

// A JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0, len = 0; i < s.size(); i += len) {
    int32_t c = decodeRune(s, i, len);
    if (c < 0) {
      out += "\\ufffd";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      static const char* const kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out.append(s.substr(i, len));
    }
  }
  return out + "\"";
}

// A file name as a relative URI reference: "/" for "\", and the bytes that
// a URI cannot hold as they are percent-encoded.
std::string uriOf(std::string_view file) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte above 127 gives a valid index into the digits: 0xE9 becomes %E9. With
  // a signed char the shift would give a negative one.
  for (unsigned char c : file) {
    if (c == '\\') c = '/';
    if (isAlnumAscii(static_cast<char>(c)) ||
        std::string_view("-._~/:").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

size_t ruleIndex(std::string_view name) {
  for (size_t i = 0; i < kRules.size(); ++i) {
    if (kRules[i].name == name) return i;
  }
  // An unknown name falls back to the first rule, so a new check whose rule is missing from the
  // table would be shown under the wrong one.
  return 0;
}

std::string sarif(const std::vector<CheckFinding>& findings) {
  std::string out =
      "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n"
      "        \"driver\": {\n          \"name\": \"qorsh\",\n          \"version\": " +
      jsonString(harbex::buildinfo::kBuildVersion) + ",\n          \"rules\": [";
  // Written in table order, since ruleIndex in the results is a position in this list.
  for (size_t i = 0; i < kRules.size(); ++i) {
    const CheckRule& r = kRules[i];
    out += i ? ",\n" : "\n";
    out += "            {\"id\": " + jsonString(r.name) +
           ", \"shortDescription\": {\"text\": " + jsonString(r.explanation) +
           "}, \"help\": {\"text\": " + jsonString(r.hint) +
           "}, \"defaultConfiguration\": {\"level\": \"warning\"}}";
  }
  out += "\n          ]\n        }\n      },\n      \"results\": [";
  for (size_t i = 0; i < findings.size(); ++i) {
    const CheckFinding& f = findings[i];
    out += i ? ",\n" : "\n";
    out += "        {\"ruleId\": " + jsonString(f.rule) +
           ", \"ruleIndex\": " + std::to_string(ruleIndex(f.rule)) +
           ", \"level\": \"warning\", \"message\": {\"text\": " + jsonString(f.text) +
           "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
           jsonString(uriOf(f.file)) + "}, \"region\": {\"startLine\": " +
           std::to_string(f.line) + ", \"startColumn\": " + std::to_string(f.column) + "}}}]}";
  }
  out += findings.empty() ? "]\n" : "\n      ]\n";
  out += "    }\n  ]\n}\n";
  return out;
}

constexpr std::string_view kCheckUsage =
    "QORSH /CHECK [--format=text|json|sarif] file.bat...\n"
    "QORSH /CHECK --explain [rule-name]\n";

}  // namespace

const std::vector<CheckRule>& checkRules() { return kRules; }

// Exact and case-sensitive; null when no rule has the name.
const CheckRule* findCheckRule(std::string_view name) {
  for (const CheckRule& r : kRules) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

std::vector<CheckFinding> checkBatchText(std::string_view file, std::string_view contents) {
  return Checker(file, contents).run();
}

std::string explainRule(const CheckRule& rule) {
  return std::string(rule.name) + "\n  " + std::string(rule.explanation) + "\n  Fix: " +
         std::string(rule.hint) + "\n";
}

std::string formatFindings(const std::vector<CheckFinding>& findings, CheckFormat format) {
  std::string out;
  switch (format) {
    case CheckFormat::Text:
      for (const CheckFinding& f : findings) {
        // One line per finding, such as a.bat:3:5: warning: text [rule].
        out += f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) +
               ": warning: " + f.text + " [" + f.rule + "]\n";
      }
      return out;
    case CheckFormat::Json:
      out = "[";
      for (size_t i = 0; i < findings.size(); ++i) {
        const CheckFinding& f = findings[i];
        out += i ? ",\n " : "\n ";
        out += "{\"file\": " + jsonString(f.file) + ", \"line\": " + std::to_string(f.line) +
               ", \"column\": " + std::to_string(f.column) + ", \"rule\": " +
               jsonString(f.rule) + ", \"text\": " + jsonString(f.text) + "}";
      }
      out += findings.empty() ? "]\n" : "\n]\n";
      return out;
    case CheckFormat::Sarif:
      return sarif(findings);
  }
  return out;
}

// Returns 0 when nothing was found, 1 when there are findings, and 2 for a bad option, no file
// name, an unreadable file or a report that could not be written. With --explain it is 0 or 2.
int runCheck(const std::vector<std::string>& words, const Drives& drives, std::string_view cwd,
             harbex::Files& files, harbex::Writer& out, harbex::Writer& err) {
  CheckFormat format = CheckFormat::Text;
  std::vector<std::string> names;
  bool explain = false;
  // A report that could not be written is no report: the status says so.
  auto written = [&out, &err](const std::string& text) {
    auto wrote = out.write(text);
    if (wrote) return true;
    (void)err.write("qorsh: cannot write the report: " + wrote.error().message + "\n");
    return false;
  };
  // Options may stand before or after the file names, and the last --format wins. Only words that
  // begin with two hyphens are refused as unknown; any other word is a name.
  for (const std::string& w : words) {
    if (w == "--format=text") {
      format = CheckFormat::Text;
    } else if (w == "--format=json") {
      format = CheckFormat::Json;
    } else if (w == "--format=sarif") {
      format = CheckFormat::Sarif;
    } else if (w == "--explain") {
      explain = true;
    } else if (w.starts_with("--")) {
      (void)err.write("qorsh: unknown option " + w + "\n" + std::string(kCheckUsage));
      return 2;
    } else {
      names.push_back(w);
    }
  }
  if (explain) {
    std::string text;
    if (names.empty()) {
      for (const CheckRule& r : kRules) text += explainRule(r);
    }
    // The whole text is put together before it is written, so one unknown name leaves the output
    // empty.
    for (const std::string& n : names) {
      const CheckRule* r = findCheckRule(n);
      if (!r) {
        (void)err.write("qorsh: no rule is named " + n + "\n");
        return 2;
      }
      text += explainRule(*r);
    }
    return written(text) ? 0 : 2;
  }
  if (names.empty()) {
    (void)err.write(std::string(kCheckUsage));
    return 2;
  }
  // Findings of all files go into one list, so that JSON and SARIF come out as a single document.
  std::vector<CheckFinding> all;
  bool unreadable = false;
  for (const std::string& name : names) {
    auto contents = [&]() -> harbex::Result<std::string> {
      // A name that begins with "/" is a host path, as for a batch file
      // named on the program's command line.
      auto path = drives.hostPath(name.starts_with("/") ? drives.windowsPath(name) : name, cwd);
      if (!path) return path.error();
      auto info = files.stat(*path);
      if (!info) return info.error();
      if (info->isDir) return harbex::makeError("is a directory");
      auto file = files.openFile(*path, harbex::kOpenRead, 0);
      if (!file) return file.error();
      auto text = harbex::readAll(**file);
      (void)(*file)->close();
      return text;
    }();
    if (!contents) {
      (void)err.write(name + ": error: cannot read the file: " + contents.error().message + "\n");
      unreadable = true;
      // The other files are still checked and reported; the status tells of the failure at the
      // end.
      continue;
    }
    for (CheckFinding& f : checkBatchText(name, *contents)) all.push_back(std::move(f));
  }
  // With nothing found, the text format writes nothing at all, while JSON and SARIF still write a
  // complete, empty report for the program that reads them.
  if ((format != CheckFormat::Text || !all.empty()) && !written(formatFindings(all, format))) return 2;
  // Comes before the count of findings, so 2 wins over 1 when one file could not be read and
  // another has findings.
  if (unreadable) return 2;
  return all.empty() ? 0 : 1;
}

}  // namespace qorsh
