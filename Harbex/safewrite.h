// Replacing a file without ever leaving it half written: the new content
// goes to a temporary file beside the target, created exclusively with a
// random name, given the old file's permission bits and owner, synced, and
// renamed over the target. A symbolic link is followed and its target
// replaced (the link stays a link). Where a rename would lose something (the
// file has more than one hard link, its owner cannot be given to the new
// file, the directory takes no new file), the file is rewritten in place,
// after the whole new content is ready.
//
// The temporary file is named "." + the target's name + "." + tag + "-" and
// random hex digits, so that a program's leftovers say whose they are.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Harbex/host.h"

namespace harbex {

using Produce = std::function<Status(Writer&)>;

Status writeFileSafely(Files& files, const std::string& path, const Produce& produce,
                       std::string_view tag = "qorsh-new");

// The path a chain of symbolic links leads to (the path itself when it is no
// link or does not exist); an error after 40 links.
Result<std::string> resolveLinks(Files& files, std::string path);

}  // namespace harbex
