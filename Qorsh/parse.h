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

#include "Qorsh/builtins.h"

namespace qorsh {

struct Redir {
  int fd = 1;          // stream number 0..9
  std::string op;      // "<", ">", ">>", "<&", ">&", ">>&"
  std::string target;  // outer double quotes removed; a number for the "&" forms
};

enum class NodeKind { Simple, Block, Seq, Pipe, If, For };

struct Node {
  explicit Node(NodeKind k) : kind(k) {}
  virtual ~Node() = default;
  const NodeKind kind;
};
using NodePtr = std::unique_ptr<Node>;

struct SimpleNode : Node {
  SimpleNode() : Node(NodeKind::Simple) {}
  std::string text;  // redirections removed; quotes and blanks kept
  std::vector<Redir> redirs;
  bool quiet = false;  // preceded by "@"
  bool comment = false;  // a REM line: shown when echoed, never run
  // Set by the parser when text holds no "!", which delayed expansion would
  // change: the command word is text[wordBegin, wordEnd), name is that word
  // upper-cased and builtin its handler (null for any other word). Trees
  // made otherwise leave split false.
  bool split = false;
  size_t wordBegin = 0, wordEnd = 0;
  std::string name;
  Builtin builtin = nullptr;
};

struct BlockNode : Node {
  BlockNode() : Node(NodeKind::Block) {}
  NodePtr body;  // may be null
  std::vector<Redir> redirs;
};

struct SeqNode : Node {
  SeqNode() : Node(NodeKind::Seq) {}
  ~SeqNode() override;  // takes long chains apart without deep recursion
  std::string op;  // "&", "&&", "||"
  NodePtr left, right;
};

struct PipeNode : Node {
  PipeNode() : Node(NodeKind::Pipe) {}
  std::vector<NodePtr> cmds;  // two or more
};

struct IfNode : Node {
  IfNode() : Node(NodeKind::If) {}
  bool negate = false;  // NOT
  bool icase = false;   // /I
  std::string kind;     // "==", "EQU".."GEQ", "EXIST", "DEFINED", "ERRORLEVEL", "CMDEXTVERSION"
  std::string a, b;
  NodePtr then, els;
};

struct ForNode : Node {
  ForNode() : Node(NodeKind::For) {}
  std::string flag;     // "/D", "/R", "/L", "/F" or empty
  std::string root;     // directory of /R, may be empty
  std::string options;  // /F options without their quotes
  char v = 0;           // the loop variable, case kept
  std::string set;      // raw text between the parentheses after IN
  NodePtr body;
};

// The continuation source: the next line of a block that spans lines.
using MoreLines = std::function<std::optional<std::string>()>;

struct ParseResult {
  NodePtr node;     // may be null (empty line)
  std::string err;  // "", "unclosed", "syntax", "for", "unexpected:<text>"
};

// Parses one line at depth 0. more may be empty (no further lines).
ParseResult parseLine(std::string_view line, const MoreLines& more = {});

// The message for a parse error as the prompt and CALL report it.
std::string parseErrorMessage(std::string_view err);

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
