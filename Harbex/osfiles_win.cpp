// The operating-system file layer on Windows: the wide-character file calls
// over host paths (/c/x is C:\x), and the host root "/" as the list of drives.
#ifdef _WIN32

// clang-format off
#include <windows.h>
#include <winioctl.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "Harbex/osfiles.h"
#include "Harbex/paths.h"
#include "Harbex/win.h"
#include "Harbex/winpath.h"

namespace harbex {

// The mode word for file attributes: read-only files lose their write bits,
// directories get the search bits.
FileMode modeOfAttributes(DWORD attrs, DWORD reparseTag, DWORD fileType) {
  FileMode m = (attrs & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) m |= kModeDir | 0111;
  // A reparse point is a link with the link tags, and a directory also with
  // the tag 0, which Wine gives a Unix link: walking or removing a tree
  // never goes through it. Other tags (a cloud drive's folder not yet
  // fetched, say) stand for the directory itself, which a walk enters.
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT ||
       ((attrs & FILE_ATTRIBUTE_DIRECTORY) && reparseTag == 0))) {
    m |= kModeSymlink;
  }
  if (fileType == FILE_TYPE_CHAR) m |= kModeDevice | kModeCharDevice;
  if (fileType == FILE_TYPE_PIPE) m |= kModeNamedPipe;
  return m;
}

namespace {

// A closed OSFile has fd_ -1; it maps to the invalid handle here without asking the C runtime
// about a bad descriptor.
HANDLE handleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// FILETIME counts 100 ns from 1601; the clock counts from 1970.
constexpr std::int64_t kEpochDiff = 116444736000000000LL;

Time timeOf(FILETIME ft) {
  std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  auto d = std::chrono::duration<TimeCount, std::ratio<1, 10000000>>(ticks - kEpochDiff);
  return Time(std::chrono::duration_cast<Time::duration>(d));
}

FILETIME filetimeOf(Time t) {
  auto d = std::chrono::floor<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
      t.time_since_epoch());
  std::uint64_t ticks = static_cast<std::uint64_t>(d.count() + kEpochDiff);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}


DWORD reparseTagOf(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  // A tag of 0 matches neither link kind in modeOfAttributes, so a file whose tag cannot be read
  // is shown as an ordinary one.
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return 0;
  return tag.ReparseTag;
}

// attrs, where given, gets the attributes the handle shows.
Result<FileInfo> infoOfHandle(HANDLE h, const std::string& name, DWORD* attrs = nullptr) {
  DWORD type = GetFileType(h);
  FileInfo fi;
  fi.name = name;
  if (type != FILE_TYPE_DISK) {
    fi.mode = modeOfAttributes(0, 0, type);
    return fi;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return lastError();
  if (attrs) *attrs = info.dwFileAttributes;
  DWORD tag = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? reparseTagOf(h) : 0;
  fi.mode = modeOfAttributes(info.dwFileAttributes, tag, type);
  fi.isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  fi.size = fi.isDir ? 0
                     : static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                                 info.nFileSizeLow);
  fi.modTime = timeOf(info.ftLastWriteTime);
  fi.links = info.nNumberOfLinks;
  fi.device = info.dwVolumeSerialNumber;
  fi.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return fi;
}

