#ifndef _WIN32

#include "Harbex/osfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "Harbex/paths.h"

namespace harbex {

namespace {

// strerror_r comes in two flavours; these pick the text out of either.
[[maybe_unused]] std::string strerrorText(int result, const char* buf) {
  // The int form reports failure by a nonzero result, and buf is then not relied on.
  return result == 0 ? std::string(buf) : "unknown error";
}
[[maybe_unused]] std::string strerrorText(const char* text, const char*) { return text; }

// Waits until fd is ready after EAGAIN on a non-blocking descriptor.
void waitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  // There is no timeout. A hang-up or error on fd also ends the wait, and the caller's next read
  // or write then reports it.
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

Time timeOf(const timespec& ts) { return timeOfParts(ts.tv_sec, ts.tv_nsec); }

timespec timespecOf(Time t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(secondsOf(t));
  ts.tv_nsec = nanosOf(t);
  return ts;
}

FileInfo infoOf(const std::string& path, const struct stat& st) {
  FileInfo fi;
  fi.name = baseName(path);
  fi.size = static_cast<std::int64_t>(st.st_size);
  fi.mode = fileModeOf(st.st_mode);
  fi.modTime = timeOf(st.st_mtim);
  fi.isDir = S_ISDIR(st.st_mode);
  fi.links = static_cast<std::uint64_t>(st.st_nlink);
  fi.uid = static_cast<std::int64_t>(st.st_uid);
  fi.gid = static_cast<std::int64_t>(st.st_gid);
  fi.sys = std::make_shared<struct stat>(st);
  fi.device = static_cast<std::uint64_t>(st.st_dev);
  fi.inode = static_cast<std::uint64_t>(st.st_ino);
  return fi;
}

// A path as one system call takes it: as it is, or, when it is too long
// for one call (a deep tree), its directory's descriptor, reached one
// element at a time, and its last element. Where that walk fails the path
// stays as it is, so the call reports why.
class Near {
 public:
  explicit Near(const std::string& path) : name_(path) {
    if (path.size() < PATH_MAX) return;
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    size_t slash = p.rfind('/');
    if (slash == std::string_view::npos) return;
    int fd = ::open(p[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t at = 0; fd >= 0 && at < slash;) {
      size_t end = p.find('/', at);
      if (end == std::string_view::npos || end > slash) end = slash;
      std::string part(p.substr(at, end - at));
      at = end + 1;
      if (part.empty()) continue;
      int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) return;
    fd_ = fd;
    name_ = std::string(p.substr(slash + 1));
  }
  ~Near() {
    if (fd_ != AT_FDCWD) ::close(fd_);
  }
  Near(const Near&) = delete;
  Near& operator=(const Near&) = delete;
  int dir() const { return fd_; }
  const char* name() const { return name_.c_str(); }
  // The same file under a short name, for calls without an "at" form.
  std::string shortPath() const {
    return fd_ == AT_FDCWD ? name_ : "/proc/self/fd/" + std::to_string(fd_) + "/" + name_;
  }

 private:
  int fd_ = AT_FDCWD;
  std::string name_;
};

Result<FileInfo> statWith(const std::string& path, bool follow) {
  struct stat st {};
  Near at(path);
  int result = ::fstatat(at.dir(), at.name(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
  if (result != 0) return osError(errno);
  return infoOf(path, st);
}

FileMode typeOfDirent(unsigned char t) {
  switch (t) {
    case DT_DIR: return kModeDir;
    case DT_LNK: return kModeSymlink;
    case DT_BLK: return kModeDevice;
    case DT_CHR: return kModeDevice | kModeCharDevice;
    case DT_FIFO: return kModeNamedPipe;
    case DT_SOCK: return kModeSocket;
    case DT_REG: return 0;
    default: return kModeIrregular;
  }
}

Status statusOf(int result) {
  // errno is read here, so the result must come straight from the system call, with nothing run in
  // between.
  if (result != 0) return osError(errno);
  return {};
}

// Each entry of an open directory descriptor (which stays open) as it is
// read, with its info from infoOfName(name); before the first, the
// directory's size in bytes (0 when unknown) to sizeHint.
template <class InfoOf, class SizeHint, class Each>
Status readEach(int fd, InfoOf infoOfName, SizeHint sizeHint, Each each) {
  int dupFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dupFd < 0) return osError(errno);
  DIR* dir = ::fdopendir(dupFd);
  if (!dir) {
    int e = errno;
    ::close(dupFd);
    return osError(e);
  }
  ::rewinddir(dir);
  if (struct stat st {}; ::fstat(fd, &st) == 0 && st.st_size > 0) {
    sizeHint(static_cast<size_t>(st.st_size));
  }
  for (;;) {
    errno = 0;
    dirent* d = ::readdir(dir);
    if (!d) {
      int e = errno;
      ::closedir(dir);
      if (e != 0) return osError(e);
      return {};
    }
    const char* n = d->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    DirEntry entry;
    entry.name = n;
    entry.type = typeOfDirent(d->d_type);
    if (d->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.type = fileModeOf(st.st_mode) & ~kModePerm;
      }
    }
    entry.isDir = (entry.type & kModeDir) != 0;
    entry.info = infoOfName(entry.name);
    each(entry);
  }
}

// Entries of an open directory descriptor (which stays open), sorted by
// name; infoOfName(name) gives each entry's info closure, or none.
template <class InfoOf>
Result<std::vector<DirEntry>> readEntries(int fd, InfoOf infoOfName, bool byName = true) {
  std::vector<DirEntry> entries;
  // Room for about as many entries as the directory's size suggests (a
  // dozen bytes or more each on the usual file systems), so that a large
  // directory is not moved again and again as it is read; pages reserved
  // but not filled cost nothing.
  auto hint = [&entries](size_t bytes) { entries.reserve(std::min<size_t>(bytes / 12, size_t{1} << 17)); };
  auto read = readEach(fd, infoOfName, hint, [&entries](DirEntry& e) { entries.push_back(std::move(e)); });
  if (!read) return read.error();
  if (!byName) return entries;
  // Sorted through indices: moving the entries themselves costs more than
  // comparing their names.
  std::vector<uint32_t> order(entries.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&entries](uint32_t a, uint32_t b) { return entries[a].name < entries[b].name; });
  std::vector<DirEntry> sorted;
  sorted.reserve(entries.size());
  for (uint32_t i : order) sorted.push_back(std::move(entries[i]));
  return sorted;
}

// A directory held open by its descriptor.
class OSDir : public Dir {
 public:
  // Takes over fd, which the destructor closes; a copy would close the same descriptor twice, so
  // copying is deleted.
  explicit OSDir(int fd) : fd_(fd) {}
  ~OSDir() override { ::close(fd_); }
  OSDir(const OSDir&) = delete;
  OSDir& operator=(const OSDir&) = delete;

