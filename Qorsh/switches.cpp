/*
 * Sorts the words of an argument text into switches and operands once, in the constructor; has and
 * value then search the stored switches and change nothing.
 */
#include "Qorsh/switches.h"

#include "Harbex/strings.h"
#include "Qorsh/args.h"
#include "Qorsh/text.h"

namespace qorsh {

SwitchArgs::SwitchArgs(std::string_view args) {
  for (auto& word : splitArgs(args)) {
    if (word.size() > 1 && word[0] == '/') {
      for (std::string_view piece : harbex::splitOn(std::string_view(word).substr(1), '/')) {
        switches_.push_back({std::string(piece), upper(piece)});
      }
    } else {
      operands_.emplace_back(trimQuotes(word));
    }
  }
}

bool SwitchArgs::has(std::string_view name) const {
  for (const auto& s : switches_) {
    if (s.upper == name) return true;
  }
  return false;
}

std::optional<std::string> SwitchArgs::value(char letter) const {
  for (auto it = switches_.rbegin(); it != switches_.rend(); ++it) {
    // The empty check keeps upper[0] valid. For the letter A, the piece "A:-D" gives "-D".
    if (it->upper.empty() || it->upper[0] != letter) continue;
    std::string_view v = std::string_view(it->upper).substr(1);
    if (!v.empty() && v[0] == ':') v.remove_prefix(1);
    return std::string(v);
  }
  return std::nullopt;
}

}  // namespace qorsh