// A handle for asking about a path (no data access); follow: through a
// final link.
HANDLE openForInfo(const std::string& path, bool follow, DWORD access = 0) {
  // Windows opens a directory only with the backup flag. The reparse flag opens the link itself
  // instead of what it points to.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(nativePath(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

// The host root: a directory that only lists the drives.
FileInfo rootInfo() {
  FileInfo fi;
  fi.name = "/";
  fi.mode = kModeDir | 0555;
  fi.modTime = Time();
  fi.isDir = true;
  return fi;
}

Result<FileInfo> statWith(const std::string& path, bool follow) {
  if (isHostRoot(path)) return rootInfo();
  HANDLE h = openForInfo(path, follow);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  DWORD shown = 0;
  auto fi = infoOfHandle(h, baseName(path), &shown);
  CloseHandle(h);
  // Wine leaves the reparse point out of what the handle says of a Unix
  // link to a directory; the path's own attributes have it.
  if (fi && !follow && fi->isDir && !(shown & FILE_ATTRIBUTE_REPARSE_POINT)) {
    DWORD attrs = GetFileAttributesW(nativePath(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
      fi->mode |= kModeSymlink;
    }
  }
  return fi;
}

Status statusOf(BOOL ok) {
  if (!ok) return lastError();
  return {};
}

// One entry per existing drive, in letter order, named by its lower-case
// letter; a drive whose root cannot be examined is left out.
std::vector<DirEntry> driveEntries() {
  std::vector<DirEntry> entries;
  // Bit 0 stands for drive A, bit 2 for C: a mask of 0b1100 lists "c" and "d".
  DWORD present = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(present & (1u << i))) continue;
    std::string letter(1, static_cast<char>('a' + i));
    // Fails for a drive letter with nothing readable behind it, such as an empty card reader.
    auto fi = statWith("/" + letter, true);
    if (!fi) continue;
    DirEntry e;
    e.name = letter;
    e.isDir = true;
    e.type = kModeDir;
    // Holds a copy of the info taken now, unlike the entries of listDirectory, which ask again
    // when called.
    e.info = [info = *fi]() -> Result<FileInfo> { return info; };
    entries.push_back(std::move(e));
  }
  return entries;
}

Result<std::vector<DirEntry>> listDirectory(const std::string& path) {
  std::wstring pattern = nativePath(path);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW d;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // An empty drive root has not even "." to show.
    if (e == ERROR_FILE_NOT_FOUND) return std::vector<DirEntry>{};
    return winError(e);
  }
  std::vector<DirEntry> entries;
  do {
    const wchar_t* n = d.cFileName;
    // Skips exactly "." and "..", so that names like ".git" or "..." stay in the list.
    if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
    DirEntry entry;
    entry.name = narrow(n);
    // For a reparse point the search result carries the tag in dwReserved0; for other entries that
    // field has no defined meaning, hence the test.
    DWORD tag = (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? d.dwReserved0 : 0;
    entry.type = modeOfAttributes(d.dwFileAttributes, tag, FILE_TYPE_DISK) & ~kModePerm;
    entry.isDir = (entry.type & kModeDir) != 0;
    // The lookup waits until someone calls info, which keeps a plain listing cheap. It describes
    // the entry at that later moment, not following a link, and fails if the entry has gone by
    // then.
    entry.info = [full = joinPath(path, entry.name)] { return statWith(full, false); };
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &d));
  // Read before FindClose, which may change it. Running out of files is the normal end; any other
  // code means the list is incomplete, so the error is returned instead of a partial list.
  DWORD e = GetLastError();
  FindClose(find);
  if (e != ERROR_NO_MORE_FILES) return winError(e);
  // The system's order depends on the file system. Comparing the UTF-8 names gives plain byte
  // order, with capitals before small letters.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// Ctrl+C and Ctrl+Break set this flag instead of ending the program.
std::atomic<std::atomic<bool>*> interruptFlag{nullptr};

// The system calls this on a thread of its own, which is why both the flag and the pointer to it
// are atomic. TRUE marks the event as handled and keeps the default handler from ending the
// process; other events, such as closing the window, get FALSE and go on to the next handler.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (std::atomic<bool>* flag = interruptFlag.load()) flag->store(true);
  return TRUE;
}

// Before catchInterrupts has set a flag, nothing counts as pending.
bool interruptPending() {
  std::atomic<bool>* flag = interruptFlag.load();
  return flag && flag->load();
}

