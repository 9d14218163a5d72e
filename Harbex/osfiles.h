// The operating-system file layer: open files as descriptors, and the Files
// interface over the POSIX calls.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Harbex/host.h"
#ifdef _WIN32
#include <mutex>

#include "Harbex/consoletext.h"
#endif

namespace harbex {

// The error value for an errno: the system's text, classified by kind.
Error osError(int errnum);
std::string errnoText(int errnum);

// Ctrl+C (SIGINT) sets *flag instead of ending the program. A read of an
// interruptible OSFile that waits, or begins, while *flag is set ends with an
// Interrupted error; whoever deals with the interrupt clears the flag. The
// flag must outlive the program's threads. Called once at start-up.
void catchInterrupts(std::atomic<bool>* flag);

// An open descriptor. Reads retry interrupted calls, except that an
// interruptible one ends with an Interrupted error on Ctrl+C (see
// catchInterrupts); writes go on until all bytes are written or an error
// stops them (a closed pipe is a BrokenPipe error, as the program ignores
// SIGPIPE).
class OSFile : public File {
 public:
  // owned: the descriptor is closed by close() and by the destructor.
  explicit OSFile(int fd, bool owned = true, bool interruptible = false)
      : fd_(fd), owned_(owned), interruptible_(interruptible) {}
  ~OSFile() override;
  OSFile(const OSFile&) = delete;
  OSFile& operator=(const OSFile&) = delete;

  Result<size_t> read(char* buf, size_t len) override;
  // A regular file is read in blocks, and the offset is put back to just
  // after the delimiter; anything else is read a byte at a time.
  Result<size_t> readThrough(char* buf, size_t len, char delim) override;
  Result<size_t> write(std::string_view data) override;
  Status close() override;
  int osHandle() const override { return fd_; }
  bool isTerminal() const override;
  // copy_file_range between two descriptors; Unsupported where the kernel or
  // the file systems cannot (the caller then reads and writes).
  Result<size_t> copyFrom(File& src, size_t max) override;
  Status sync() override;
  Status chmod(FileMode perm) override;
  Status chown(std::int64_t uid, std::int64_t gid) override;
  Result<FileInfo> stat() override;
  // flock: the lock belongs to this open file, so two opens of one file
  // (in two threads or two processes) exclude each other.
  Status lock() override;
  Status unlock() override;
  // fallocate with FALLOC_FL_KEEP_SIZE; ftruncate; flock without waiting;
  // fsetxattr.
  Status reserve(std::int64_t size) override;
  Status truncate(std::int64_t size) override;
  Result<bool> tryLock() override;
  Status setAttribute(const std::string& name, std::string_view value) override;

 private:
  Result<size_t> readWaiting(char* buf, size_t len);
  bool isRegular();
  // Moves the offset n bytes back (what readThrough read past its delimiter).
  Status seekBack(size_t n);

  int fd_;
  bool owned_;
  bool interruptible_;
  int regular_ = -1;  // whether the descriptor is a regular file; -1: not asked yet
#ifdef _WIN32
  // The console the descriptor is, if it is one: text goes to it and comes
  // from it in UTF-16 (WriteConsoleW, ReadConsoleW), never in its code
  // page. Looked for once, at the first read or write.
  ConsoleText* console();
  std::once_flag consoleOnce_;
  std::unique_ptr<WideConsole> wide_;
  std::unique_ptr<ConsoleText> text_;
#endif
};

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null (for
// reading and for writing), so that the program and the programs it starts
// find an empty input and a sink instead of a missing descriptor (or one
// that the next open would take). Called first thing at start-up.
void openClosedStdStreams();

// The process's standard input, output and error (descriptors 0, 1, 2; not
// closed by the objects). Standard input is interruptible.
struct StdStreams {
  std::shared_ptr<OSFile> in, out, err;
};
StdStreams stdStreams();

// Whether the descriptor is a terminal.
bool isTerminal(int fd);

// The controlling terminal (/dev/tty), interruptible, to ask a question on
// while other commands own the standard streams. An error when the process
// has none, or when it is not in the terminal's foreground (a question there
// would stop it).
Result<std::shared_ptr<File>> openControllingTerminal();

// The mode word for a stat mode.
FileMode fileModeOf(unsigned stMode);

class OSFiles : public Files {
 public:
  Status chtimes(const std::string& path, Time atime, Time mtime) override;
  Result<FileInfo> lstat(const std::string& path) override;
  Status mkdir(const std::string& path, FileMode perm) override;
  Result<std::shared_ptr<File>> openFile(const std::string& path, int flags,
                                         FileMode perm) override;
  Result<std::vector<DirEntry>> readDir(const std::string& path) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Result<FileInfo> stat(const std::string& path) override;
  // Walks by descriptor: openat, fstatat and unlinkat relative to the
  // directory, O_NOFOLLOW for subdirectories.
  Result<std::shared_ptr<Dir>> openDir(const std::string& path) override;
  // renameat2 with RENAME_NOREPLACE; on a file system without it, a hard
  // link and an unlink for a file (also atomic), a check and a rename for a
  // directory.
  Status renameNoReplace(const std::string& from, const std::string& to) override;
  Result<std::string> readLink(const std::string& path) override;
  Status symlink(const std::string& target, const std::string& link) override;
  // llistxattr and lgetxattr.
  Result<std::vector<std::pair<std::string, std::string>>> attributes(
      const std::string& path) override;
  // POSIX: access() for the effective user (permission bits, access lists,
  // a read-only mount); Windows: the read-only attribute.
  Result<bool> mayWrite(const std::string& path) override;

  Status chmod(const std::string& path, FileMode perm);
};

}  // namespace harbex
