// Path names as the editor handles them, under one of two sets of rules:
// slash rules ("/" only), or the shell's rules (drive letters, "\" and "/"
// both separate, written back with "\").
#pragma once

#include <string>
#include <string_view>

namespace velmo {

struct PathRules {
  bool slash = true;

  // Without "." parts, with ".." resolved, repeated and trailing separators
  // removed; "." for an empty path.
  std::string clean(std::string_view p) const;
  // Everything but the last part (trailing separators ignored), cleaned.
  std::string dir(std::string_view p) const;
  // The last part (trailing separators ignored); "." for an empty path, the
  // separator for a root.
  std::string base(std::string_view p) const;
  std::string join(std::string_view a, std::string_view b) const;
  bool isAbs(std::string_view p) const;
  bool isSeparator(char c) const { return c == '/' || (!slash && c == '\\'); }
};

// The part of a name after its last slash, backslash or colon.
std::string_view lastPart(std::string_view name);

}  // namespace velmo