// A console handle in UTF-16.
class HandleConsole : public WideConsole {
 public:
  explicit HandleConsole(HANDLE h) : h_(h) {}
  Result<size_t> writeWide(std::u16string_view text) override {
    size_t done = 0;
    while (done < text.size()) {
      DWORD n = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      if (!WriteConsoleW(h_, text.data() + done, want, &n, nullptr)) return lastError();
      if (n == 0) return makeError("the console took nothing");
      done += n;
    }
    return done;
  }
  Result<std::u16string> readWide(size_t max) override {
    std::u16string buf(max, u'\0');
    DWORD n = 0;
    if (!ReadConsoleW(h_, buf.data(), static_cast<DWORD>(max), &n, nullptr)) {
      DWORD e = GetLastError();
      // Ctrl+C ends the read.
      if (e == ERROR_OPERATION_ABORTED) return std::u16string();
      return winError(e);
    }
    buf.resize(n);
    return buf;
  }

 private:
  HANDLE h_;
};

// The console as one stream: questions go to its screen buffer, answers
// come from its input.
class ConsoleFile : public File {
 public:
  ConsoleFile(std::shared_ptr<OSFile> in, std::shared_ptr<OSFile> out)
      : in_(std::move(in)), out_(std::move(out)) {}
  Result<size_t> read(char* buf, size_t len) override { return in_->read(buf, len); }
  Result<size_t> write(std::string_view data) override { return out_->write(data); }
  // Closes both sides even when the first close fails, and returns the input's error ahead of the
  // output's.
  Status close() override {
    auto a = in_->close();
    auto b = out_->close();
    return a ? b : a;
  }
  bool isTerminal() const override { return true; }

 private:
  std::shared_ptr<OSFile> in_, out_;
};

Result<std::shared_ptr<OSFile>> openConsoleFile(const wchar_t* name) {
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  // On success the descriptor owns the handle, and closing it closes both. Only when no descriptor
  // was made must the handle be closed directly.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return makeError("no descriptor for the console");
  }
  // Owned and interruptible, so Ctrl+C can end a wait for an answer, as it does on standard input.
  return std::make_shared<OSFile>(fd, true, true);
}

}  // namespace

// Two passes: the first call measures, the second fills. With an explicit length no terminating
// zero is counted or written. The empty case returns early because the system call treats a length
// of 0 as an error.
std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The way back from wide, with the same two passes. A lone surrogate, legal in a Windows file
// name, has no UTF-8 form and becomes the replacement character, so such a name does not survive
// the round trip.
std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring nativePath(std::string_view hostPath) { return wide(windowsHostPath(hostPath)); }

Error winError(unsigned long code) {
  // Codes not listed in the switch stay Other but still carry the system's text.
  ErrKind kind = ErrKind::Other;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: kind = ErrKind::NotExist; break;
    case ERROR_ACCESS_DENIED:
    // A file that another program holds open without sharing, or has locked, is reported as a
    // permission error, the same kind as a refusal by access rights.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: kind = ErrKind::Permission; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: kind = ErrKind::Exist; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: kind = ErrKind::NoSpace; break;
    case ERROR_NOT_SAME_DEVICE: kind = ErrKind::CrossDevice; break;
    case ERROR_DIR_NOT_EMPTY: kind = ErrKind::NotEmpty; break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: kind = ErrKind::BrokenPipe; break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED: kind = ErrKind::Unsupported; break;
    default: break;
  }
  wchar_t* text = nullptr;
  // The system allocates the text, so it is released with LocalFree. Inserts are ignored because
  // no arguments are passed to fill placeholders such as %1. A code without text becomes "error"
  // and its number.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n ? narrow(std::wstring_view(text, n)) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  // System messages end in a line break, which would split a caller's own line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return makeError(message, kind);
}

Error winError(unsigned long code, std::string_view insert) {
  Error e = winError(code);
  if (size_t at = e.message.find("%1"); at != std::string::npos) {
    e.message.replace(at, 2, insert);
  }
  return e;
}

// Call it right after the failing call, as another system call in between may overwrite the code.
Error lastError() { return winError(GetLastError()); }

