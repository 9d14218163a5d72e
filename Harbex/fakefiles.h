// FakeFiles: an in-memory file system behind the Files interface, for tests
// of anything that reads, writes, copies, renames or removes files, and for
// the failures that cannot be staged safely on a real disk.
//
// Paths are host paths ("/a/b"); a relative path counts from "/". The tree
// starts as an empty root directory. It keeps POSIX meanings where tests
// depend on them:
//   - files, directories, symbolic links (followed by Stat, OpenFile and
//     path walking, not by Lstat), hard links (one node under two names,
//     `links` counts them) and special files (FIFOs, sockets, devices);
//   - every node has a device and an inode number, so sameFile() works, and
//     a subtree can be put on a device of its own (setDevice), across which
//     Rename fails with ErrKind::CrossDevice as rename(2) fails with EXDEV;
//   - a file whose owner-write bit is clear cannot be opened for writing,
//     and a directory whose owner-write bit is clear cannot gain or lose
//     entries (ErrKind::Permission), as for an ordinary user;
//   - Rename replaces an existing file in one step; renameNoReplace refuses
//     with ErrKind::Exist; openDir gives a handle that keeps meaning the
//     same directory when its path is later renamed or swapped for a link;
//   - modification times are kept to the nanosecond.
//
// Faults are injected per operation:
//   failWrite(n)        the nth write from now fails: "No space left on
//                       device" (ErrKind::NoSpace) unless another kind is
//                       given; the bytes of that write are not stored;
//   setSpace(bytes)     the disk holds only that many more bytes; a write
//                       past them stores what fits and fails with NoSpace;
//   failCloses()        every close of a file opened for writing fails with
//                       "Input/output error" (the data stays written, as on
//                       a real system where close reports a late failure);
//   setDevice(dir, d)   the subtree at dir lives on device d (EXDEV renames);
//   unreadable(dir)     listing the directory fails with Permission;
//   setFault(f)         the general hook: f is asked before each operation
//                       with the operation and its path (for Rename, the
//                       source; for a write, sync or close, the file's path)
//                       and an error it returns becomes the operation's
//                       result.
// Open files also answer sync (the Sync hook), chmod, chown (ignored),
// stat of the open file, truncate, and reserve (with setSpace: the bytes
// set aside are paid for before they are written, NoSpace when they do not
// fit).
// openCount() tells how many files are open, so a test can check that every
// path closes what it opened. The object may be used from several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harbex/host.h"

namespace harbex {

class FakeFiles : public Files {
 public:
  enum class Op { Open, Read, Write, Close, Sync, Stat, ReadDir, Mkdir, Remove, Rename, Chtimes };
  using Fault = std::function<std::optional<Error>(Op op, const std::string& path)>;

  FakeFiles();
  ~FakeFiles() override;

  // Building the tree; missing parent directories are made (mode 0755).
  void addDir(const std::string& path, FileMode perm = 0755);
  void addFile(const std::string& path, std::string content, FileMode perm = 0644,
               std::optional<Time> modTime = std::nullopt);
  void addSymlink(const std::string& path, std::string target);
  void addHardLink(const std::string& existing, const std::string& path);
  // type: kModeNamedPipe, kModeSocket, kModeDevice (| kModeCharDevice).
  void addSpecial(const std::string& path, FileMode type);

  // Looking at it: a file's bytes (through links), whether a name exists
  // (without following a final link), and a directory's names in order.
  std::optional<std::string> content(const std::string& path) const;
  bool exists(const std::string& path) const;
  std::vector<std::string> names(const std::string& dir) const;
  int openCount() const;

  // Faults (see above).
  void failWrite(int n, ErrKind kind = ErrKind::NoSpace);
  void setSpace(std::int64_t bytes);
  void failCloses(bool on = true);
  void setDevice(const std::string& dir, std::uint64_t device);
  void unreadable(const std::string& dir);
  void setFault(Fault fault);

  // Files
  Status chtimes(const std::string& path, Time atime, Time mtime) override;
  Result<FileInfo> lstat(const std::string& path) override;
  Status mkdir(const std::string& path, FileMode perm) override;
  Result<std::shared_ptr<File>> openFile(const std::string& path, int flags,
                                         FileMode perm) override;
  Result<std::vector<DirEntry>> readDir(const std::string& path) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Result<FileInfo> stat(const std::string& path) override;
  Result<std::shared_ptr<Dir>> openDir(const std::string& path) override;
  Status renameNoReplace(const std::string& from, const std::string& to) override;
  Result<std::string> readLink(const std::string& path) override;
  Status symlink(const std::string& target, const std::string& link) override;

  struct State;

 private:
  std::shared_ptr<State> st_;
};

}  // namespace harbex
