// The directories of a tree, for FOR /R.
#pragma once

#include <string>
#include <vector>

#include "Harbex/host.h"

namespace qorsh {

// The root, then each subdirectory in name order, depth first, every
// directory before its subdirectories. Symbolic links are not followed, so
// a link back up the tree cannot make the walk endless. A directory that
// cannot be listed contributes only itself.
std::vector<std::string> walkDirs(harbex::Files& files, const std::string& root);

}  // namespace qorsh
