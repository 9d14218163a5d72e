// Execution of parse trees: sequences, blocks, IF, pipelines, redirections
// and simple commands.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/result.h"
#include "Qorsh/parse.h"

namespace qorsh {

class Shell;
struct FDesc;

// Carries out a node; the ERRORLEVEL and the exit state carry the outcome.
void run(Shell& sh, const Node* node);

// The tree of one line after percent expansion, or the parse error.
struct LineTree {
  std::shared_ptr<const Node> node;  // may be null (an empty line)
  std::optional<ParseError> error;
};
// The tree kept in the shell's parse cache for this text, or a new parse
// (taking further lines from more, which may be empty), kept when it took
// no further lines.
LineTree parseCached(Shell& sh, std::string_view text, const MoreLines& more = {});
// A line that does not parse: its message on stream 2, ERRORLEVEL 255.
void reportParseError(Shell& sh, const ParseError& error);

void runPipe(Shell& sh, const PipeNode& node);
void runIf(Shell& sh, const IfNode& node);
void runSimple(Shell& sh, const SimpleNode& node);

// The comparison of IF's EQU, NEQ, LSS, LEQ, GTR and GEQ: as numbers when
// both operands are numbers, otherwise as texts.
bool compare(std::string_view a, std::string_view b, IfKind op, bool icase);

// A command text split into its command word and the rest (the rest keeps
// the character that ended the word).
struct CommandSplit {
  std::string word;
  std::string rest;
};
CommandSplit commandName(std::string_view text);

// What a redirection replaced: the stream entries in place before the
// command (null where a number had none) and the files it opened.
class RedirectUndo {
 public:
  RedirectUndo() = default;
  RedirectUndo(RedirectUndo&&) = default;
  RedirectUndo& operator=(RedirectUndo&&) = default;
  RedirectUndo(const RedirectUndo&) = delete;
  RedirectUndo& operator=(const RedirectUndo&) = delete;

  // Puts the saved entries back and closes the opened files.
  void undo(Shell& sh);

 private:
  friend std::optional<RedirectUndo> redirect(Shell& sh, const std::vector<Redir>& list);
  std::map<int, std::shared_ptr<FDesc>> saved_;
  std::vector<std::shared_ptr<harbex::File>> opened_;
};

// Opens the redirections in order. On failure the message has been written,
// whatever was done is undone, and nothing is returned.
std::optional<RedirectUndo> redirect(Shell& sh, const std::vector<Redir>& list);

// A sub-shell for a pipeline stage or CMD: the same host, terminals, drive
// map, directory, variables, echo switch, ERRORLEVEL, streams and interrupt
// policy; delayed expansion off; interactive; no batch, SETLOCAL or exit
// state.
Shell subShell(const Shell& sh);
// After a sub-shell ran: a command line it gave up on Ctrl+C (a yes to the
// question asked in it) is given up by the shell that started it too.
void passCancel(Shell& sh, const Shell& sub);

}  // namespace qorsh
