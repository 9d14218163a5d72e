#include "Qorsh/parse.h"

#include <algorithm>
#include <utility>

#include "Qorsh/cmdword.h"
#include "Qorsh/text.h"

namespace qorsh {

SeqNode::~SeqNode() {
  // A long "a & b & c ..." line is a left-deep chain; take it apart with an
  // explicit stack so that destroying it never recurses once per command.
  std::vector<NodePtr> pending;
  pending.push_back(std::move(left));
  pending.push_back(std::move(right));
  while (!pending.empty()) {
    NodePtr n = std::move(pending.back());
    pending.pop_back();
    // Only sequences are opened up. When n dies here its left and right are already moved out, so
    // its own destructor finds two nulls and stops. Other nodes are destroyed the usual way, which
    // for parsed trees goes no deeper than kMaxNesting allows.
    if (n && n->kind == NodeKind::Seq) {
      auto* s = static_cast<SeqNode*>(n.get());
      pending.push_back(std::move(s->left));
      pending.push_back(std::move(s->right));
    }
  }
}

namespace {

// Commands nested deeper than this (blocks in blocks, IF in IF, FOR in FOR)
// make the line a syntax error instead of exhausting the stack.
constexpr int kMaxNesting = 256;

// The characters a simple command's text treats specially outside quotes.
bool isSimpleSpecial(char c) {
  return c == '"' || c == '&' || c == '|' || c == ')' || c == '^' || c == '<' || c == '>' ||
         c == '\n';
}

bool isWordEnd(char c) {
  switch (c) {
    case ' ': case '\t': case '&': case '|': case '<': case '>':
    case '(': case ')': case '=': case ',': case ';': case '\n':
      return true;
    default:
      return false;
  }
}

// The IF keywords, as kindText gives them back.
constexpr struct {
  IfKind kind;
  std::string_view word;
} kIfWords[] = {
    {IfKind::Equal, "=="},          {IfKind::Equ, "EQU"},         {IfKind::Neq, "NEQ"},
    {IfKind::Lss, "LSS"},           {IfKind::Leq, "LEQ"},         {IfKind::Gtr, "GTR"},
    {IfKind::Geq, "GEQ"},           {IfKind::Exist, "EXIST"},     {IfKind::Defined, "DEFINED"},
    {IfKind::ErrorLevel, "ERRORLEVEL"}, {IfKind::CmdExtVersion, "CMDEXTVERSION"},
};

// The IF kind an upper-case word names, among the one-operand kinds or the
// six comparisons.
std::optional<IfKind> ifKindOf(std::string_view word, bool oneOperand) {
  for (const auto& w : kIfWords) {
    // Equal is left out because ifCommand looks for "==" in the text itself. The oneOperand test
    // keeps the groups apart: in "if equ equ equ echo x" the first EQU is no one-operand kind, so
    // it is taken as the left text.
    if (w.word == word && w.kind != IfKind::Equal && isOneOperand(w.kind) == oneOperand) {
      return w.kind;
    }
  }
  return std::nullopt;
}

ForFlag forFlagOf(char letter) {
  switch (letter) {
    case 'D': return ForFlag::Dirs;
    case 'R': return ForFlag::Recursive;
    case 'L': return ForFlag::Range;
    case 'F': return ForFlag::Lines;
    default: return ForFlag::Other;
  }
}

// The sequence operator at the text, if one is there ("&&" before "||"
// before "&"), and its length.
std::optional<std::pair<SeqOp, size_t>> seqOpAt(std::string_view rest) {
  if (rest.starts_with("&&")) return std::pair{SeqOp::IfOk, size_t{2}};
  if (rest.starts_with("||")) return std::pair{SeqOp::IfFailed, size_t{2}};
  if (rest.starts_with("&")) return std::pair{SeqOp::Always, size_t{1}};
  return std::nullopt;
}

// Splits off the command word of a simple command whose text delayed
// expansion cannot change, so that running it need not do so every time.
void splitWord(SimpleNode& node) {
  // split stays false here, so whoever runs the node has to find the word after expansion.
  if (node.text.find('!') != std::string::npos) return;
  auto [word, rest] = splitCommandWord(node.text);
  // Set before the test for an empty word: split with an empty name means there is no command
  // word, as for ">out.txt".
  node.split = true;
  if (word.empty()) return;
  // word must be a view into node.text for this subtraction to hold. Offsets are kept rather than
  // the view because they stay right when the string is moved; the text must not change after
  // this.
  node.wordBegin = static_cast<size_t>(word.data() - node.text.data());
  node.wordEnd = node.wordBegin + word.size();
  node.name = upper(word);
}

class Parser {
 public:
  Parser(std::string_view line, const MoreLines& more, std::vector<Token>* tokens = nullptr)
      : text_(line), more_(more), tokens_(tokens) {}

