// The switch reader of the built-in commands. The argument text is split into
// words as program arguments are (blanks, ",", ";" and "=" outside double
// quotes). A word that starts with "/" and is longer than that is a switch
// word: the text after the first "/" is cut at every further "/", and each
// piece is one switch ("/s/b" is /S and /B; "/a:-d" is /A with the value
// "-D"; "/-y" is /-Y). Every other word is an operand, without its leading
// and trailing double quotes; a lone "/" is an operand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

struct Switch {
  std::string typed;  // the piece as typed, without its "/"
  std::string upper;  // the same, upper-cased
};

class SwitchArgs {
 public:
  explicit SwitchArgs(std::string_view args);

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
