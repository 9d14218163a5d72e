// The command-line parser: one line (after percent expansion) into a tree of
// sequences, pipelines, blocks, IF and FOR nodes and simple commands.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qorsh {

enum class RedirOp {
  In,         // "<"   read a file
  Out,        // ">"   write a file, emptied first
  Append,     // ">>"  write at the end of a file
  InDup,      // "<&"  the stream becomes another stream
  OutDup,     // ">&"
  AppendDup,  // ">>&"
};
// The operator as written.
std::string_view opText(RedirOp op);
// The "&" forms: the target is a stream number, not a file.
inline bool isDup(RedirOp op) {
  return op == RedirOp::InDup || op == RedirOp::OutDup || op == RedirOp::AppendDup;
}

struct Redir {
  int fd = 1;  // stream number 0..9
  RedirOp op = RedirOp::Out;
  std::string target;  // outer double quotes removed; a number for the "&" forms
};

enum class NodeKind { Simple, Block, Seq, Pipe, If, For };

struct Node {
  explicit Node(NodeKind k) : kind(k) {}
  virtual ~Node() = default;
  const NodeKind kind;
  // Where the command begins (at its "@" when it has one): the line it is
  // on, counted in lines taken from the continuation source (0: the line
  // given to the parser), and the offset in that line's text. Sequences
  // and pipelines leave both 0.
  size_t line = 0, offset = 0;
};
using NodePtr = std::unique_ptr<Node>;

struct SimpleNode : Node {
  SimpleNode() : Node(NodeKind::Simple) {}
  std::string text;  // redirections removed; quotes and blanks kept
  std::vector<Redir> redirs;
  bool quiet = false;  // preceded by "@"
  bool comment = false;  // a REM line: shown when echoed, never run
  // Set by the parser when text holds no "!", which delayed expansion would
  // change: the command word is text[wordBegin, wordEnd) and name is that
  // word upper-cased. Trees made otherwise leave split false.
  bool split = false;
  size_t wordBegin = 0, wordEnd = 0;
  std::string name;
};

struct BlockNode : Node {
  BlockNode() : Node(NodeKind::Block) {}
  NodePtr body;  // may be null
  std::vector<Redir> redirs;
};

enum class SeqOp {
  Always,     // "&"   the right side runs whatever the left did
  IfOk,       // "&&"  only when the left left ERRORLEVEL 0
  IfFailed,   // "||"  only when it did not
};
std::string_view opText(SeqOp op);

struct SeqNode : Node {
  SeqNode() : Node(NodeKind::Seq) {}
  ~SeqNode() override;  // takes long chains apart without deep recursion
  SeqOp op = SeqOp::Always;
  NodePtr left, right;
};

struct PipeNode : Node {
  PipeNode() : Node(NodeKind::Pipe) {}
  std::vector<NodePtr> cmds;  // two or more
};

enum class IfKind {
  Equal,  // a==b, as texts
  // a EQU b and the others: as numbers when both are numbers, else as texts.
  Equ,
  Neq,
  Lss,
  Leq,
  Gtr,
  Geq,
  // One operand.
  Exist,          // EXIST name: a file or directory (or a wildcard match) exists
  Defined,        // DEFINED name: a variable is stored
  ErrorLevel,     // ERRORLEVEL n: the ERRORLEVEL is n or more
  CmdExtVersion,  // CMDEXTVERSION n: n is below 3
};
// The keyword as the parser reads it, upper case ("==" for Equal).
std::string_view kindText(IfKind kind);
inline bool isOneOperand(IfKind kind) { return kind >= IfKind::Exist; }

struct IfNode : Node {
  IfNode() : Node(NodeKind::If) {}
  bool negate = false;  // NOT
  bool icase = false;   // /I
  IfKind kind = IfKind::Equal;
  std::string a, b;     // b is empty for the one-operand kinds
  NodePtr then, els;
};

enum class ForFlag {
  None,       // a list of words and file patterns
  Dirs,       // /D: the patterns match directories
  Recursive,  // /R: the patterns match in every directory of a tree
  Range,      // /L: numbers from, step, to
  Lines,      // /F: the lines (or tokens) of files, a text or a command's output
  Other,      // another letter: read as a plain list
};

struct ForNode : Node {
  ForNode() : Node(NodeKind::For) {}
  ForFlag flag = ForFlag::None;
  char flagLetter = 0;  // the switch's letter upper-cased, as echoed; 0: none
  std::string root;     // directory of /R, may be empty
  std::string options;  // /F options without their quotes
  char v = 0;           // the loop variable, case kept
  std::string set;      // raw text between the parentheses after IN
  NodePtr body;
};

// The continuation source: the next line of a block that spans lines.
using MoreLines = std::function<std::optional<std::string>()>;

// What the parser found wrong with a line; only the first fault is kept.
struct ParseError {
  enum class Kind {
    Unclosed,    // a block not closed before the lines ran out
    Syntax,      // a redirection without a target, a bad IF comparison, nesting too deep
    BadFor,      // a FOR that does not fit its form
    Unexpected,  // a redirection operator where its target belongs: see token
  };
  Kind kind = Kind::Syntax;
  std::string token;  // Unexpected: the operator found ("<<", ">>", "<" or ">")

  // The message the prompt, batch files and CALL report.
  std::string message() const;
  bool operator==(const ParseError&) const = default;
};

struct ParseResult {
  NodePtr node;  // may be null (empty line)
  std::optional<ParseError> error;
};

// Parses one line at depth 0. more may be empty (no further lines).
ParseResult parseLine(std::string_view line, const MoreLines& more = {});

// A piece of a line as the parser read it: what the prompt colours it by.
enum class TokenKind : unsigned char {
  Command,   // a simple command's first word, as written (REM too)
  Keyword,   // IF, FOR and the words of their forms, ELSE
  Quoted,    // a double-quoted part of a simple command, quotes included
  Redirect,  // a redirection operator, with its stream number
  Target,    // what it redirects to
  Operator,  // "&", "&&", "||", "|"
  Paren,     // a block's or a FOR set's parenthesis
  Comment,   // the text of REM
  Error,     // where the parser found the line wrong (not an unclosed block)
};
struct Token {
  size_t begin = 0, end = 0;  // byte offsets into the line
  TokenKind kind = TokenKind::Command;
};

// Parses the line as parseLine does, without further lines, and appends the
// pieces it read to tokens in the order it read them.
ParseResult parseTokens(std::string_view line, std::vector<Token>& tokens);

// Trees of lines already parsed, by their exact text, for lines that run
// again and again (loop bodies reached by GOTO, labels reached by CALL).
// parseLine depends on nothing but its text, so a tree found here is the one
// a new parse would build. Only lines parsed without error and without
// continuation lines belong here; the trees are never changed once stored.
class ParseCache {
 public:
  // Longer lines are not kept: they are rare in loops and costly to hash.
  static constexpr size_t kMaxText = 4096;
  static constexpr size_t kMaxEntries = 1024;

  // The tree stored for exactly this text, or null.
  std::shared_ptr<const Node> find(std::string_view text) const;
  // Keeps the tree for the text (when the text is short enough); a full
  // cache starts over empty.
  void add(std::string_view text, std::shared_ptr<const Node> node);

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::shared_ptr<const Node>, Hash, std::equal_to<>> trees_;
};

}  // namespace qorsh
