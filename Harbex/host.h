// The host: files, processes and the process's environment, as the
// interpreter needs them from the operating system, behind abstract
// interfaces. All paths here are host paths (forward slashes, rooted at
// "/"). The terminals are not here: Harbex/term/terminals.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Harbex/io.h"
#include "Harbex/result.h"

namespace harbex {

// File times: nanoseconds since 1970 in 128 bits, so that every time a file
// system holds (from 1601 to 9999 and past) fits without wrapping, which
// 64-bit nanoseconds do only from 1677 to 2262.
__extension__ typedef __int128 TimeCount;
using Time = std::chrono::time_point<std::chrono::system_clock,
                                     std::chrono::duration<TimeCount, std::nano>>;
// Whole seconds since 1970 (rounded down) and the nanoseconds past them.
inline std::int64_t secondsOf(Time t) {
  TimeCount ns = t.time_since_epoch().count();
  TimeCount s = ns / 1000000000;
  if (ns % 1000000000 < 0) --s;
  return static_cast<std::int64_t>(s);
}
inline long nanosOf(Time t) {
  TimeCount ns = t.time_since_epoch().count() % 1000000000;
  return static_cast<long>(ns < 0 ? ns + 1000000000 : ns);
}
inline Time timeOfParts(std::int64_t seconds, long nanos) {
  return Time(Time::duration(static_cast<TimeCount>(seconds) * 1000000000 + nanos));
}

// Open flags.
enum : int {
  kOpenRead = 0x0,
  kOpenWrite = 0x1,
  kOpenReadWrite = 0x2,
  kOpenCreate = 0x40,
  kOpenExclusive = 0x80,
  kOpenTruncate = 0x200,
  kOpenAppend = 0x400,
  kOpenNoFollow = 0x20000,  // a symbolic link as the last element is an error
};

// The mode word.
using FileMode = std::uint32_t;
enum : FileMode {
  kModePerm = 0777,
  kModeDir = 0x80000000,
  kModeSymlink = 0x08000000,
  kModeDevice = 0x04000000,
  kModeNamedPipe = 0x02000000,
  kModeSocket = 0x01000000,
  kModeSetuid = 0x00800000,
  kModeSetgid = 0x00400000,
  kModeCharDevice = 0x00200000,
  kModeSticky = 0x00100000,
  kModeIrregular = 0x00080000,
  kModeType = 0x8F280000,
  kModeExec = 0111,
};

struct FileInfo {
  std::string name;  // last path element
  std::int64_t size = 0;
  FileMode mode = 0;
  std::optional<Time> modTime;  // empty: no time known
  bool isDir = false;
  std::uint64_t links = 1;  // hard links to the file
  std::int64_t uid = -1;    // owner and group; -1 where the platform has none
  std::int64_t gid = -1;
  std::shared_ptr<void> sys;  // platform value, may be empty
  // Which file this is: the file system it lives on (the volume serial
  // number on Windows) and its number there (the file index); two names
  // with the same pair are one file. An inode of 0 means not known.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool isRegular() const { return (mode & kModeType) == 0; }
  bool isSymlink() const { return (mode & kModeSymlink) != 0; }
  // Read-only: the owner may not write it (the read-only attribute on
  // Windows).
  bool isReadOnly() const { return (mode & 0200) == 0; }
};

// Whether two records describe one file (a hard link, a link to it, the same
// directory under two names); never decided by comparing path text.
inline bool sameFile(const FileInfo& a, const FileInfo& b) {
  return a.inode != 0 && a.inode == b.inode && a.device == b.device;
}

struct DirEntry {
  std::string name;
  bool isDir = false;
  FileMode type = 0;  // the type bits of the mode word
  std::function<Result<FileInfo>()> info;
};

class File : public Reader, public Writer {
 public:
  virtual Status close() = 0;
  // One descriptor serves both directions.
  int osHandle() const override { return -1; }
  // Makes what was written durable.
  virtual Status sync() { return {}; }
  // The permission bits (with the setuid, setgid and sticky flags), and the
  // owner and group, of the open file.
  virtual Status chmod(FileMode perm) { return makeError("not supported"); }
  virtual Status chown(std::int64_t uid, std::int64_t gid) { return makeError("not supported"); }
  // Takes the file's advisory lock for this open file, waiting while
  // another open file holds it; unlock() or closing gives it back. Only
  // those who ask for the lock are kept out: reads and writes go on.
  // ErrKind::Unsupported where the layer has no locks.
  virtual Status lock() { return makeError("no file locks here", ErrKind::Unsupported); }
  virtual Status unlock() { return makeError("no file locks here", ErrKind::Unsupported); }
  // What the open file is (it may no longer have the name it was opened by).
  virtual Result<FileInfo> stat() { return makeError("not supported"); }
  // Copies up to max bytes from src's position to this file's position
  // inside the system, without passing them through the caller; returns the
  // count (0 at src's end). ErrKind::Unsupported means the caller should
  // read and write instead.
  virtual Result<size_t> copyFrom(File& src, size_t max) {
    return makeError("copying inside the system is not offered", ErrKind::Unsupported);
  }
  // Sets aside room for the file to grow to size bytes without changing
  // its length or content, so that writing up to there cannot fail for
  // want of space (ErrKind::NoSpace now instead).
  virtual Status reserve(std::int64_t size) {
    return makeError("no reserving here", ErrKind::Unsupported);
  }
  // Cuts the file (or lengthens it with zeros) to size bytes.
  virtual Status truncate(std::int64_t size) {
    return makeError("no truncating here", ErrKind::Unsupported);
  }
  // Takes the advisory lock (see lock()) without waiting: false when
  // another open file holds it.
  virtual Result<bool> tryLock() { return makeError("no file locks here", ErrKind::Unsupported); }
  // Sets one extended attribute (an access control list is one too).
  virtual Status setAttribute(const std::string& name, std::string_view value) {
    return makeError("no extended attributes here", ErrKind::Unsupported);
  }
};

// An open directory. Its entries are read once, and names in it are queried,
// opened and removed relative to it, so a directory that is swapped for a
// link after it was opened cannot send the caller elsewhere, and a deep walk
// does not resolve ever longer paths.
class Dir {
 public:
  virtual ~Dir() = default;
  // The directory itself.
  virtual Result<FileInfo> info() = 0;
  // Its entries without "." and "..", sorted by name (byte order) unless
  // the caller sorts them its own way. Their info is not set (a large
  // directory is read without a closure per entry): ask stat() for the
  // names that need it.
  virtual Result<std::vector<DirEntry>> entries(bool sorted = true) = 0;
  // The entries of entries(false) handed to each one at a time as they are
  // read, without a list of them all.
  virtual Status eachEntry(const std::function<void(DirEntry&)>& each) {
    auto list = entries(false);
    if (!list) return list.error();
    for (DirEntry& e : *list) each(e);
    return {};
  }
  // An entry's information; follow: through a final symbolic link.
  virtual Result<FileInfo> stat(const std::string& name, bool follow) = 0;
  // A subdirectory; a symbolic link is never followed (an error instead).
  virtual Result<std::shared_ptr<Dir>> openDir(const std::string& name) = 0;
  // Removes an entry: a file or link, or with isDir an empty directory.
  virtual Status remove(const std::string& name, bool isDir) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  virtual Status chtimes(const std::string& path, Time atime, Time mtime) = 0;
  virtual Result<FileInfo> lstat(const std::string& path) = 0;
  virtual Status mkdir(const std::string& path, FileMode perm) = 0;
  virtual Result<std::shared_ptr<File>> openFile(const std::string& path, int flags,
                                                 FileMode perm) = 0;
  virtual Result<std::vector<DirEntry>> readDir(const std::string& path) = 0;
  virtual Status remove(const std::string& path) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Result<FileInfo> stat(const std::string& path) = 0;