  ParseResult parse() {
    ParseResult r;
    r.node = list(0);
    if (err_ && err_->kind != Kind::Unclosed) {
      size_t at = std::min(errAt_, text_.empty() ? 0 : text_.size() - 1);
      mark(at, std::min(at + 1, text_.size()), TokenKind::Error);
    }
    r.error = std::move(err_);
    return r;
  }

 private:
  using Kind = ParseError::Kind;

  std::string text_;
  size_t pos_ = 0;
  const MoreLines& more_;
  std::optional<ParseError> err_;
  int nesting_ = 0;
  bool tooDeep_ = false;
  size_t fetched_ = 0;  // lines taken from the continuation source
  // Where the pieces read go, while they are still pieces of the first line.
  std::vector<Token>* tokens_;
  size_t errAt_ = 0;

  void fail(Kind kind, std::string token = "") {
    if (err_) return;
    err_ = ParseError{kind, std::move(token)};
    errAt_ = pos_;
  }
  void mark(size_t begin, size_t end, TokenKind kind) {
    if (tokens_ && end > begin) tokens_->push_back({begin, end, kind});
  }
  // The next word is a keyword of IF or FOR: marked, and passed.
  void keyword(size_t length) {
    mark(pos_, pos_ + length, TokenKind::Keyword);
    pos_ += length;
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  char peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool lookingAt(std::string_view s) const {
    return std::string_view(text_).substr(pos_).starts_with(s);
  }
  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }
  // A line feed in the text (one that came out of an expansion, or was
  // escaped in a batch line) ends a line just as the end of the text does.
  bool atLineEnd() const { return atEnd() || peek() == '\n'; }
  // Where the line that pos_ is in ends: at its first line feed that no
  // caret escapes (one after a caret joins the next line to it), or at the
  // end of the text.
  size_t lineEnd() const {
    size_t end = pos_;
    while (end < text_.size() && text_[end] != '\n') end += text_[end] == '^' ? 2 : 1;
    return std::min(end, text_.size());
  }
  // Skips the rest of the line.
  void skipLine() { pos_ = lineEnd(); }

  // Replaces the line with the next one of the continuation source.
  bool fetch() {
    if (tooDeep_ || !more_) return false;
    auto next = more_();
    if (!next) return false;
    tokens_ = nullptr;
    text_ = std::move(*next);
    pos_ = 0;
    ++fetched_;
    return true;
  }
  // Inside a block: goes on after a line feed in the text, or with the next
  // line of the continuation source at the end of the text.
  bool nextBlockLine() {
    if (atEnd()) return fetch();
    ++pos_;
    return true;
  }

  // At a "^" outside quotes: the caret goes and the character after it is
  // appended as it is. A line feed after the caret goes as well, and the
  // caret escapes what follows it; when that is the end of the line, the
  // line end itself is escaped: the next line continues the command, with
  // its first character escaped. Where the escaped character is a line end
  // (an empty line, or a line feed at the end of the text), a line feed
  // goes into the text and the next line continues the command as it is.
  void escaped(std::string& out) {
    ++pos_;
    if (peek() == '\n') {
      ++pos_;
    } else if (atEnd() && !fetch()) {
      return;
    }
    if (atEnd()) {
      out += '\n';
      fetch();
      return;
    }
    out += text_[pos_++];
  }

  // The word at pos_, upper-cased letter by letter in ASCII only, so that
  // its length is the length of the text it came from. Only keywords matter
  // here, so a word longer than any of them comes back empty.
  std::string firstWord() const {
    constexpr size_t kLongestKeyword = 13;  // CMDEXTVERSION
    std::string w;
    for (size_t i = pos_; i < text_.size() && !isWordEnd(text_[i]); ++i) {
      if (w.size() == kLongestKeyword) return "";
      w += asciiUpper(text_[i]);
    }
    return w;
  }

