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

using Time = std::chrono::system_clock::time_point;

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

  bool isRegular() const { return (mode & kModeType) == 0; }
};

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
  // What the open file is (it may no longer have the name it was opened by).
  virtual Result<FileInfo> stat() { return makeError("not supported"); }
};

class Files {
 public:
  virtual ~Files() = default;
  virtual Status Chtimes(const std::string& path, Time atime, Time mtime) = 0;
  virtual Result<FileInfo> Lstat(const std::string& path) = 0;
  virtual Status Mkdir(const std::string& path, FileMode perm) = 0;
  virtual Result<std::shared_ptr<File>> OpenFile(const std::string& path, int flags,
                                                 FileMode perm) = 0;
  virtual Result<std::vector<DirEntry>> ReadDir(const std::string& path) = 0;
  // The target of a symbolic link.
  virtual Result<std::string> Readlink(const std::string& path) { return makeError("not supported"); }
  virtual Status Remove(const std::string& path) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Result<FileInfo> Stat(const std::string& path) = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  virtual Status Interrupt() = 0;
  virtual Status Kill() = 0;
  // Waits for the child and its stream copying; returns the low eight bits
  // of its exit code (128 + signal number when a signal ended it).
  virtual Result<int> Wait() = 0;
};

struct Cmd {
  std::string Path;               // host path of the program
  std::vector<std::string> Args;  // Args[0]: the name as the user wrote it
  std::string Dir;                // host path of the working directory
  std::optional<std::vector<std::string>> Env;  // empty: inherit
  std::shared_ptr<Reader> Stdin;
  std::shared_ptr<Writer> Stdout;
  std::shared_ptr<Writer> Stderr;
  bool Foreground = false;
  std::shared_ptr<Process> Group;
};

class Processes {
 public:
  virtual ~Processes() = default;
  virtual Result<std::string> LookPath(const std::string& name,
                                       const std::vector<std::string>& dirs) = 0;
  virtual Result<std::shared_ptr<Process>> Start(Cmd cmd) = 0;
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
};

}  // namespace harbex
