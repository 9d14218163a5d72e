#include "Qorsh/complete.h"

#include <algorithm>

#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

bool endsWord(char c) {
  return std::string_view(" \t&|<>(),;=").find(c) != std::string_view::npos;
}

bool needsQuotes(std::string_view word) {
  return word.find_first_of(" &()[]{}^=;!'+,`~") != std::string_view::npos;
}

// Where the word being completed starts: after the last separator outside
// quotes, or at the quote that opens it.
size_t wordStart(std::string_view text) {
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      if (!quoted) start = i;
      quoted = !quoted;
    } else if (!quoted && endsWord(c)) {
      start = i + 1;
    }
  }
  return start;
}

struct Candidate {
  std::string key;  // lower-cased name
  std::string name;
};

}  // namespace

std::vector<std::string> completions(const Shell& sh, std::string_view before) {
  size_t start = wordStart(before);
  std::string word(before.substr(start));
  bool quoted = word.find('"') != std::string::npos;
  std::erase(word, '"');

  size_t cut = word.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? std::string() : word.substr(0, cut + 1);
  std::string prefix = lower(cut == std::string::npos ? word : word.substr(cut + 1));

  auto listed = sh.hostPath(dir.empty() ? sh.cwd : dir + ".");
  if (!listed || !sh.host.files) return {};
  auto entries = sh.host.files->readDir(*listed);
  if (!entries) return {};

  std::vector<Candidate> found;
  for (const auto& e : *entries) {
    std::string key = lower(e.name);
    if (key.starts_with(prefix)) found.push_back({std::move(key), e.name});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.key < b.key; });

  std::string head(before.substr(0, start));
  std::vector<std::string> lines;
  for (const auto& c : found) {
    std::string completed = dir + c.name;
    if (quoted || needsQuotes(completed)) completed = "\"" + completed + "\"";
    lines.push_back(head + completed);
  }
  return lines;
}

}  // namespace qorsh
