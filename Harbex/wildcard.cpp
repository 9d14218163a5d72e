/*
 * Tests names against patterns of "*" and "?" and uses a Files object to list matching entries or
 * whole trees. wildMatch compares bytes exactly, so matchFiles lower-cases both pattern and name
 * before calling it. walkTree does the traversal with a stack of its own instead of recursion, and
 * walkDirs only collects the paths it reports.
 */
#include "Harbex/wildcard.h"

#include <algorithm>

#include "Harbex/paths.h"
#include "Harbex/unicode.h"

namespace harbex {

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

namespace {

// Keeps one point to go back to: on a mismatch the latest star takes one more byte and matching
// resumes after it. Earlier stars need no second try, since the latest one can absorb whatever
// they would. With "a*c" and "abcb" the star grows from nothing to "b", "bc" and "bcb"; the name
// is then used up with "c" unmatched, so the result is false.
bool matchBytes(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // The star is tested before the byte comparison, or a "*" in the name would use it up as an
    // ordinary byte.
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
  // The full pattern goes first, so "r*." still matches "readme.", whose dot is real. The size
  // test below keeps "." from shrinking to an empty pattern, which would match an empty name.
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
    if (!wildMatch(want, lower(e.name))) continue;
    // A link to a directory counts as a directory.
    bool isDir = e.isDir;
    // Only links cost a stat call. One whose stat fails is listed with the files.
    if (e.type & kModeSymlink) {
      auto to = files.stat(joinPath(dirPart.empty() ? "." : cleanPath(dirPart), e.name));
      isDir = to && to->isDir;
    }
    if (isDir == dirs) out.push_back(dirPart + e.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> walkDirs(Files& files, const std::string& root) {
  std::vector<std::string> out;
  walkTree(files, root, [&out](const std::string& path, Dir&, const std::vector<DirEntry>&) {
    out.push_back(path);
    return true;
  });
  // When the root cannot be opened, walkTree returns without a visit, and the root is still
  // reported.
  if (out.empty()) out.push_back(root);
  return out;
}

bool isDirEntry(Dir& dir, const DirEntry& e) {
  if (e.isDir) return true;
  if (!(e.type & kModeSymlink)) return false;
  auto to = dir.stat(e.name, true);
  return to && to->isDir;
}

void walkTree(Files& files, const std::string& root, const VisitDir& visit) {
  auto top = files.openDir(root);
  if (!top) return;
  // Directories still to visit: the handle of each one's parent and its
  // name there (the root has no parent).
  struct Pending {
    // Shared ownership keeps a parent's handle alive until its last waiting child has been taken
    // off the stack.
    std::shared_ptr<Dir> parent;
    std::string name, path;
  };
  std::vector<Pending> pending = {{nullptr, "", root}};
  std::shared_ptr<Dir> rootDir = *top;
  const std::vector<DirEntry> none;
  while (!pending.empty()) {
    Pending p = std::move(pending.back());
    pending.pop_back();
    std::shared_ptr<Dir> dir = rootDir;
    if (p.parent) {
      auto opened = p.parent->openDir(p.name);
      if (!opened) continue;
      dir = *opened;
    }
    auto entries = dir->entries();
    // The visit comes before the check of entries, so a directory that fails to list is still
    // reported, with an empty list. A false result ends the whole walk, not just this branch.
    if (!visit(p.path, *dir, entries ? *entries : none)) return;
    if (!entries) continue;
    // Pushed in reverse so that the first name comes off the stack first.
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) {
      if (it->isDir && !(it->type & kModeSymlink)) pending.push_back({dir, it->name, joinPath(p.path, it->name)});
    }
  }
}

}  // namespace harbex
