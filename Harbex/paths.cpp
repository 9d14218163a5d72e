/*
 * Works on slash paths as text alone, without looking at the disk. joinPath checks the end of dir,
 * while baseName and dirName search for slashes from the end of the path. cleanPath first asks
 * isClean whether there is anything to do, and otherwise rebuilds the path from its elements.
 */
#include "Harbex/paths.h"

#include <vector>

#include "Harbex/strings.h"

namespace harbex {

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string baseName(std::string_view path) {
  if (path.empty()) return ".";
  size_t end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return "/";
  size_t start = path.rfind('/', end);
  start = start == std::string_view::npos ? 0 : start + 1;
  return std::string(path.substr(start, end + 1 - start));
}

std::string dirName(std::string_view path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return path.empty() ? "." : "/";
  size_t slash = path.rfind('/', end);
  if (slash == std::string_view::npos) return ".";
  // Steps back over repeated slashes before the last element: "/a//b" has slash 3 and keep 1,
  // giving "/a". When nothing but slashes is left, the parent is the root.
  size_t keep = path.find_last_not_of('/', slash);
  return keep == std::string_view::npos ? "/" : std::string(path.substr(0, keep + 1));
}

namespace {

// Whether cleaning leaves the path as it is: no empty, "." or ".." element
// and no slash at the end, but for the root itself.
bool isClean(std::string_view path) {
  if (path == "/") return true;
  // Reads path[0], so path must not be empty; cleanPath returns early for that.
  size_t at = path[0] == '/' ? 1 : 0;
  for (;;) {
    size_t slash = path.find('/', at);
    std::string_view elem = path.substr(at, slash == std::string_view::npos ? slash : slash - at);
    if (elem.empty() || elem == "." || elem == "..") return false;
    if (slash == std::string_view::npos) return true;
    at = slash + 1;
  }
}

}  // namespace

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  if (isClean(path)) return std::string(path);
  bool rooted = path[0] == '/';
  std::vector<std::string_view> out;
  size_t keptDotDots = 0;  // leading ".." of a relative path, never removed
  for (std::string_view elem : splitOn(path, '/')) {
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      // "../../a/.." has three elements out and two kept, so the last ".." removes "a" and leaves
      // "../..". A rooted path keeps none, so a ".." with nothing to remove is dropped.
      if (out.size() > keptDotDots) {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(elem);
        ++keptDotDots;
      }
      continue;
    }
    out.push_back(elem);
  }
  std::string result = rooted ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  return result.empty() ? "." : result;
}

}  // namespace harbex