  Result<FileInfo> info() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return osError(errno);
    return infoOf(".", st);
  }

  Result<std::vector<DirEntry>> entries(bool sorted) override {
    // Gives each entry an empty info function; callers ask stat() for the names they need.
    return readEntries(
        fd_, [](const std::string&) { return std::function<Result<FileInfo>()>(); }, sorted);
  }

  Status eachEntry(const std::function<void(DirEntry&)>& each) override {
    return readEach(
        fd_, [](const std::string&) { return std::function<Result<FileInfo>()>(); },
        [](size_t) {}, each);
  }

  Result<FileInfo> stat(const std::string& name, bool follow) override {
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
      return osError(errno);
    }
    return infoOf(name, st);
  }

  Result<std::shared_ptr<Dir>> openDir(const std::string& name) override {
    int fd;
    do {
      // The flags make the open itself refuse a link or a plain file, so no separate check is
      // needed that could be out of date by the time of the open.
      fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return osError(errno);
    return std::shared_ptr<Dir>(std::make_shared<OSDir>(fd));
  }

  Status remove(const std::string& name, bool isDir) override {
    return statusOf(::unlinkat(fd_, name.c_str(), isDir ? AT_REMOVEDIR : 0));
  }

 private:
  int fd_;
};
// The way back from fileModeOf for permissions and the three flags: kModeSetuid with 0755 becomes
// 04755. Type bits are dropped.
mode_t modeOf(FileMode perm) {
  mode_t m = perm & kModePerm;
  if (perm & kModeSetuid) m |= S_ISUID;
  if (perm & kModeSetgid) m |= S_ISGID;
  if (perm & kModeSticky) m |= S_ISVTX;
  return m;
}

// The flag Ctrl+C sets, and a pipe that the handler writes a byte into each
// time, so that a read waiting in poll wakes up whichever thread the signal
// went to.
std::atomic<std::atomic<bool>*> interruptFlag{nullptr};
// The pipe's two ends, -1 until catchInterrupts has made it.
std::atomic<int> noteRead{-1};
std::atomic<int> noteWrite{-1};

// Runs as a signal handler, so it keeps to lock-free atomics and write. errno is put back because
// the signal may arrive between a failed call and the code that reads its errno.
void onInterrupt(int) {
  int savedErrno = errno;
  // The flag is set before the byte is written, so a reader woken by the byte finds the flag
  // already set.
  if (std::atomic<bool>* flag = interruptFlag.load()) flag->store(true);
  int fd = noteWrite.load();
  if (fd >= 0) {
    ssize_t n = ::write(fd, "i", 1);
    (void)n;  // a full pipe already holds a wake-up
  }
  errno = savedErrno;
}

bool interruptPending() {
  std::atomic<bool>* flag = interruptFlag.load();
  return flag && flag->load();
}

void drainNotes(int fd) {
  char sink[64];
  // The read end is non-blocking, so an empty pipe ends the loop instead of stalling it.
  while (::read(fd, sink, sizeof sink) > 0) {
  }
}

// What openWaiting gives when Ctrl+C ended the wait.
constexpr int kOpenInterrupted = -2;

// How long a wait in poll goes before it looks at the flag again: the
// wake-up byte of one Ctrl+C may have been drained by another thread that
// waited too (two stages of a pipeline).
constexpr int kRecheckMs = 250;

// Opens without waiting, and then waits where Ctrl+C can end the wait: a
// FIFO opened for reading is open at once (its reads wait for a writer, see
// waitForInput); one opened for writing is tried again, a little later each
// time up to a tenth of a second, until a reader comes. The descriptor that
// comes back blocks as usual (a program given it must not see EAGAIN).
int openWaiting(int dir, const char* name, int oflags, mode_t mode) {
  int waitMs = 1;
  for (;;) {
    int fd = ::openat(dir, name, oflags | O_NONBLOCK, mode);
    if (fd >= 0) {
      // F_SETFL takes the status flags only (O_APPEND here) and keeps the rest.
      ::fcntl(fd, F_SETFL, oflags & O_APPEND);
      return fd;
    }
    if (errno == EINTR) continue;
    // A lease held by another process: only a blocking open waits for it.
    if (errno == EWOULDBLOCK) {
      do {
        fd = ::openat(dir, name, oflags, mode);
      } while (fd < 0 && errno == EINTR);
      return fd;
    }
    if (errno != ENXIO || (oflags & O_ACCMODE) != O_WRONLY) return -1;
    struct stat st {};
    if (::fstatat(dir, name, &st, 0) != 0 || !S_ISFIFO(st.st_mode)) {
      errno = ENXIO;
      return -1;
    }
    if (interruptPending()) return kOpenInterrupted;
    const int note = noteRead.load();
    pollfd p{note, POLLIN, 0};
    if (::poll(&p, note >= 0 ? 1 : 0, waitMs) > 0 && (p.revents & POLLIN)) drainNotes(note);
    if (interruptPending()) return kOpenInterrupted;
    waitMs = std::min(waitMs * 2, 100);
  }
}

// Waits until a FIFO just opened for reading has input or has had a writer
// come and go, whichever comes first, or until Ctrl+C (false). A plain read
// of a FIFO that no writer has opened yet gives its end at once; this is
// where the blocking open would have waited.
bool waitForInput(int fd) {
  const int note = noteRead.load();
  for (;;) {
    if (interruptPending()) return false;
    pollfd p[2] = {{fd, POLLIN, 0}, {note, POLLIN, 0}};
    int ready = ::poll(p, note >= 0 ? 2 : 1, kRecheckMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // the read reports what is wrong
    }
    if (note >= 0 && (p[1].revents & POLLIN)) drainNotes(note);
    if (interruptPending()) return false;
    if (p[0].revents != 0) return true;
  }
}

}  // namespace

