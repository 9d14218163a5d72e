/*
 * Converts paths between the slash form and the Windows form, orders environment entries, and
 * builds command lines, all by text alone without asking the system. The two path functions test
 * for network paths before drives, and quoteArg does the escaping for windowsCommandLine. Letter
 * case is handled for ASCII only.
 */
#include "Harbex/winpath.h"

#include <algorithm>

#include "Harbex/strings.h"

namespace harbex {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Independent of the locale, so the bytes of a multi-byte UTF-8 character pass through unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string replaced(std::string_view s, char from, char to) {
  std::string out(s);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

bool hasDrive(std::string_view p) { return p.size() >= 2 && p[1] == ':' && isAsciiLetter(p[0]); }

// Backslashes are counted and held back until the next character shows whether they stand before a
// quote. An argument that needs no quoting returns as it is, even with a backslash at its end,
// since no quote follows it.
std::string quoteArg(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Twice the backslashes, plus one to escape the quote: one backslash before a quote becomes
    // three.
    if (c == '"') slashes = slashes * 2 + 1;
    out.append(slashes, '\\');
    slashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled too.
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace

std::string windowsHostPath(std::string_view hostPath) {
  if (hostPath.size() >= 2 && hostPath[0] == '/' && hostPath[1] == '/') {
    return "\\\\" + replaced(hostPath.substr(2), '/', '\\');
  }
  if (hostPath == "/") return "/";
  // The third character must be a slash, so "/cd" is a plain name and not drive C.
  if (hostPath.size() >= 2 && hostPath[0] == '/' && isAsciiLetter(hostPath[1]) &&
      (hostPath.size() == 2 || hostPath[2] == '/')) {
    // "/c" and "/c/" both leave nothing here. The backslash after the colon is written regardless,
    // because "C:" alone means the current directory of that drive.
    std::string_view rest = hostPath.size() > 3 ? hostPath.substr(3) : std::string_view();
    return std::string(1, upper(hostPath[1])) + ":\\" + replaced(rest, '/', '\\');
  }
  return replaced(hostPath, '/', '\\');
}

std::string windowsShellPath(std::string_view nativePath) {
  std::string path = replaced(nativePath, '\\', '/');
  if (path.size() <= 1) return path;
  bool network = path[0] == '/' && path[1] == '/';
  if (network || !hasDrive(path)) return path;
  std::string_view text = std::string_view(path).substr(2);
  if (!text.empty() && text[0] == '/') text.remove_prefix(1);
  // Appended piece by piece: g++ 12 misreads "/" + string as an
  // overlapping copy.
  std::string out{'/', lower(path[0])};
  if (!text.empty()) out.append(1, '/').append(text);
  // "C:\Users\" has become "/c/Users/" by now and loses its last slash. Network and relative paths
  // returned earlier and keep theirs.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

void sortEnvironmentBlock(std::vector<std::string>& env) {
  // The name of "=C:=C:\x" is "=C:": its "=" is the first character.
  auto nameOf = [](const std::string& e) {
    std::string_view v = e;
    size_t eq = v.find('=', 1);
    return v.substr(0, eq);
  };
  // Comparing in upper case puts "_" (0x5F) after "Z" (0x5A); in lower case it would come before
  // "a" (0x61).
  std::stable_sort(env.begin(), env.end(), [&](const std::string& a, const std::string& b) {
    std::string_view x = nameOf(a), y = nameOf(b);
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
      auto cx = static_cast<unsigned char>(upper(x[i]));
      auto cy = static_cast<unsigned char>(upper(y[i]));
      if (cx != cy) return cx < cy;
    }
    return x.size() < y.size();
  });
}

std::string windowsCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) {
    // An empty first argument still gets its separator, because quoteArg turns it into two quotes
    // and never returns an empty string.
    if (!line.empty()) line += ' ';
    line += quoteArg(a);
  }
  return line;
}

bool isHostRoot(std::string_view hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return false;
  // Counts the names left below the root, and ".." at the root stays there: "/c/../../" goes 1, 0,
  // 0. Links are not looked up.
  int depth = 0;
  for (std::string_view piece : splitOn(hostPath, '/')) {
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (depth > 0) --depth;
    } else {
      ++depth;
    }
  }
  return depth == 0;
}

}  // namespace harbex
