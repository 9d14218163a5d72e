// The operating-system file layer: open files as descriptors, and the Files
// interface over the POSIX calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Harbex/host.h"

namespace harbex {

// The error value for an errno: the system's text, classified by kind.
Error osError(int errnum);
std::string errnoText(int errnum);

// An open descriptor. Reads retry interrupted calls; writes go on until all
// bytes are written or an error stops them (a closed pipe is an error, as
// the program ignores SIGPIPE).
class OSFile : public File {
 public:
  // owned: the descriptor is closed by close() and by the destructor.
  explicit OSFile(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
  ~OSFile() override;
  OSFile(const OSFile&) = delete;
  OSFile& operator=(const OSFile&) = delete;

  Result<size_t> read(char* buf, size_t len) override;
  Result<size_t> write(std::string_view data) override;
  Status close() override;
  int osHandle() const override { return fd_; }
  Status sync() override;
  Status chmod(FileMode perm) override;
  Status chown(std::int64_t uid, std::int64_t gid) override;
  Result<FileInfo> stat() override;

 private:
  int fd_;
  bool owned_;
};

// The process's standard input, output and error (descriptors 0, 1, 2; not
// closed by the objects).
struct StdStreams {
  std::shared_ptr<OSFile> in, out, err;
};
StdStreams stdStreams();

// The mode word for a stat mode.
FileMode fileModeOf(unsigned stMode);

class OSFiles : public Files {
 public:
  Status Chtimes(const std::string& path, Time atime, Time mtime) override;
  Result<FileInfo> Lstat(const std::string& path) override;
  Status Mkdir(const std::string& path, FileMode perm) override;
  Result<std::shared_ptr<File>> OpenFile(const std::string& path, int flags,
                                         FileMode perm) override;
  Result<std::vector<DirEntry>> ReadDir(const std::string& path) override;
  Status Remove(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Result<FileInfo> Stat(const std::string& path) override;

  Result<std::string> Readlink(const std::string& path) override;
  Status Chmod(const std::string& path, FileMode perm);
  Status Symlink(const std::string& target, const std::string& link);
};

}  // namespace harbex