void catchInterrupts(std::atomic<bool>* flag) {
  // A signal handler may use only lock-free atomics: a lock could be held by the very thread it
  // interrupted.
  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
  // The pipe is made once; later calls only replace the flag and install the handler again. If
  // pipe2 fails, both ends stay -1 and reads poll their input alone.
  if (noteRead.load() < 0) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) == 0) {
      noteWrite.store(p[1]);
      noteRead.store(p[0]);
    }
  }
  interruptFlag.store(flag);
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  // System calls elsewhere resume after the signal where the system allows it. poll is not among
  // them: it returns EINTR, which readWaiting handles.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
}

std::string errnoText(int errnum) {
  char buf[256] = "";
  // The type strerror_r returns on this platform picks the matching strerrorText overload.
  return strerrorText(strerror_r(errnum, buf, sizeof buf), buf);
}

FileMode fileModeOf(unsigned stMode) {
  FileMode m = stMode & kModePerm;
  // The file type is one value, not a set of flags (the bits of S_IFBLK include those of S_IFDIR),
  // so it is compared whole. 040755 becomes kModeDir with 0755, and 0100644 becomes plain 0644.
  switch (stMode & S_IFMT) {
    case S_IFREG: break;
    case S_IFDIR: m |= kModeDir; break;
    case S_IFLNK: m |= kModeSymlink; break;
    case S_IFBLK: m |= kModeDevice; break;
    case S_IFCHR: m |= kModeDevice | kModeCharDevice; break;
    case S_IFIFO: m |= kModeNamedPipe; break;
    case S_IFSOCK: m |= kModeSocket; break;
    default: m |= kModeIrregular; break;
  }
  if (stMode & S_ISUID) m |= kModeSetuid;
  if (stMode & S_ISGID) m |= kModeSetgid;
  if (stMode & S_ISVTX) m |= kModeSticky;
  return m;
}

