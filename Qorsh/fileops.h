// What the file commands share: host path pieces, the files a source operand
// stands for, the target of one source, copying a file without ever losing
// the old target on a failure, removing and copying whole trees, and the
// messages for what went wrong.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/paths.h"
#include "Harbex/wildcard.h"
#include "Qorsh/lines.h"

namespace qorsh {

class Shell;

// Host path pieces and wildcards, from the host layer.
using harbex::baseName;
using harbex::dirName;
using harbex::hasWildcard;
using harbex::joinPath;
using harbex::wildMatch;
// A name that begins with "." (hidden, as Linux shows files).
inline bool isHiddenName(std::string_view name) { return !name.empty() && name[0] == '.'; }

// A path in shell form for messages: its Windows form, shortened by the
// current directory and a backslash when it starts with exactly those. When
// standard output is a terminal, control characters show as "?".
std::string shownName(const Shell& sh, std::string_view hostPath);
// A name as it may go to standard output: on a terminal its control
// characters show as "?", so a name cannot move the cursor or change
// colours; redirected output keeps the bytes.
std::string forOutput(const Shell& sh, std::string_view name);
// A name with its control characters shown as "?", for text that goes to a
// terminal whatever stream 1 is (the prompt of the line editor).
std::string forTerminal(std::string_view name);

struct SourceRules {
  bool hidden = true;         // keep names that begin with "." when expanding
  bool danglingLinks = false;  // keep links whose target is missing (DEL)
};

// The files one source operand stands for, as host paths: the named file
// itself; the files directly in a named directory; or the files of a
// directory matching a wildcard, in byte order. Expansion keeps regular files
// and links to them, never directories, FIFOs, sockets or devices (a special
// file named explicitly is kept). The error is that of converting or
// querying an explicit name.
harbex::Result<std::vector<std::string>> sources(const Shell& sh, std::string_view operand,
                                                 SourceRules rules = {});
// The destination for one source: inside dest when dest is a directory.
std::string targetFor(const Shell& sh, std::string_view src, std::string_view dest);

// Whether both paths name one existing file (by device and inode).
bool isSameFile(harbex::Files& files, const std::string& a, const std::string& b);
// Whether a host path is "/" or the root of a mapped drive (by identity, so
// a link to one counts too).
bool isDriveRoot(const Shell& sh, const std::string& hostPath);

// Copies one file onto target through the host's safe replacement
// (harbex::Replacement): a new file gets the source's permission bits
// (without set-id bits), an existing one keeps its own, its owner and its
// attributes; either gets the source's modification time.
// Refuses a target that is the source itself (by identity) or read-only,
// before opening it.
harbex::Status copyFile(harbex::Files& files, const std::string& src, const std::string& target);

// The error of a copy onto the source itself, and of a read-only target.
bool isSameFileError(const harbex::Error& e);

// Removes a file, a link (never what it points to) or a directory with
// everything below it. Directories are walked by handle with an explicit
// stack and never through a link, and the walk does not cross into another
// file system; the first failure stops it.
harbex::Status removeTree(harbex::Files& files, const std::string& path);

// Copies a directory tree to a new directory target (files through
// copyFile, links as links, modes and times kept); on a failure the part
// already copied is removed.
harbex::Status copyTree(harbex::Files& files, const std::string& src, const std::string& target);

// The message for a failed copy, move or delete, by its cause; otherCause is
// used for the rest.
std::string failureText(const harbex::Error& e, std::string_view otherCause);

// Standard output collected in large pieces (a listing of many lines is
// written in few writes), flushed when full and when the object goes. A
// failed write is reported like any other and ends the output.
class OutputBuffer : public LineOutput {
 public:
  explicit OutputBuffer(Shell& sh);

  // A file name, as forOutput() shows it.
  void addName(std::string_view name);

 private:
  bool terminal_ = false;
};

// A number with a "," before every third digit from the right: 1234567 gives
// 1,234,567.
std::string commas(std::int64_t n);

// REN's new name for a file name and a pattern: "*.bak" on report.txt gives
// report.bak, "???.*" gives rep.txt.
std::string renameTo(std::string_view name, std::string_view pattern);

// A message on standard error and ERRORLEVEL 1.
void fail(Shell& sh, std::string_view message);

// The messages the commands share.
inline constexpr std::string_view kSyntaxError = "The syntax of the command is incorrect.";
inline constexpr std::string_view kFileNotFound = "The system cannot find the file specified.";
inline constexpr std::string_view kPathNotFound = "The system cannot find the path specified.";
inline constexpr std::string_view kAccessDenied = "Access is denied.";
inline constexpr std::string_view kDiskFull = "There is not enough space on the disk.";
inline constexpr std::string_view kCopiedOntoItself = "The file cannot be copied onto itself.";

}  // namespace qorsh