  // A directory opened for walking (see Dir). This default works by path for
  // layers that have no handles; it follows links like ReadDir.
  virtual Result<std::shared_ptr<Dir>> openDir(const std::string& path);
  // Renames, failing with ErrKind::Exist instead of replacing an existing
  // target, in one step where the system offers it. This default checks
  // first, which leaves a moment in which a new target could appear.
  virtual Status renameNoReplace(const std::string& from, const std::string& to);
  // A symbolic link's text, and making one; ErrKind::Unsupported where the
  // layer has no links.
  virtual Result<std::string> readLink(const std::string& path);
  virtual Status symlink(const std::string& target, const std::string& link);
  // A file's extended attributes (its access control list among them), as
  // names and values, without following a final link; none where the layer
  // has none.
  virtual Result<std::vector<std::pair<std::string, std::string>>> attributes(
      const std::string& path) {
    return std::vector<std::pair<std::string, std::string>>{};
  }
  // Whether this user may write the existing file at path, asked without
  // opening it (an open for writing is seen by file watchers). This default
  // reads the permission bits.
  virtual Result<bool> mayWrite(const std::string& path);
};

class Process {
 public:
  virtual ~Process() = default;
  // Interrupt (SIGINT) and Kill (SIGKILL) reach the child's whole process
  // group when it was started in a session of its own.
  virtual Status interrupt() = 0;
  virtual Status kill() = 0;
  // Waits for the child and for the copying of its output; returns its
  // exit code: on POSIX the low eight bits the system keeps (128 + signal
  // number when a signal ended it), on Windows the full 32-bit code taken
  // as signed (a crash's 0xC0000005 is -1073741819). The copying of its
  // input is not waited for: it ends when its source ends or the child is
  // gone, and a source that waits for a person must not hold up the end of
  // a child that never read it.
  virtual Result<int> wait() = 0;
};

struct Cmd {
  std::string path;               // host path of the program
  std::vector<std::string> args;  // Args[0]: the name as the user wrote it
  // The command line as one text, for a system whose programs split their
  // own (Windows): given there instead of a line quoted from args. Empty:
  // quoted from args.
  std::optional<std::string> commandLine;
  std::string dir;                // host path of the working directory
  std::optional<std::vector<std::string>> env;  // empty: inherit
  std::shared_ptr<Reader> stdinStream;
  std::shared_ptr<Writer> stdoutStream;
  std::shared_ptr<Writer> stderrStream;
  bool foreground = false;
  std::shared_ptr<Process> group;
  // Starts the child in a new session, as the leader of a new process
  // group and without a controlling terminal, so that it cannot take the
  // terminal from a full-screen program; Interrupt and Kill then reach
  // everything it started.
  bool newSession = false;
};

class Processes {
 public:
  virtual ~Processes() = default;
  virtual Result<std::string> lookPath(const std::string& name,
                                       const std::vector<std::string>& dirs) = 0;
  virtual Result<std::shared_ptr<Process>> start(Cmd cmd) = 0;
};

// The stack of the calling thread: the bytes left below the caller, and
// the whole size.
struct StackRoom {
  size_t left = 0;
  size_t size = 0;
};
// The stack room of the calling thread; nothing when the system does not
// say.
using StackProbe = std::function<std::optional<StackRoom>()>;

struct Host {
  std::shared_ptr<Files> files;
  std::shared_ptr<Processes> processes;
  std::shared_ptr<Reader> stdinStream;
  std::shared_ptr<Writer> stdoutStream;
  std::shared_ptr<Writer> stderrStream;  // may be the same object as stdoutStream
  std::vector<std::string> env;  // "NAME=value" entries the process started with
  std::string dir;
  StackProbe stack;  // may be empty: the room is not known
  std::string program;  // host path of this program, to start another copy; empty: unknown
};

}  // namespace harbex
