// FOR /F: the option text ("eol=; skip=1 delims=, tokens=1,2* usebackq"),
// cutting lines into tokens, and the line splitting of its input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

// Token numbers above this name nothing; it is also the most variables one
// pass fills from the numbered list.
inline constexpr int kMaxForTokens = 31;

struct FOptions {
  std::optional<char> eol = ';';  // lines beginning with it are skipped
  long long skip = 0;             // lines skipped at the start of the input
  std::string delims = " \t";
  std::vector<int> tokens = {1};  // token numbers in the order they fill variables
  bool rest = false;              // one more variable takes the rest of the line
  int count = 1;                  // variables filled: tokens plus one for rest
  bool usebackq = false;
};

struct TokenList {
  std::vector<int> numbers;
  bool rest = false;
};

FOptions parseFOptions(std::string_view text);
TokenList parseTokens(std::string_view text);

// The line's values for the variables in order, or nothing when all of them
// are empty.
std::optional<std::vector<std::string>> tokenize(std::string_view line, const FOptions& opts);

// Runs of spaces and tabs outside double quotes become one space.
std::string squeezeBlanks(std::string_view text);
// Lines of a text: CR LF counts as LF, one final LF is dropped, empty lines
// in between are kept. The views point into text.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace qorsh
