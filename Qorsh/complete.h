// Tab completion at the prompt: file names, command names and variable
// names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

class Shell;

// The complete lines that Tab offers for the text before the cursor, in
// order of the lower-cased completed words:
// - inside an unclosed %name reference (or !name with delayed expansion),
//   the variables whose names start with it, ignoring case, closed;
// - otherwise the last word completed by each matching entry of its
//   directory and, when the word is a command's name without a path, by the
//   built-in commands and the programs that typing it would find (current
//   directory, then PATH, with the PATHEXT extensions).
// Nothing when nothing matches or the directories cannot be read.
std::vector<std::string> completions(const Shell& sh, std::string_view before);

// One candidate as a menu of completions shows it.
struct CompletionItem {
  std::string line;   // the whole line with the word completed
  std::string label;  // the completed word
  std::string note;   // a few words on what it is; may be empty
};

struct CompletionSet {
  std::vector<CompletionItem> items;
  // The first Tab completes what all candidates begin with, rather than
  // putting in the first of them.
  bool commonFirst = false;
};

// The candidates of completions, with what a menu shows of them; and, by
// the command the word belongs to:
// - after a built-in's word, a word that begins with "/": its switches
//   (each with its summary), the first Tab completing their common start;
// - the argument of CD, CHDIR, PUSHD, RD, RMDIR, MD and MKDIR: directories
//   only;
// - the first argument of SET and the name after IF [NOT] DEFINED: the
//   variables' names;
// - the argument of START and WHERE: the programs a command word finds.
CompletionSet completionSet(const Shell& sh, std::string_view before);

}  // namespace qorsh