// OSFile

OSFile::~OSFile() {
  // A descriptor that is not owned is left open for whoever it belongs to.
  if (owned_ && fd_ >= 0) ::close(fd_);
}

Result<size_t> OSFile::read(char* buf, size_t len) {
  if (fd_ < 0) return makeError("file already closed");
  if (interruptible_) return readWaiting(buf, len);
  for (;;) {
    ssize_t n = ::read(fd_, buf, len);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    // Happens when the descriptor is non-blocking: read still behaves as a blocking call.
    if (errno == EAGAIN) {
      waitReady(fd_, POLLIN);
      continue;
    }
    return osError(errno);
  }
}

// Waits for input or for Ctrl+C, whichever comes first. A wake-up whose
// interrupt has been dealt with already (the flag is clear) is only drained.
Result<size_t> OSFile::readWaiting(char* buf, size_t len) {
  const int note = noteRead.load();
  for (;;) {
    if (interruptPending()) return interruptedError();
    pollfd p[2] = {{fd_, POLLIN, 0}, {note, POLLIN, 0}};
    int ready = ::poll(p, note >= 0 ? 2 : 1, kRecheckMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return osError(errno);
    }
    if (note >= 0 && (p[1].revents & POLLIN)) drainNotes(note);
    if (p[0].revents == 0 || interruptPending()) continue;
    ssize_t n = ::read(fd_, buf, len);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR || errno == EAGAIN) continue;
    return osError(errno);
  }
}

