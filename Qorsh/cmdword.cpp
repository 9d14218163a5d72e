/*
 * Splits a command's text into its first word and the rest: leading separators are skipped, then a
 * POSIX host path, a quoted word and a plain word are tried in that order.
 */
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
  // Past this check text is not empty, so reading text[0] below is valid.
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
  // A closed quote keeps its quotes in the word. An unclosed one falls through to the loop, which
  // stops on it at once and yields an empty word.
  if (text[0] == '"') {
    size_t close = text.find('"', 1);
    if (close != std::string_view::npos) return {text.substr(0, close + 1), text.substr(close + 1)};
  }
  // "echo.hi" splits into "echo" and ".hi"; a dot after anything but an internal name stays in the
  // word.
  size_t end = 0;
  for (; end < text.size(); ++end) {
    char c = text[end];
    if (endsCommandWord(c)) break;
    // "echo." and "cd\" end the word of an internal command at the dot.
    if ((c == '.' || c == ':' || c == '\\') && isInternalName(upper(text.substr(0, end)))) break;
  }
  return {text.substr(0, end), text.substr(end)};
}

}  // namespace qorsh