  NodePtr list(int depth) {
    if (depth > 0) {
      skipBlanks();
      while (atLineEnd() || peek() == ':') {
        if (peek() == ':') {
          skipLine();
          continue;
        }
        if (!nextBlockLine()) {
          fail(Kind::Unclosed);
          return nullptr;
        }
        skipBlanks();
      }
      if (peek() == ')') return nullptr;
    }
    NodePtr first = pipeline(depth);
    for (;;) {
      skipBlanks();
      SeqOp op = SeqOp::Always;
      if (!atLineEnd()) {
        if (depth > 0 && peek() == ')') break;
        auto found = seqOpAt(std::string_view(text_).substr(pos_));
        if (!found) break;
        op = found->first;
        mark(pos_, pos_ + found->second, TokenKind::Operator);
        pos_ += found->second;
        skipBlanks();
        while (atLineEnd()) {
          if (depth == 0) return first;
          if (!nextBlockLine()) {
            fail(Kind::Unclosed);
            return first;
          }
          skipBlanks();
        }
        if (depth > 0 && peek() == ')') break;
      } else {
        if (depth == 0) break;
        if (!nextBlockLine()) {
          fail(Kind::Unclosed);
          break;
        }
        skipBlanks();
        if (peek() == ':') skipLine();
        if (atLineEnd()) continue;
        if (peek() == ')') break;
        op = SeqOp::Always;
      }
      NodePtr second = pipeline(depth);
      if (!first) {
        first = std::move(second);
      } else if (second) {
        auto seq = std::make_unique<SeqNode>();
        seq->op = op;
        seq->left = std::move(first);
        seq->right = std::move(second);
        first = std::move(seq);
      }
    }
    return first;
  }

  NodePtr pipeline(int depth) {
    NodePtr first = command(depth);
    std::unique_ptr<PipeNode> pipe;
    for (;;) {
      skipBlanks();
      if (peek() != '|' || peek(1) == '|') break;
      mark(pos_, pos_ + 1, TokenKind::Operator);
      ++pos_;
      if (!pipe) {
        pipe = std::make_unique<PipeNode>();
        pipe->cmds.push_back(std::move(first));
      }
      pipe->cmds.push_back(command(depth));
    }
    if (pipe) return pipe;
    return first;
  }

  NodePtr command(int depth) {
    if (nesting_ >= kMaxNesting) {
      fail(Kind::Syntax);
      tooDeep_ = true;
      pos_ = text_.size();
      return nullptr;
    }
    ++nesting_;
    skipBlanks();
    size_t line = fetched_, offset = pos_;
    NodePtr n = commandBody(depth);
    --nesting_;
    if (n) {
      n->line = line;
      n->offset = offset;
    }
    return n;
  }

  NodePtr commandBody(int depth) {
    skipBlanks();
    bool quiet = false;
    while (peek() == '@') {
      ++pos_;
      skipBlanks();
      quiet = true;
    }
    // Redirections written before a block apply to it: "2>nul (echo a)".
    std::vector<Redir> leading;
    if (peek() == '<' || peek() == '>' || (isDigit(peek()) && (peek(1) == '<' || peek(1) == '>'))) {
      size_t mark = pos_;
      std::optional<ParseError> err = err_;
      leading = trailingRedirs();
      skipBlanks();
      if (peek() != '(') {
        // Not a block: the simple command reads them again.
        leading.clear();
        pos_ = mark;
        err_ = std::move(err);
      }
    }
    if (peek() == '(') {
      mark(pos_, pos_ + 1, TokenKind::Paren);
      ++pos_;
      auto block = std::make_unique<BlockNode>();
      block->body = list(depth + 1);
      skipBlanks();
      if (peek() == ')') {
        mark(pos_, pos_ + 1, TokenKind::Paren);
        ++pos_;
      } else {
        fail(Kind::Unclosed);
      }
      block->redirs = std::move(leading);
      for (Redir& r : trailingRedirs()) block->redirs.push_back(std::move(r));
      return block;
    }
    std::string word = firstWord();
    if (word == "IF") return ifCommand(depth);
    if (word == "FOR") return forCommand(depth);
    if (word == "REM") {
      auto rem = std::make_unique<SimpleNode>();
      size_t end = lineEnd();
      mark(pos_, pos_ + 3, TokenKind::Command);
      mark(pos_ + 3, end, TokenKind::Comment);
      rem->text = text_.substr(pos_, end - pos_);
      rem->quiet = quiet;
      rem->comment = true;
      splitWord(*rem);
      pos_ = end;
      return rem;
    }
    return simple(depth, quiet);
  }

