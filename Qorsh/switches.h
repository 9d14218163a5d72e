// The switch reader of the built-in commands. The argument text is split into
// words as program arguments are (blanks, ",", ";" and "=" outside double
// quotes). A word that starts with "/" and is longer than that is a switch
// word: the text after the first "/" is cut at every further "/", and each
// piece is one switch ("/s/b" is /S and /B; "/a:-d" is /A with the value
// "-D"; "/-y" is /-Y). Every other word is an operand, without its leading
// and trailing double quotes; a lone "/" is an operand.
//
// On POSIX hosts a word that begins with "/" may also be a path
// ("dir /var/log"): read with a command's rules, such a word is switches
// when every piece of it is one of the command's switches by name, and a
// path when it is not and names one (see SwitchRules).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Qorsh/builtins.h"

namespace qorsh {

class Shell;

// How a word that begins with "/" reads against a command's switches.
enum class SlashWord {
  // Every piece is one of them by its name, or a value switch with ":" and
  // a value ("/s/b", "/a:-d", "/exclude:x.txt", "/-y").
  Named,
  // Every piece reads as switches, but only as a value glued to its switch
  // or as letters glued together ("/o-d", "/ad", "/se"); a path such as
  // "/opt" (DIR's /O with "PT") or "/tmp" (XCOPY's /T /M /P) reads so too.
  Glued,
  // Some piece is none of them ("/var/log" to DIR).
  Unknown,
};
// The word begins with "/"; glued: one-letter switches may share a piece
// (FINDSTR's "/IN", XCOPY's "/se").
SlashWord readSlashWord(std::span<const SwitchSpec> switches, bool glued, std::string_view word);

// One command's switches, and how a word that might be a path is told from
// them.
struct SwitchRules {
  std::span<const SwitchSpec> switches;
  bool glued = false;
  // Whether a word that begins with "/" names a path (the entry its first
  // element names exists); empty: such words are always switches, as on
  // Windows hosts.
  std::function<bool(std::string_view)> namesPath;

  // Whether a word that begins with "/" (longer than that) is a path here:
  // not switches by name, and naming a path. A word that is neither stays
  // switches, with the command's own message for them.
  bool isPath(std::string_view word) const;
};

// The rules of the command with this upper-case name, its paths tested
// against the shell's files and current directory (on POSIX hosts only).
SwitchRules switchRules(const Shell& sh, std::string_view command);

struct Switch {
  std::string typed;  // the piece as typed, without its "/"
  std::string upper;  // the same, upper-cased
};

class SwitchArgs {
 public:
  // Every word that begins with "/" is switches.
  explicit SwitchArgs(std::string_view args);
  // Words that the rules take for paths are operands.
  SwitchArgs(std::string_view args, const SwitchRules& rules);

  const std::vector<Switch>& switches() const { return switches_; }
  const std::vector<std::string>& operands() const { return operands_; }

  // Whether a switch reads exactly name (upper case: "S", "-Y", "WAIT").
  bool has(std::string_view name) const;
  // The value of the last switch that starts with the letter (upper case),
  // upper-cased: the text after the letter and one optional ":" ("/A" gives
  // "", "/AD" and "/A:D" give "D"). Empty when no switch starts with it; the
  // last one wins, so repeated switches are read the same way every time.
  std::optional<std::string> value(char letter) const;

 private:
  std::vector<Switch> switches_;
  std::vector<std::string> operands_;
};

}  // namespace qorsh
