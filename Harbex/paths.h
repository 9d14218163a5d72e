// Pieces of host paths (forward slashes, rooted at "/").
#pragma once

#include <string>
#include <string_view>

namespace harbex {

// dir and name with one slash between them: "a/b" + "c" is "a/b/c", "/" +
// "c" is "/c", "" + "c" is "/c".
std::string joinPath(std::string_view dir, std::string_view name);
// The last element, trailing slashes ignored: "/a/b/" gives "b", "/" gives
// "/", "" gives ".".
std::string baseName(std::string_view path);
// Everything before the last element, trailing slashes ignored: "/a/b/"
// gives "/a", "/a" gives "/", "a" and "" give ".".
std::string dirName(std::string_view path);

// Lexical cleaning of a slash path: ".", "..", repeated slashes resolved; a
// ".." at the root stays at the root.
std::string cleanPath(std::string_view path);

}  // namespace harbex
