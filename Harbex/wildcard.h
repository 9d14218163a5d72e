// Wildcard patterns and the file sets they stand for: matching one name,
// the matching entries of a directory, and the directories of a tree. The
// interpreter (FOR, IF EXIST, program arguments) and the file commands share
// them. (EDIT's file dialog has patterns of its own, with character
// classes.)
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/host.h"

namespace harbex {

// Whether the text holds "*" or "?".
bool hasWildcard(std::string_view s);

// "*" any run, "?" exactly one character, bytes otherwise; the whole name
// must match. A pattern that ends in "." also matches a name without a dot
// as if the name ended in one, so "*." is every name without an extension.
bool wildMatch(std::string_view pattern, std::string_view name);

// The entries of the pattern's directory (files, or directories when dirs)
// whose names match its last element ignoring case, as host paths sorted by
// byte order. A directory that cannot be read gives none.
std::vector<std::string> matchFiles(Files& files, std::string_view hostPattern, bool dirs);

// The root, then each subdirectory in name order, depth first, every
// directory before its subdirectories. Symbolic links are not followed, so
// a link back up the tree cannot make the walk endless. A directory that
// cannot be listed contributes only itself.
std::vector<std::string> walkDirs(Files& files, const std::string& root);

// The same walk by directory handle (so depth is no limit): visit gets each
// directory's path, its handle and its entries (none when it could not be
// listed); the walk ends when visit returns false.
using VisitDir = std::function<bool(const std::string& path, Dir& dir,
                                    const std::vector<DirEntry>& entries)>;
void walkTree(Files& files, const std::string& root, const VisitDir& visit);

// Whether an entry is a directory or a symbolic link to one.
bool isDirEntry(Dir& dir, const DirEntry& e);

}  // namespace harbex
