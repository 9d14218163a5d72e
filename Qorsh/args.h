// The words of a command's argument text, as the built-in commands, CALL,
// FOR and the programs started by the shell get them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

// Words separated by blanks, ",", ";" and "=" outside double quotes; the
// quotes stay in their words.
std::vector<std::string> splitArgs(std::string_view text);
// Words separated by blanks (spaces and tabs) only, outside double quotes;
// the quotes stay in their words.
std::vector<std::string> splitAtBlanks(std::string_view text);
// The argument text of a batch call as %* gives it: as written, without the
// separators before the first word and the blanks after the last.
std::string_view argumentText(std::string_view text);
// Every double quote removed from every word.
std::vector<std::string> unquoteArgs(std::vector<std::string> words);

// One argument of a program, and whether its text had a double quote in it
// (one that grouped, or a literal one).
struct ProgramWord {
  std::string text;
  bool quoted = false;
  bool operator==(const ProgramWord&) const = default;
};
// The arguments of a program's command line as the Windows C runtime splits
// it: blanks separate words outside double quotes; a run of 2n backslashes
// before a quote gives n backslashes and the quote groups, 2n+1 give n and
// a literal quote; "" inside quotes is a literal quote; any other backslash
// is itself.
std::vector<ProgramWord> splitCommandLine(std::string_view text);

}  // namespace qorsh
