/*
 * Keeps prompt lines without duplicates and walks them by prefix, with the position held in the
 * caller's Walk so that searching changes no history.
 */
#include "Brask/history.h"

#include <algorithm>

namespace brask {

void PromptHistory::add(std::string_view line) {
  if (line.empty()) return;
  auto same = std::find(lines_.begin(), lines_.end(), line);
  if (same != lines_.end()) lines_.erase(same);
  lines_.emplace_back(line);
  if (lines_.size() > kMaxLines) lines_.erase(lines_.begin(), lines_.end() - kMaxLines);
}

std::optional<std::string> PromptHistory::older(Walk& w) const {
  // The search starts below the current line: standing on index 3, it looks at 2 first.
  for (size_t i = std::min(w.at, lines_.size()); i > 0; --i) {
    if (std::string_view(lines_[i - 1]).substr(0, w.prefix.size()) == w.prefix) {
      w.at = i - 1;
      return lines_[i - 1];
    }
  }
  return std::nullopt;
}

std::optional<std::string> PromptHistory::newer(Walk& w) const {
  // Here the prefix is already showing, so nothing newer remains.
  if (w.at >= lines_.size()) return std::nullopt;
  for (size_t i = w.at + 1; i < lines_.size(); ++i) {
    if (std::string_view(lines_[i]).substr(0, w.prefix.size()) == w.prefix) {
      w.at = i;
      return lines_[i];
    }
  }
  w.at = lines_.size();
  return w.prefix;
}

}  // namespace brask