  NodePtr simple(int depth, bool quiet) {
    auto node = std::make_unique<SimpleNode>();
    node->quiet = quiet;
    std::string& buf = node->text;
    bool inQuotes = false;
    size_t afterRedir = std::string::npos;  // buffer length after the last redirection
    size_t quoteAt = 0;
    bool worded = false;  // the command word has been marked
    while (!atEnd()) {
      if (inQuotes) {
        // Everything up to and with the closing quote goes over as it is; a
        // line feed ends the quotes with the line.
        size_t close = text_.find_first_of("\"\n", pos_);
        size_t end = close == std::string::npos ? text_.size()
                     : text_[close] == '"'      ? close + 1
                                                : close;
        buf.append(text_, pos_, end - pos_);
        pos_ = end;
        inQuotes = false;
        mark(quoteAt, end, TokenKind::Quoted);
        continue;
      }
      // So does a run of characters that mean nothing here.
      size_t start = pos_;
      while (pos_ < text_.size() && !isSimpleSpecial(text_[pos_])) ++pos_;
      buf.append(text_, start, pos_ - start);
      if (tokens_ && !worded) {
        size_t b = start;
        while (b < pos_ && isBlank(text_[b])) ++b;
        if (b < pos_) {
          size_t e = b;
          while (e < pos_ && !isBlank(text_[e])) ++e;
          mark(b, e, TokenKind::Command);
          worded = true;
        }
      }
      if (atEnd()) break;
      char c = peek();
      if (c == '"') {
        // A quoted command word is the word.
        if (tokens_ && !worded && trimBlanks(buf).empty()) {
          size_t close = text_.find_first_of("\"\n", pos_ + 1);
          mark(pos_, close == std::string::npos ? text_.size() : close + 1, TokenKind::Command);
          worded = true;
        }
        quoteAt = pos_;
        buf += c;
        ++pos_;
        inQuotes = true;
        continue;
      }
      if (c == '&' || c == '|' || c == '\n') break;
      if (c == ')' && depth > 0) break;
      if (c == '^') {
        escaped(buf);
        continue;
      }
      if (c == '<' || c == '>') {
        int fd = -1;
        size_t n = buf.size();
        if (n > 0 && isDigit(buf[n - 1]) && (n == 1 || isBlank(buf[n - 2]))) {
          fd = buf[n - 1] - '0';
          buf.pop_back();
          // The digit was the stream's number, not the command word.
          if (tokens_ && !tokens_->empty() && tokens_->back().begin + 1 == pos_ &&
              tokens_->back().kind == TokenKind::Command) {
            tokens_->pop_back();
            worded = false;
          }
        }
        if (afterRedir != std::string::npos && afterRedir <= buf.size() &&
            trimBlanks(std::string_view(buf).substr(afterRedir)).empty()) {
          buf.resize(afterRedir);
        }
        node->redirs.push_back(redirect(fd, fd >= 0 ? pos_ - 1 : pos_));
        afterRedir = buf.size();
        continue;
      }
      buf += c;
      ++pos_;
    }
    if (buf.empty() && node->redirs.empty()) return nullptr;
    splitWord(*node);
    return node;
  }

  // At a "<" or ">"; fd < 0 means the operator's default stream, from is
  // where the redirection's text begins (its stream number).
  Redir redirect(int fd, size_t from) {
    Redir r;
    if (lookingAt("<<")) fail(Kind::Unexpected, "<<");
    char c = text_[pos_++];
    bool twice = c == '>' && peek() == '>';
    if (twice) ++pos_;
    bool dup = peek() == '&';
    if (dup) ++pos_;
    if (c == '<') r.op = dup ? RedirOp::InDup : RedirOp::In;
    else if (twice) r.op = dup ? RedirOp::AppendDup : RedirOp::Append;
    else r.op = dup ? RedirOp::OutDup : RedirOp::Out;
    r.fd = fd >= 0 ? fd : (c == '<' ? 0 : 1);
    mark(from, pos_, TokenKind::Redirect);
    skipBlanks();
    const size_t targetAt = pos_;
    if (lookingAt("<<")) fail(Kind::Unexpected, "<<");
    else if (lookingAt(">>")) fail(Kind::Unexpected, ">>");
    else if (peek() == '<' || peek() == '>') fail(Kind::Unexpected, std::string(1, peek()));
    else if (atEnd()) fail(Kind::Syntax);

    std::string target;
    bool inQuotes = false;
    while (!atEnd()) {
      char t = peek();
      if (t == '\n') break;
      if (!inQuotes && (isBlank(t) || t == '&' || t == '|' || t == '<' || t == '>' || t == ')'))
        break;
      if (t == '"') inQuotes = !inQuotes;
      if (t == '^' && !inQuotes && pos_ + 1 < text_.size()) {
        target += text_[pos_ + 1];
        pos_ += 2;
        continue;
      }
      target += t;
      ++pos_;
    }
    mark(targetAt, pos_, TokenKind::Target);
    r.target = std::string(trimQuotes(target));
    return r;
  }

