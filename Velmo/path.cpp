/*
 * Takes file paths apart and puts them together as plain text, without asking the file system. The
 * slash flag picks the rules: without it, results are built with backslashes and a leading drive
 * letter is kept apart. dir() and join() pass what they build through clean(), so . and .. steps
 * are resolved there, while base() and lastPart() return a piece of the name as it stands.
 */
#include "Velmo/path.h"

#include <vector>

namespace velmo {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string PathRules::clean(std::string_view p) const {
  std::string volume;
  if (!slash && p.size() >= 2 && isLetter(p[0]) && p[1] == ':') {
    volume = std::string(p.substr(0, 2));
    p.remove_prefix(2);
  }
  char sep = slash ? '/' : '\\';
  bool rooted = !p.empty() && isSeparator(p[0]);
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && isSeparator(p[i])) ++i;
    size_t start = i;
    while (i < p.size() && !isSeparator(p[i])) ++i;
    std::string_view part = p.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept .. cannot cancel another: a/../../b first drops a, then keeps the second .., giving
      // ../b. In a rooted path that .. is dropped, since nothing lies above the root.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = volume;
  if (rooted) out += sep;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += sep;
    out += parts[k];
  }
  if (out.empty() || out == volume) out += '.';
  return out;
}

std::string PathRules::dir(std::string_view p) const {
  size_t volume = (!slash && p.size() >= 2 && isLetter(p[0]) && p[1] == ':') ? 2 : 0;
  // The + 1 below keeps a lone root separator, so / yields / itself; /a/b/ loses its trailing one,
  // is cut to /a/ and comes out as /a.
  size_t i = p.size();
  while (i > volume + 1 && isSeparator(p[i - 1])) --i;  // trailing separators
  while (i > volume && !isSeparator(p[i - 1])) --i;
  std::string head(p.substr(0, i));
  if (head.size() == volume) head += '.';
  return clean(head);
}

std::string PathRules::base(std::string_view p) const {
  if (!slash && p.size() >= 2 && isLetter(p[0]) && p[1] == ':') p.remove_prefix(2);
  if (p.empty()) return ".";
  size_t end = p.size();
  while (end > 0 && isSeparator(p[end - 1])) --end;
  if (end == 0) return slash ? "/" : "\\";
  size_t start = end;
  while (start > 0 && !isSeparator(p[start - 1])) --start;
  return std::string(p.substr(start, end - start));
}

std::string PathRules::join(std::string_view a, std::string_view b) const {
  // An empty part adds no separator, which would otherwise turn a relative b into a rooted path.
  // Two empty parts give an empty string, not a dot.
  if (a.empty()) return b.empty() ? std::string() : clean(b);
  if (b.empty()) return clean(a);
  std::string s(a);
  s += slash ? '/' : '\\';
  s += b;
  return clean(s);
}

bool PathRules::isAbs(std::string_view p) const {
  if (!p.empty() && isSeparator(p[0])) return true;
  return !slash && p.size() >= 2 && p[1] == ':';
}

std::string_view lastPart(std::string_view name) {
  size_t i = name.find_last_of("/\\:");
  return i == std::string_view::npos ? name : name.substr(i + 1);
}

}  // namespace velmo
