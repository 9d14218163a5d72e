#include "Qorsh/cmdword.h"

#include "Qorsh/builtins.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// The characters that end a command word wherever they stand.
bool endsCommandWord(char c) {
  switch (c) {
    case ' ': case '\t': case '=': case ',': case ';': case '+': case '/':
    case '[': case ']': case '"': case '(':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool isHostPathWord(std::string_view text) {
  return text.starts_with("/") || text.starts_with("./") || text.starts_with("../");
}

std::pair<std::string_view, std::string_view> splitCommandWord(std::string_view text) {
  size_t start = text.find_first_not_of(" \t,;=");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
#ifndef _WIN32
  if (isHostPathWord(text)) {
    size_t end = 0;
    bool quoted = false;
    for (; end < text.size(); ++end) {
      if (text[end] == '"') quoted = !quoted;
      if (!quoted && isBlank(text[end])) break;
    }
    return {text.substr(0, end), text.substr(end)};
  }
#endif
  // A word that begins as a drive-letter or backslash path keeps its
  // slashes: C:\m/x/tool.exe is one word, while dir/w is DIR and /w.
  std::string_view bare = text[0] == '"' ? text.substr(1) : text;
  const bool path =
      bare.starts_with('\\') || (bare.size() >= 2 && isAsciiLetter(bare[0]) && bare[1] == ':');
  size_t end = 0;
  for (; end < text.size(); ++end) {
    char c = text[end];
    if (c == '"') {
      // Quoted parts belong to the word, which runs on after them
      // ("%JAVA_HOME%"\bin\java); a quote that is never closed, or one
      // right after an internal name (echo"x"), ends it.
      size_t close = text.find('"', end + 1);
      if (close == std::string_view::npos || (end > 0 && isInternalName(upper(text.substr(0, end)))))
        break;
      end = close;
      continue;
    }
    if (c == '/' && path) continue;
    if (endsCommandWord(c)) break;
    // "echo." and "cd\" end the word of an internal command at the dot.
    if ((c == '.' || c == ':' || c == '\\') && isInternalName(upper(text.substr(0, end)))) break;
  }
  return {text.substr(0, end), text.substr(end)};
}

}  // namespace qorsh