void catchInterrupts(std::atomic<bool>* flag) {
  // The flag is stored before the handler is installed, so the handler finds it from its first
  // event on.
  interruptFlag.store(flag);
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

std::string errnoText(int errnum) { return std::strerror(errnum); }

FileMode fileModeOf(unsigned stMode) {
  FileMode m = stMode & kModePerm;
  // The type is a field of several bits, not one bit per type, so it is masked and compared as a
  // whole.
  if ((stMode & _S_IFMT) == _S_IFDIR) m |= kModeDir;
  if ((stMode & _S_IFMT) == _S_IFCHR) m |= kModeDevice | kModeCharDevice;
  if ((stMode & _S_IFMT) == _S_IFIFO) m |= kModeNamedPipe;
  return m;
}

// OSFile: fd_ is a C runtime descriptor; the work is done on its handle.

OSFile::~OSFile() {
  // A borrowed descriptor, such as those of stdStreams, stays open. An error from this close is
  // lost, so callers who care call close() first.
  if (owned_ && fd_ >= 0) _close(fd_);
}

ConsoleText* OSFile::console() {
  std::call_once(consoleOnce_, [this] {
    DWORD mode = 0;
    HANDLE h = handleOf(fd_);
    if (fd_ < 0 || !GetConsoleMode(h, &mode)) return;
    wide_ = std::make_unique<HandleConsole>(h);
    text_ = std::make_unique<ConsoleText>(*wide_);
  });
  return text_.get();
}

Result<size_t> OSFile::read(char* buf, size_t len) {
  if (fd_ < 0) return makeError("file already closed");
  if (interruptible_) return readWaiting(buf, len);
  if (ConsoleText* text = console()) return text->read(buf, len);
  DWORD n = 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(len, 1u << 30));
  if (ReadFile(handleOf(fd_), buf, want, &n, nullptr)) return static_cast<size_t>(n);
  DWORD e = GetLastError();
  // The writer of a pipe is gone, or the end of a file: the end of input.
  if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return size_t{0};
  return winError(e);
}

// A console read ends early when Ctrl+C is pressed; the flag the handler
// set tells that apart from the end of input.
Result<size_t> OSFile::readWaiting(char* buf, size_t len) {
  if (interruptPending()) return makeError("interrupt", ErrKind::Interrupted);
  if (ConsoleText* text = console()) {
    auto n = text->read(buf, len);
    if (!n || *n == 0) {
      for (int i = 0; i < 10 && !interruptPending(); ++i) Sleep(10);
      if (interruptPending()) return makeError("interrupt", ErrKind::Interrupted);
    }
    return n;
  }
  DWORD n = 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(len, 1u << 30));
  BOOL ok = ReadFile(handleOf(fd_), buf, want, &n, nullptr);
  DWORD e = ok ? 0 : GetLastError();
  if ((!ok || n == 0) && e != ERROR_BROKEN_PIPE && e != ERROR_HANDLE_EOF) {
    // The handler runs on its own thread; give it a moment to set the flag.
    for (int i = 0; i < 10 && !interruptPending() && e == ERROR_OPERATION_ABORTED; ++i) Sleep(10);
    if (interruptPending()) return makeError("interrupt", ErrKind::Interrupted);
  }
  if (ok) return static_cast<size_t>(n);
  if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return size_t{0};
  return winError(e);
}

bool OSFile::isRegular() {
  // Asked once and remembered. Pipes and consoles give 0, which makes readThrough take single
  // bytes, since they cannot be moved back.
  if (regular_ < 0) regular_ = GetFileType(handleOf(fd_)) == FILE_TYPE_DISK ? 1 : 0;
  return regular_ == 1;
}

// Moves relative to the current offset: if readThrough read 10 bytes and keeps 3, it passes 7 and
// the offset goes back by 7.
Status OSFile::seekBack(size_t n) {
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<LONGLONG>(n);
  return statusOf(SetFilePointerEx(handleOf(fd_), back, nullptr, FILE_CURRENT));
}

