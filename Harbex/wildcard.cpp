#include "Harbex/wildcard.h"

#include <algorithm>

#include "Harbex/paths.h"
#include "Harbex/unicode.h"

namespace harbex {

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

namespace {

bool matchBytes(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool wildMatch(std::string_view pattern, std::string_view name) {
  if (matchBytes(pattern, name)) return true;
  // A name without an extension ends in an unseen dot: "*." matches the
  // names that have no extension, "readme." matches readme.
  return pattern.size() > 1 && pattern.back() == '.' && name.find('.') == std::string_view::npos &&
         matchBytes(pattern.substr(0, pattern.size() - 1), name);
}

std::vector<std::string> matchFiles(Files& files, std::string_view hostPattern, bool dirs) {
  std::vector<std::string> out;
  size_t slash = hostPattern.rfind('/');
  std::string dirPart(slash == std::string_view::npos ? "" : hostPattern.substr(0, slash + 1));
  std::string want = lower(hostPattern.substr(slash == std::string_view::npos ? 0 : slash + 1));
  auto entries = files.readDir(dirPart.empty() ? "." : cleanPath(dirPart));
  if (!entries) return out;
  for (const auto& e : *entries) {
    if (e.isDir == dirs && wildMatch(want, lower(e.name))) out.push_back(dirPart + e.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> walkDirs(Files& files, const std::string& root) {
  std::vector<std::string> out;
  std::vector<std::string> pending = {root};
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    auto entries = files.readDir(dir);
    out.push_back(dir);
    if (!entries) continue;
    // Pushed in reverse so that the first name comes off the stack first.
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) {
      if (it->isDir && !(it->type & kModeSymlink)) pending.push_back(joinPath(dir, it->name));
    }
  }
  return out;
}

}  // namespace harbex