bool OSFile::isRegular() {
  // Negative means not asked yet. The answer is kept for later calls, and a failed fstat counts as
  // not regular.
  if (regular_ < 0) {
    struct stat st {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
  }
  return regular_ == 1;
}

Status OSFile::seekBack(size_t n) {
  // The cast comes before the minus because size_t is unsigned and would wrap. Pipes and terminals
  // cannot seek, so for them this returns an error.
  if (::lseek(fd_, -static_cast<off_t>(n), SEEK_CUR) < 0) return osError(errno);
  return {};
}

Result<size_t> OSFile::write(std::string_view data) {
  if (fd_ < 0) return makeError("file already closed");
  size_t done = 0;
  // write may take only part of the data: if 4 of 10 bytes go out, the next round offers the
  // remaining 6 from offset 4.
  while (done < data.size()) {
    ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      waitReady(fd_, POLLOUT);
      continue;
    }
    return osError(errno);
  }
  return done;
}

Status OSFile::close() {
  if (fd_ < 0) return makeError("file already closed");
  int fd = fd_;
  // Cleared before the close, so a second close() or a later read or write gets an error and
  // cannot touch a descriptor number the system has since given to another file.
  fd_ = -1;
  if (!owned_) return {};
  // The descriptor is released even when close reports an error, so it is
  // never retried.
  return statusOf(::close(fd));
}

bool OSFile::isTerminal() const { return fd_ >= 0 && ::isatty(fd_) == 1; }

namespace {

// Whether the file lies on a file system where copying inside the kernel
// shares nothing and offloads nothing, only moves the pages through a pipe:
// slower there than reading and writing (ext2/3/4, tmpfs).
bool copiesPagesOnly(int fd) {
  constexpr long kExt = 0xEF53, kTmpfs = 0x01021994;
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  return fs.f_type == kExt || fs.f_type == kTmpfs;
}

}  // namespace

Result<size_t> OSFile::copyFrom(File& src, size_t max) {
  int in = src.osHandle();
  if (fd_ < 0 || in < 0) return makeError("no descriptors to copy between", ErrKind::Unsupported);
  if (copiesPagesOnly(in)) return makeError("copied faster by reading and writing", ErrKind::Unsupported);
  for (;;) {
    ssize_t n = ::copy_file_range(in, nullptr, fd_, nullptr, max, 0);
    if (n >= 0) return static_cast<size_t>(n);
    switch (errno) {
      case EINTR: continue;
      // Not between these files (other file systems on older kernels, an
      // append-mode target, special files): the caller copies by hand.
      case EXDEV:
      case EINVAL:
      case EBADF:
      case ENOSYS:
      case EOPNOTSUPP:
      case ETXTBSY:
        return makeError(errnoText(errno), ErrKind::Unsupported);
      default: return osError(errno);
    }
  }
}

Status OSFile::sync() {
  if (fd_ < 0) return makeError("file already closed");
  return statusOf(::fsync(fd_));
}

Status OSFile::chmod(FileMode perm) {
  if (fd_ < 0) return makeError("file already closed");
  return statusOf(::fchmod(fd_, modeOf(perm)));
}

Status OSFile::chown(std::int64_t uid, std::int64_t gid) {
  if (fd_ < 0) return makeError("file already closed");
  // An id of -1 turns into the value that tells fchown to leave that owner or group as it is.
  return statusOf(::fchown(fd_, static_cast<uid_t>(uid), static_cast<gid_t>(gid)));
}

Result<FileInfo> OSFile::stat() {
  if (fd_ < 0) return makeError("file already closed");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return osError(errno);
  // The name is left empty: an open descriptor does not carry the path it was opened by.
  return infoOf("", st);
}

namespace {

Status flockRetrying(int fd, int op) {
  if (fd < 0) return makeError("file already closed");
  while (::flock(fd, op) != 0) {
    // A signal does not break off the wait for a lock, Ctrl+C included.
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP) {
      return makeError(errnoText(errno), ErrKind::Unsupported);
    }
    return osError(errno);
  }
  return {};
}

}  // namespace