Result<size_t> OSFile::write(std::string_view data) {
  if (fd_ < 0) return makeError("file already closed");
  if (ConsoleText* text = console()) return text->write(data);
  size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    if (!WriteFile(handleOf(fd_), data.data() + done, want, &n, nullptr)) return lastError();
    done += n;
  }
  return done;
}

Status OSFile::close() {
  if (fd_ < 0) return makeError("file already closed");
  // The member is cleared before the descriptor is closed, so even a failed close is not tried
  // again, by a second call or by the destructor, when the number may already belong to another
  // file.
  int fd = fd_;
  fd_ = -1;
  if (!owned_) return {};
  if (_close(fd) != 0) return osError(errno);
  return {};
}

bool OSFile::isTerminal() const { return harbex::isTerminal(fd_); }

Result<size_t> OSFile::copyFrom(File&, size_t) {
  // The Unsupported kind tells the caller to copy by reading and writing instead.
  return makeError("copying inside the system is not offered", ErrKind::Unsupported);
}

Status OSFile::sync() {
  if (fd_ < 0) return makeError("file already closed");
  return statusOf(FlushFileBuffers(handleOf(fd_)));
}

// Windows has one permission bit: the read-only attribute, which follows
// the owner's write bit.
Status OSFile::chmod(FileMode perm) {
  if (fd_ < 0) return makeError("file already closed");
  FILE_BASIC_INFO info{};
  HANDLE h = handleOf(fd_);
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return lastError();
  DWORD attrs = info.FileAttributes;
  // Only the owner's write bit counts: 0640 clears the attribute, 0444 sets it, and the remaining
  // bits of perm have no effect.
  attrs = (perm & 0200) ? (attrs & ~FILE_ATTRIBUTE_READONLY) : (attrs | FILE_ATTRIBUTE_READONLY);
  if (attrs == info.FileAttributes) return {};
  // Zero in this structure means "leave the attributes alone". A file whose single attribute was
  // read-only would end up at zero and stay read-only, so the explicit normal attribute is sent.
  info.FileAttributes = attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
  return statusOf(SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
}

Status OSFile::chown(std::int64_t, std::int64_t) {
  return makeError("files have no owner numbers here", ErrKind::Unsupported);
}

Result<FileInfo> OSFile::stat() {
  if (fd_ < 0) return makeError("file already closed");
  // The name is empty, as an open descriptor does not keep the path it came from.
  return infoOfHandle(handleOf(fd_), "");
}

namespace {

// Windows byte-range locks are mandatory: a lock over the data would make
// other opens' reads and writes fail. The lock is taken on one byte far
// past any real end instead, which only other lockers ever ask for.
OVERLAPPED lockPlace() {
  OVERLAPPED at{};
  // Together the halves give 0x7FFFFFFFFFFFFFFE, just below the largest signed 64-bit offset.
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}

}  // namespace

Status OSFile::lock() {
  if (fd_ < 0) return makeError("file already closed");
  OVERLAPPED at = lockPlace();
  // Without the fail-immediately flag the call waits until the holder lets go. The length is one
  // byte, given as low half 1 and high half 0.
  return statusOf(LockFileEx(handleOf(fd_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
}

Status OSFile::unlock() {
  if (fd_ < 0) return makeError("file already closed");
  OVERLAPPED at = lockPlace();
  // The range must match the one lock() took exactly, which is why both get it from lockPlace.
  return statusOf(UnlockFileEx(handleOf(fd_), 0, 1, 0, &at));
}

Result<bool> OSFile::tryLock() {
  if (fd_ < 0) return makeError("file already closed");
  OVERLAPPED at = lockPlace();
  if (LockFileEx(handleOf(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &at)) {
    return true;
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) return false;
  return lastError();
}

// The allocation size set aside on the volume; the length stays.
Status OSFile::reserve(std::int64_t size) {
  if (fd_ < 0) return makeError("file already closed");
  if (size <= 0) return {};
  FILE_ALLOCATION_INFO info{};
  info.AllocationSize.QuadPart = size;
  return statusOf(
      SetFileInformationByHandle(handleOf(fd_), FileAllocationInfo, &info, sizeof info));
}

Status OSFile::truncate(std::int64_t size) {
  if (fd_ < 0) return makeError("file already closed");
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = size;
  return statusOf(
      SetFileInformationByHandle(handleOf(fd_), FileEndOfFileInfo, &info, sizeof info));
}

// A file's security descriptor travels with it through the system's own
// replacement; there are no extended attributes to copy here.
Status OSFile::setAttribute(const std::string&, std::string_view) {
  return makeError("no extended attributes here", ErrKind::Unsupported);
}

void openClosedStdStreams() {
  // A program started without a console or with a stream closed gets NUL
  // there, so reads end at once and writes are discarded.
  const DWORD ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    // -1 means no usable descriptor, and -2 a standard stream with nothing behind it. A stream
    // with a real handle is left as it is.
    if (_get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2) continue;
    // A handle the process was given is preferred; NUL is opened only when there is none, and then
    // also set as the standard handle so that code asking the system sees the same stream.
    HANDLE h = GetStdHandle(ids[fd]);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
      h = CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      SetStdHandle(ids[fd], h);
    }
    int opened = _open_osfhandle(reinterpret_cast<intptr_t>(h), fd == 0 ? _O_RDONLY : 0);
    // The runtime picks the descriptor number itself, so one that landed elsewhere is moved to the
    // wanted place and the spare is closed.
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
  // In text mode the runtime would turn line feeds into CR LF pairs on output and take Ctrl+Z as
  // the end of input.
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
}

bool isTerminal(int fd) {
  DWORD mode = 0;
  // The mode can be read from console handles alone, so success is the test; a file, a pipe or NUL
  // fails it.
  return fd >= 0 && GetConsoleMode(handleOf(fd), &mode) != 0;
}

// Input and output are separate devices on Windows, joined here into one File. If the output
// cannot be opened, the input closes itself as its owner goes out of scope.
Result<std::shared_ptr<File>> openControllingTerminal() {
  auto in = openConsoleFile(L"CONIN$");
  if (!in) return in.error();
  auto out = openConsoleFile(L"CONOUT$");
  if (!out) return out.error();
  return std::shared_ptr<File>(std::make_shared<ConsoleFile>(*in, *out));
}

// OSFiles

Status OSFiles::chtimes(const std::string& path, Time atime, Time mtime) {
  // The right to write attributes is enough to set times, so the file's data need not be writable.
  // A final link is followed, so its target gets the times.
  HANDLE h = openForInfo(path, true, FILE_WRITE_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  FILETIME a = filetimeOf(atime), m = filetimeOf(mtime);
  // The null argument leaves the creation time unchanged.
  BOOL ok = SetFileTime(h, nullptr, &a, &m);
  DWORD e = GetLastError();
  CloseHandle(h);
  if (!ok) return winError(e);
  return {};
}

Result<FileInfo> OSFiles::lstat(const std::string& path) { return statWith(path, false); }

Result<FileInfo> OSFiles::stat(const std::string& path) { return statWith(path, true); }

Status OSFiles::mkdir(const std::string& path, FileMode) {
  return statusOf(CreateDirectoryW(nativePath(path).c_str(), nullptr));
}

Result<std::shared_ptr<File>> OSFiles::openFile(const std::string& path, int flags,
                                                FileMode perm) {
  DWORD access = 0;
  switch (flags & 3) {
    case kOpenWrite: access = GENERIC_WRITE; break;
    case kOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  // Appending writes go to the end whoever else writes the file.
  if (flags & kOpenAppend) access = (access & ~GENERIC_WRITE) | FILE_APPEND_DATA | SYNCHRONIZE |
                                    FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | READ_CONTROL;
  DWORD disposition = OPEN_EXISTING;
  bool create = flags & kOpenCreate, truncate = flags & kOpenTruncate;
  // Exclusive counts only together with create. CREATE_NEW checks and creates in one step, so of
  // two programs racing for a name one gets the Exist error.
  if (create && (flags & kOpenExclusive)) {
    disposition = CREATE_NEW;
  } else if (create && truncate) {
    disposition = CREATE_ALWAYS;
  } else if (create) {
    disposition = OPEN_ALWAYS;
  } else if (truncate) {
    disposition = TRUNCATE_EXISTING;
  }
  DWORD attrs = FILE_FLAG_BACKUP_SEMANTICS;  // a directory can be opened to be examined
  // A file created with perm 0444 starts out read-only, yet the handle from this call can still
  // write its first contents.
  if (create && !(perm & 0200)) attrs |= FILE_ATTRIBUTE_READONLY;
  if (flags & kOpenNoFollow) attrs |= FILE_FLAG_OPEN_REPARSE_POINT;
  // Sharing all three kinds of access, deletion included, lets others read, write, rename or
  // remove the file while it is open, closer to how POSIX files behave.
  HANDLE h = CreateFileW(nativePath(path).c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, attrs, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return makeError("no descriptor for " + path);
  }
  return std::shared_ptr<File>(std::make_shared<OSFile>(fd));
}

Result<std::vector<DirEntry>> OSFiles::readDir(const std::string& path) {
  if (isHostRoot(path)) return driveEntries();
  return listDirectory(path);
}

Status OSFiles::remove(const std::string& path) {
  std::wstring native = nativePath(path);
  // DeleteFileW does not remove directories, so a failure is followed by RemoveDirectoryW, which
  // takes only empty ones. Trying both avoids having to ask first what the path is.
  if (DeleteFileW(native.c_str())) return {};
  DWORD e = GetLastError();
  if (RemoveDirectoryW(native.c_str())) return {};
  // Report the directory error unless the path was not a directory at all.
  DWORD attrs = GetFileAttributesW(native.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) e = GetLastError();
  return winError(e);
}

Status OSFiles::rename(const std::string& from, const std::string& to) {
  // Copying is not allowed as a fallback, so a file cannot be moved to another volume this way;
  // that gives the CrossDevice kind, and the caller can copy instead.
  return statusOf(MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(),
                              MOVEFILE_REPLACE_EXISTING));
}

Result<std::shared_ptr<Dir>> OSFiles::openDir(const std::string& path) {
  // Uses the base interface's own directory handle; the qualified name keeps the call from coming
  // back to this override.
  return Files::openDir(path);
}

// The read-only attribute; a file's access list is left to the open.
Result<bool> OSFiles::mayWrite(const std::string& path) {
  DWORD attrs = GetFileAttributesW(nativePath(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastError();
  return (attrs & FILE_ATTRIBUTE_READONLY) == 0;
}

// Without MOVEFILE_REPLACE_EXISTING the system refuses an existing target
// in the same step.
Status OSFiles::renameNoReplace(const std::string& from, const std::string& to) {
  return statusOf(MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), 0));
}

Status OSFiles::chmod(const std::string& path, FileMode perm) {
  std::wstring native = nativePath(path);
  DWORD attrs = GetFileAttributesW(native.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastError();
  attrs = (perm & 0200) ? (attrs & ~FILE_ATTRIBUTE_READONLY) : (attrs | FILE_ATTRIBUTE_READONLY);
  // The path form of OSFile::chmod, with the same rule for the write bit. Here too an empty
  // attribute set is passed as the normal attribute.
  return statusOf(SetFileAttributesW(native.c_str(), attrs ? attrs : FILE_ATTRIBUTE_NORMAL));
}

Result<std::string> OSFiles::readLink(const std::string& path) {
  return makeError(path + ": symbolic links are not offered here", ErrKind::Unsupported);
}

Status OSFiles::symlink(const std::string&, const std::string& link) {
  return makeError(link + ": symbolic links are not offered here", ErrKind::Unsupported);
}

Result<std::vector<std::pair<std::string, std::string>>> OSFiles::attributes(const std::string&) {
  return std::vector<std::pair<std::string, std::string>>{};
}

}  // namespace harbex

#endif  // _WIN32
