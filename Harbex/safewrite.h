// Replacing a file without ever leaving it half written: the new content
// goes to a temporary file beside the target, created exclusively with a
// random name, given the old file's permission bits, owner and extended
// attributes (its access control list among them), synced, and renamed over
// the target. A symbolic link is followed and its target replaced (the link
// stays a link).
//
// Where a rename would lose something (the file has more than one hard
// link, or its owner or attributes cannot be given to the new file), the
// complete new content is still written to the temporary file first and
// then copied over the old one in place, after the room for it has been
// set aside; where the directory takes no temporary file at all, the room is
// set aside in the file itself (when the size is known) before its first
// byte is overwritten, and the file is cut to its new length at the end. A
// failure before that point (a full disk, a write error) leaves the old file
// as it was, and the error says so ("...; the file on disk is unchanged").
//
// The temporary file is named "." + the target's name + "." + tag + "-",
// six random hex digits, "-" and the writer's process number, and the
// writer holds its lock while writing, so that leftovers of a writer that is
// gone (killed in the middle) can be told from files in use and removed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Harbex/host.h"

namespace harbex {

using Produce = std::function<Status(Writer&)>;

Status writeFileSafely(Files& files, const std::string& path, const Produce& produce,
                       std::string_view tag = "qorsh-new");

// The text added to the message of a failure that left the old file as it
// was.
inline constexpr std::string_view kUnchanged = "; the file on disk is unchanged";

struct ReplaceOptions {
  std::string_view tag = "qorsh";
  FileMode perm = 0666;  // a new file's permission bits (the umask applies)
  // The new version begins with the old one. Where the file itself is
  // written, that means appending to it (appendsInPlace() then tells the
  // caller not to copy the old bytes); a temporary file starts empty and the
  // caller copies them.
  bool keep = false;
  // The new content's size when known, set aside before the file itself is
  // overwritten.
  std::optional<std::int64_t> size;
  // Stale temporary files of this target and tag are removed first (a
  // caller writing many files into one directory does that once, with
  // removeStaleTemporariesIn).
  bool removeStale = false;
};

// A new version of one file being written (see above). A target that does
// not exist yet is created directly and removed again on a failure; one that
// is no regular file (a device) is written directly. Dropping the object
// without commit() leaves the old file as it was.
class Replacement {
 public:
  static Result<std::unique_ptr<Replacement>> open(Files& files, const std::string& path,
                                                   const ReplaceOptions& options = {});
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  bool appendsInPlace() const;
  // Where the new content goes.
  Writer& writer();
  Status write(std::string_view data);
  // Copies src from its position to its end.
  Status append(File& src);
  // Puts the new version in place, with the modification (and access) time
  // when given.
  Status commit(std::optional<Time> modTime = std::nullopt);

  struct Impl;

 private:
  friend Status writeFileSafely(Files&, const std::string&, const Produce&, std::string_view);
  explicit Replacement(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Removes the temporary files of path's replacements under tag whose writer
// is gone (its process has ended and nothing holds the file's lock); nothing
// else is touched. Returns how many were removed. removeStaleTemporariesIn
// does the same for every file's in a directory.
int removeStaleTemporaries(Files& files, const std::string& path, std::string_view tag);
int removeStaleTemporariesIn(Files& files, const std::string& dir, std::string_view tag);

// The path a chain of symbolic links leads to (the path itself when it is no
// link or does not exist); an error after 40 links.
Result<std::string> resolveLinks(Files& files, std::string path);

}  // namespace harbex