  std::vector<Redir> trailingRedirs() {
    std::vector<Redir> out;
    for (;;) {
      skipBlanks();
      int fd = -1;
      if (isDigit(peek()) && (peek(1) == '<' || peek(1) == '>')) {
        fd = peek() - '0';
        ++pos_;
      }
      if (peek() != '<' && peek() != '>') break;
      out.push_back(redirect(fd, fd >= 0 ? pos_ - 1 : pos_));
    }
    return out;
  }

  std::string token(bool stopAtEquals) {
    skipBlanks();
    std::string tok;
    bool inQuotes = false;
    while (!atEnd()) {
      char c = peek();
      if (c == '\n') break;
      if (inQuotes) {
        tok += c;
        ++pos_;
        if (c == '"') inQuotes = false;
        continue;
      }
      if (isBlank(c) || c == '&' || c == '|') break;
      if (c == '(' && tok.empty()) break;
      if (stopAtEquals && lookingAt("==")) break;
      if (c == '^') {
        escaped(tok);
        continue;
      }
      if (c == '"') inQuotes = true;
      tok += c;
      ++pos_;
    }
    return tok;
  }

  NodePtr ifCommand(int depth) {
    auto node = std::make_unique<IfNode>();
    keyword(2);
    for (;;) {
      skipBlanks();
      std::string w = firstWord();
      if (w == "/I") node->icase = true;
      else if (w == "NOT") node->negate = true;
      else break;
      keyword(w.size());
    }
    std::string w = firstWord();
    if (auto kind = ifKindOf(w, true)) {
      keyword(w.size());
      node->kind = *kind;
      node->a = token(false);
    } else {
      node->a = token(true);
      skipBlanks();
      if (lookingAt("==")) {
        keyword(2);
        node->kind = IfKind::Equal;
      } else {
        size_t at = pos_;
        auto compare = ifKindOf(upper(token(false)), false);
        if (!compare) {
          // The error is the word that is no comparison.
          size_t end = std::exchange(pos_, at);
          fail(Kind::Syntax);
          pos_ = end;
          return node;
        }
        mark(at, pos_, TokenKind::Keyword);
        node->kind = *compare;
      }
      node->b = token(false);
    }
    node->then = command(depth);
    size_t mark = pos_;
    skipBlanks();
    if (firstWord() == "ELSE") {
      keyword(4);
      node->els = command(depth);
    } else {
      pos_ = mark;
    }
    bool thenIsBlock = node->then && node->then->kind == NodeKind::Block;
    if (!thenIsBlock && !node->els) {
      skipBlanks();
      if (peek() == '&' || peek() == '|') node->then = restOfLine(std::move(node->then), depth);
    }
    return node;
  }

  NodePtr restOfLine(NodePtr node, int depth) {
    for (;;) {
      skipBlanks();
      if (atLineEnd() || (depth > 0 && peek() == ')')) break;
      if (auto op = seqOpAt(std::string_view(text_).substr(pos_))) {
        mark(pos_, pos_ + op->second, TokenKind::Operator);
        pos_ += op->second;
        auto seq = std::make_unique<SeqNode>();
        seq->op = op->first;
        seq->left = std::move(node);
        seq->right = command(depth);
        node = std::move(seq);
      } else if (peek() == '|') {
        mark(pos_, pos_ + 1, TokenKind::Operator);
        ++pos_;
        // A pipe already built here gains a stage, so "a | b | c" stays one
        // flat pipeline however long it gets.
        if (!node || node->kind != NodeKind::Pipe) {
          auto pipe = std::make_unique<PipeNode>();
          pipe->cmds.push_back(std::move(node));
          node = std::move(pipe);
        }
        static_cast<PipeNode*>(node.get())->cmds.push_back(command(depth));
      } else {
        break;
      }
    }
    return node;
  }

