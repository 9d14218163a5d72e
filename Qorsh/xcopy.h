// XCOPY's switch reading, its date switch and its plan of steps.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/host.h"

namespace qorsh {

struct XcopyOptions {
  bool s = false, e = false, i = false, q = false, f = false, l = false, t = false, u = false;
  bool p = false, w = false, c = false, y = false, noY = false, dNewer = false;
  bool z = false, o = false, x = false;  // only to tell their conflict
  std::optional<harbex::Time> date;      // /D:m-d-y
  std::vector<std::string> excludeFiles;  // /EXCLUDE:a+b
};

struct XcopyArgs {
  std::vector<std::string> operands;
  std::string error;  // the message for a wrong switch; empty when fine
  bool zConflict = false;
  XcopyOptions options;
};

// One planned step: a file to copy, or a directory to make.
struct XcopyFile {
  std::string src;    // host path
  std::string shown;  // the name printed for it
  std::string rel;    // path below the destination, "/"-separated
  bool isDir = false;
  bool unreadable = false;  // a directory whose entries could not be read
};

struct SwitchRules;
// Every word that begins with "/" is switches; with rules, a word they take
// for a path is an operand.
XcopyArgs parseXcopy(std::string_view args);
XcopyArgs parseXcopy(std::string_view args, const SwitchRules& rules);
// m-d-yyyy to local midnight of that day; nothing when it is no real date.
std::optional<harbex::Time> parseXcopyDate(std::string_view text);
// The text after "File creation error - ".
std::string describeCopyError(const harbex::Error& e);

}  // namespace qorsh
