// The lines entered at the ":" prompt and at the "/" and "?" prompts,
// oldest first, which Up and Down walk by the text typed before the walk
// began; and where the host keeps them between sessions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/result.h"

namespace brask {

class PromptHistory {
 public:
  static constexpr size_t kMaxLines = 500;

  // A line entered: it becomes the newest, an equal older one goes.
  void add(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }

  // A walk from the newest line: older and newer give the next line, from
  // where the walk stands, that begins with the prefix; newer past the
  // newest gives the prefix itself back. Nothing: no such line (the walk
  // stays).
  struct Walk {
    std::string prefix;
    size_t at = 0;  // index into lines; lines.size(): not on a line
  };
  Walk begin(std::string prefix) const { return Walk{std::move(prefix), lines_.size()}; }
  std::optional<std::string> older(Walk& w) const;
  std::optional<std::string> newer(Walk& w) const;

 private:
  std::vector<std::string> lines_;
};

// The host's store of the prompt lines: kind ':' for ex commands, '/' for
// search patterns.
class HistoryStore {
 public:
  virtual ~HistoryStore() = default;
  virtual harbex::Result<std::vector<std::string>> load(char kind) = 0;
  virtual harbex::Status append(char kind, std::string_view line) = 0;
};

}  // namespace brask
