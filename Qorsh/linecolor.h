// The colours of the line being typed at the prompt: each part by what it
// is, as the parser reads it (command words by what running them would do,
// quoted strings, redirections, operators, parentheses, REM text, labels)
// and variable references by whether they are defined.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace qorsh {

class Shell;

enum class Paint : unsigned char {
  None,
  Builtin,   // a built-in command's word
  Program,   // a program found through PATH and PATHEXT
  Batch,     // a batch file found so
  Missing,   // a command word that runs nothing
  Keyword,   // IF, FOR, ELSE and their words
  Quoted,
  VarSet,    // %name% or !name! of a defined variable
  VarUnset,  // ... of one that is not defined
  Redirect,
  Target,
  Operator,  // &, &&, ||, |
  Paren,
  Comment,   // REM text
  Label,
  Error,     // where the parser found the line wrong
};

// The one table of styles: the SGR parameters each kind is drawn with
// ("1;32"), empty for none. Only the 16 basic colours, bold and underline,
// which read on dark and light terminals alike.
std::string_view paintStyle(Paint p);

struct PaintSources {
  // What a command word (as written, quotes and all) would run.
  std::function<Paint(std::string_view word)> command;
  // Whether a variable is defined.
  std::function<bool(std::string_view name)> defined;
  bool delayed = false;  // !name! is a reference too
};

// The paint of each byte of the line (its lines joined with line feeds).
std::vector<Paint> paintLine(std::string_view text, const PaintSources& src);

// Whether the shell's terminal gets colours: not with NO_COLOR set, with
// TERM unset, empty or "dumb" (but on Windows, whose console has none), or
// with QORSH_COLOR=off.
bool wantsColour(const Shell& sh);

// paintLine against the shell: command words looked up as running them
// would, each word once for as long as the painter lives.
std::function<std::vector<Paint>(std::string_view)> shellPainter(const Shell& sh);

}  // namespace qorsh