Status OSFile::lock() { return flockRetrying(fd_, LOCK_EX); }

Status OSFile::unlock() { return flockRetrying(fd_, LOCK_UN); }

Result<bool> OSFile::tryLock() {
  if (fd_ < 0) return makeError("file already closed");
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    if (errno == ENOLCK || errno == EOPNOTSUPP) return makeError(errnoText(errno), ErrKind::Unsupported);
    return osError(errno);
  }
  return true;
}

Status OSFile::reserve(std::int64_t size) {
  if (fd_ < 0) return makeError("file already closed");
  if (size <= 0) return {};
  int r;
  do {
    r = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  if (r == 0) return {};
  if (errno == EOPNOTSUPP || errno == ENOSYS) return makeError(errnoText(errno), ErrKind::Unsupported);
  return osError(errno);
}

Status OSFile::truncate(std::int64_t size) {
  if (fd_ < 0) return makeError("file already closed");
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return statusOf(r);
}

Status OSFile::setAttribute(const std::string& name, std::string_view value) {
  if (fd_ < 0) return makeError("file already closed");
  if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) == 0) return {};
  if (errno == ENOTSUP || errno == ENOSYS) return makeError(errnoText(errno), ErrKind::Unsupported);
  return osError(errno);
}

void openClosedStdStreams() {
  // A file opened later would otherwise get a free number from 0 to 2 and receive what is meant
  // for a standard stream. open picks the lowest free number, so with 0 open and 1 closed it
  // returns 1 and nothing needs moving. O_CLOEXEC is left out so that child programs inherit these
  // descriptors.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool isTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

Result<std::shared_ptr<File>> openControllingTerminal() {
  int fd;
  do {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return osError(errno);
  auto tty = std::make_shared<OSFile>(fd, true, true);
  // The system stops a background process that reads from its terminal, so the terminal is offered
  // only to the foreground group.
  if (::tcgetpgrp(fd) != ::getpgrp()) return makeError("not in the foreground of the terminal");
  return std::shared_ptr<File>(tty);
}

// OSFiles

Status OSFiles::chtimes(const std::string& path, Time atime, Time mtime) {
  timespec ts[2] = {timespecOf(atime), timespecOf(mtime)};
  Near at(path);
  return statusOf(::utimensat(at.dir(), at.name(), ts, 0));
}

Result<FileInfo> OSFiles::lstat(const std::string& path) { return statWith(path, false); }

Result<FileInfo> OSFiles::stat(const std::string& path) { return statWith(path, true); }

Status OSFiles::mkdir(const std::string& path, FileMode perm) {
  Near at(path);
  return statusOf(::mkdirat(at.dir(), at.name(), perm & kModePerm));
}

Result<std::shared_ptr<File>> OSFiles::openFile(const std::string& path, int flags,
                                                FileMode perm) {
  int oflags = O_CLOEXEC;
  switch (flags & 3) {
    case kOpenWrite: oflags |= O_WRONLY; break;
    case kOpenReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
  }
  if (flags & kOpenCreate) oflags |= O_CREAT;
  if (flags & kOpenExclusive) oflags |= O_EXCL;
  if (flags & kOpenTruncate) oflags |= O_TRUNC;
  if (flags & kOpenAppend) oflags |= O_APPEND;
  if (flags & kOpenNoFollow) oflags |= O_NOFOLLOW;
  Near at(path);
  int fd = openWaiting(at.dir(), at.name(), oflags, static_cast<mode_t>(perm & kModePerm));
  if (fd == kOpenInterrupted) return interruptedError();
  if (fd < 0) return osError(errno);
  // Waiting for a FIFO's writer, a device, or anything else that is not a
  // regular file can take for ever: its reads wait with Ctrl+C in view.
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular && (oflags & O_ACCMODE) == O_RDONLY && S_ISFIFO(st.st_mode) &&
      !waitForInput(fd)) {
    ::close(fd);
    return interruptedError();
  }
  return std::shared_ptr<File>(std::make_shared<OSFile>(fd, true, !regular));
}

Result<std::vector<DirEntry>> OSFiles::readDir(const std::string& path) {
  Near at(path);
  int fd = ::openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return osError(errno);
  auto entries = readEntries(fd, [&path](const std::string& name) {
    return [full = joinPath(path, name)] { return statWith(full, false); };
  });
  ::close(fd);
  return entries;
}

Status OSFiles::remove(const std::string& path) {
  Near at(path);
  if (::unlinkat(at.dir(), at.name(), 0) == 0) return {};
  int e = errno;
  if (::unlinkat(at.dir(), at.name(), AT_REMOVEDIR) == 0) return {};
  // Report the directory error unless the path was not a directory at all.
  if (errno != ENOTDIR) e = errno;
  return osError(e);
}

Status OSFiles::rename(const std::string& from, const std::string& to) {
  Near a(from), b(to);
  return statusOf(::renameat(a.dir(), a.name(), b.dir(), b.name()));
}

Result<std::shared_ptr<Dir>> OSFiles::openDir(const std::string& path) {
  int fd;
  Near at(path);
  do {
    fd = ::openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return osError(errno);
  return std::shared_ptr<Dir>(std::make_shared<OSDir>(fd));
}

Result<bool> OSFiles::mayWrite(const std::string& path) {
  Near at(path);
  if (::faccessat(at.dir(), at.name(), W_OK, AT_EACCESS) == 0) return true;
  if (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY) return false;
  return osError(errno);
}

Status OSFiles::renameNoReplace(const std::string& from, const std::string& to) {
  Near a(from), b(to);
  if (::renameat2(a.dir(), a.name(), b.dir(), b.name(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return osError(errno);
  // The file system has no such rename.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return osError(errno);
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) return statusOf(::unlink(from.c_str()));
    if (errno == EEXIST) return osError(errno);
  }
  if (::lstat(to.c_str(), &st) == 0) return osError(EEXIST);
  return statusOf(::rename(from.c_str(), to.c_str()));
}

Status OSFiles::chmod(const std::string& path, FileMode perm) {
  return statusOf(::chmod(path.c_str(), modeOf(perm)));
}

Result<std::string> OSFiles::readLink(const std::string& path) {
  std::string buf(256, '\0');
  for (;;) {
    Near at(path);
    ssize_t n = ::readlinkat(at.dir(), at.name(), buf.data(), buf.size());
    if (n < 0) return osError(errno);
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

Result<std::vector<std::pair<std::string, std::string>>> OSFiles::attributes(
    const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  Near at(path);
  const std::string shortPath = at.shortPath();
  std::string names;
  for (;;) {
    ssize_t n = ::llistxattr(shortPath.c_str(), nullptr, 0);
    if (n < 0) {
      if (errno == ENOTSUP || errno == ENOSYS) return out;
      return osError(errno);
    }
    names.resize(static_cast<size_t>(n));
    n = ::llistxattr(shortPath.c_str(), names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<size_t>(n));
      break;
    }
    if (errno != ERANGE) return osError(errno);
  }
  for (size_t at = 0; at < names.size();) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (name.empty()) continue;
    std::string value;
    for (;;) {
      ssize_t n = ::lgetxattr(shortPath.c_str(), name.c_str(), nullptr, 0);
      if (n < 0) return osError(errno);
      value.resize(static_cast<size_t>(n));
      n = ::lgetxattr(shortPath.c_str(), name.c_str(), value.data(), value.size());
      if (n >= 0) {
        value.resize(static_cast<size_t>(n));
        break;
      }
      if (errno != ERANGE) return osError(errno);
    }
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

Status OSFiles::symlink(const std::string& target, const std::string& link) {
  Near at(link);
  return statusOf(::symlinkat(target.c_str(), at.dir(), at.name()));
}

}  // namespace harbex

#endif  // _WIN32