  NodePtr forCommand(int depth) {
    auto node = std::make_unique<ForNode>();
    keyword(3);
    skipBlanks();
    if (peek() == '/' && pos_ + 1 < text_.size()) {
      node->flagLetter = asciiUpper(peek(1));
      node->flag = forFlagOf(node->flagLetter);
      keyword(2);
      skipBlanks();
      if (node->flag == ForFlag::Lines && peek() == '"') {
        node->options = std::string(trimQuotes(token(false)));
      } else if (node->flag == ForFlag::Recursive && peek() != '%') {
        node->root = std::string(trimQuotes(token(false)));
      }
    }
    skipBlanks();
    if (peek() != '%' || pos_ + 1 >= text_.size()) return forError(std::move(node));
    node->v = text_[pos_ + 1];
    pos_ += 2;
    skipBlanks();
    if (firstWord() != "IN") return forError(std::move(node));
    keyword(2);
    skipBlanks();
    if (peek() != '(') return forError(std::move(node));
    mark(pos_, pos_ + 1, TokenKind::Paren);
    ++pos_;
    node->set = forSet();
    if (peek() == ')') {
      mark(pos_, pos_ + 1, TokenKind::Paren);
      ++pos_;
    }
    skipBlanks();
    if (firstWord() != "DO") return forError(std::move(node));
    keyword(2);
    node->body = restOfLine(command(depth), depth);
    return node;
  }

  // The set of a FOR, up to a ")" outside quoted parts (a double quote, a
  // single quote or a back quote opens one that only the same character
  // closes). Outside double quotes a "^" takes the next character as it is
  // and goes, as everywhere on the line: a FOR /F command such as
  // 'dir ^| sort' runs a pipe of its own.
  std::string forSet() {
    std::string set;
    char quote = 0;
    bool inDouble = false;
    while (!atEnd()) {
      char c = peek();
      if (c == '^' && !inDouble) {
        escaped(set);
        continue;
      }
      if (c == '"') inDouble = !inDouble;
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'' || c == '`') {
        quote = c;
      } else if (c == ')') {
        break;
      }
      set += c;
      ++pos_;
    }
    return set;
  }

  NodePtr forError(std::unique_ptr<ForNode> node) {
    fail(Kind::BadFor);
    return node;
  }
};

}  // namespace

ParseResult parseLine(std::string_view line, const MoreLines& more) {
  return Parser(line, more).parse();
}

ParseResult parseTokens(std::string_view line, std::vector<Token>& tokens) {
  MoreLines none;
  return Parser(line, none, &tokens).parse();
}

std::shared_ptr<const Node> ParseCache::find(std::string_view text) const {
  // Texts too long to have been stored are turned away before they are hashed.
  if (text.size() > kMaxText || trees_.empty()) return nullptr;
  auto it = trees_.find(text);
  return it == trees_.end() ? nullptr : it->second;
}

void ParseCache::add(std::string_view text, std::shared_ptr<const Node> node) {
  // A null tree is not stored, since find uses null to say that there is none.
  if (text.size() > kMaxText || !node) return;
  // Tested before the insert, so even a text already present empties a full cache. Callers that
  // still hold a tree keep it alive through their shared pointer.
  if (trees_.size() >= kMaxEntries) trees_.clear();
  trees_.insert_or_assign(std::string(text), std::move(node));
}

std::string ParseError::message() const {
  // An Unexpected error without a token falls through to the general message.
  if (kind == Kind::Unexpected && !token.empty()) return token + " was unexpected at this time.";
  return "The syntax of the command is incorrect.";
}

std::string_view opText(RedirOp op) {
  switch (op) {
    case RedirOp::In: return "<";
    case RedirOp::Out: return ">";
    case RedirOp::Append: return ">>";
    case RedirOp::InDup: return "<&";
    case RedirOp::OutDup: return ">&";
    case RedirOp::AppendDup: return ">>&";
  }
  return "";
}

std::string_view opText(SeqOp op) {
  switch (op) {
    case SeqOp::Always: return "&";
    case SeqOp::IfOk: return "&&";
    case SeqOp::IfFailed: return "||";
  }
  return "";
}

std::string_view kindText(IfKind kind) {
  for (const auto& w : kIfWords) {
    if (w.kind == kind) return w.word;
  }
  return "";
}

}  // namespace qorsh
