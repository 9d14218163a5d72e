// Small pieces of ex command syntax shared by the command line, the
// substitution and the global commands: blanks, delimited patterns,
// delimiters that are refused, and the count that may follow a command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brask {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view trimLeft(std::string_view s);
std::string_view trim(std::string_view s);

// The text up to the next unescaped delimiter, with a backslash before the
// delimiter standing for the delimiter itself (other escapes are kept
// whole); `text` is left after that delimiter. Without a closing delimiter
// the piece is the whole text and `text` becomes empty.
std::string splitDelim(std::string_view& text, std::string_view delim);

// Where "|" ends an ex command in text: the first one without a backslash
// before it (a "\|" stays as it is, for patterns); npos when none does.
size_t commandBar(std::string_view text);

// The first character (all its UTF-8 bytes) of a non-empty text.
std::string_view firstChar(std::string_view text);

// Letters and digits of the single-byte range, the double quote, the
// backslash, "|" and white space cannot delimit a pattern.
bool badDelim(std::string_view delim);
inline constexpr const char* kBadDelim = "E146: Regular expressions can't be delimited by letters";

// Whether the argument of ":s" repeats the last substitution (it begins
// with "&", a blank, a letter or a digit) rather than giving a new one.
bool isSubFlags(std::string_view arg);

// A whole number n >= 1, as a count after a command; nothing when the text
// is anything else (or too large).
std::optional<std::int64_t> wholeCount(std::string_view text);

}  // namespace brask
