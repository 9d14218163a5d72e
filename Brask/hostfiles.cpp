/*
 * Serves the editor's file requests through the host's file layer and keeps recovery copies in one
 * private directory. User names are turned into host paths by `setup_.hostPath` first. A copy is a
 * pair of files named by a hash of the path and the session's identity: one holds the text, the
 * other the path to show. Sessions thus share the hash part and differ in the rest, which lets
 * loadRecovery find copies of others while saving and removing touch only their own. Both files
 * are written under a temporary name and renamed into place.
 */
#include "Brask/hostfiles.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <optional>
#include <random>

#include "Harbex/safewrite.h"

namespace brask {

using harbex::ErrKind;
using harbex::makeError;
using harbex::Status;

namespace {

// loadRecovery cuts exactly 4 characters for this ending, so a change of its length must be made
// there too.
constexpr const char* kCopyExt = ".brv";
constexpr const char* kPathExt = ".path";

// Two lowercase digits a byte, high half first: 0x0f gives "0f". isHex accepts just this alphabet.
std::string hexOf(const unsigned char* bytes, size_t n) {
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += hex[bytes[i] >> 4];
    s += hex[bytes[i] & 15];
  }
  return s;
}

std::string randomHex(int bytes) {
  std::random_device rd;
  std::vector<unsigned char> b(static_cast<size_t>(bytes));
  for (auto& c : b) c = static_cast<unsigned char>(rd());
  return hexOf(b.data(), b.size());
}

bool isHex(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

Status produceText(const std::string& text, harbex::Writer& w) {
  auto n = w.write(text);
  if (!n) return n.error();
  return {};
}

}  // namespace

// The first 8 digest bytes give 16 hex digits. The result depends on the path alone, so every
// session arrives at the same name; changing it would leave existing copies unfindable.
std::string recoveryBaseName(std::string_view hostPath) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, hostPath.size(), reinterpret_cast<const std::uint8_t*>(hostPath.data()));
  unsigned char digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  return hexOf(digest, 8);
}

// A session name that is passed in is used as it is. It has to be lowercase hex, or loadRecovery
// in other sessions skips its copies.
HostFiles::HostFiles(harbex::Files& files, Setup setup) : files_(files), setup_(std::move(setup)) {
  if (setup_.session.empty()) setup_.session = randomHex(8);
}

harbex::Result<std::shared_ptr<harbex::Reader>> HostFiles::readFile(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  // Devices and pipes are refused before they are opened: reading one could
  // block or never end.
  auto info = files_.stat(*path);
  if (!info) return info.error();
  if (!info->isRegular()) return makeError("not a regular file");
  auto f = files_.openFile(*path, harbex::kOpenRead, 0);
  if (!f) return f.error();
  // Asked again of the open file, since the path may have come to mean something else after the
  // first check.
  if (auto opened = (*f)->stat(); opened && !opened->isRegular()) return makeError("not a regular file");
  return std::shared_ptr<harbex::Reader>(*f);
}

harbex::Result<FileStamp> HostFiles::stat(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  auto info = files_.stat(*path);
  if (!info) return info.error();
  return FileStamp{info->size, info->modTime};
}

harbex::Result<std::string> HostFiles::writeFile(const std::string& name, const Producer& write) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  if (Status s = harbex::writeFileSafely(files_, *path, write); !s) return s.error();
  return name;
}

harbex::Result<std::string> HostFiles::copyBase(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  return setup_.recoveryDir + "/" + recoveryBaseName(*path);
}

Status HostFiles::ensureDir() {
  const std::string& dir = setup_.recoveryDir;
  // Every missing directory on the way is made private.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (!files_.lstat(part)) {
      Status made = files_.mkdir(part, 0700);
      // Another process may have made the directory in the meantime, which is just as good.
      if (!made && !made.error().is(ErrKind::Exist)) return made;
    }
    if (slash == std::string::npos) break;
  }
  // lstat does not follow links, so a symbolic link in the directory's place is refused.
  auto info = files_.lstat(dir);
  if (!info) return info.error();
  if (!info->isDir || (info->mode & harbex::kModeSymlink)) return makeError(dir + " is not a directory");
  // Any right for group or others is taken away: 0755 & 077 is 055, not zero, so the mode becomes
  // 0700.
  if (info->mode & 077) {
    auto d = files_.openFile(dir, harbex::kOpenRead, 0);
    if (!d) return d.error();
    Status s = (*d)->chmod(0700);
    (void)(*d)->close();
    if (!s) return s;
  }
  return {};
}

Status HostFiles::writeAtomically(const std::string& path, const Producer& write) {
  size_t slash = path.rfind('/');
  // "/r/ab.12.brv" becomes "/r/.ab.12.brv.tmp-" and 12 hex digits. Staying in the same directory
  // lets rename replace the target in one step, and the leading dot keeps the file out of the
  // listings below.
  std::string tmp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp-" + randomHex(6);
  auto f = files_.openFile(tmp, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenExclusive |
                                    harbex::kOpenNoFollow,
                           0600);
  if (!f) return f.error();
  Status s = write(**f);
  // Synced before the rename, so the final name is not given to text that may not have reached the
  // disk. The first error is the one returned, and a failure at any step removes the temporary
  // file.
  if (s) s = (*f)->sync();
  Status closed = (*f)->close();
  if (s && !closed) s = closed;
  if (s) s = files_.rename(tmp, path);
  if (!s) (void)files_.remove(tmp);
  return s;
}

Status HostFiles::saveRecovery(const std::string& name, const Producer& write) {
  auto base = copyBase(name);
  if (!base) return base.error();
  auto path = setup_.hostPath(name);
  if (Status s = ensureDir(); !s) return s;
  std::string stem = *base + "." + setup_.session;
  // The text goes first, so the path file that recoveryFiles reads is not created for a first copy
  // whose text failed to be written.
  if (Status s = writeAtomically(stem + kCopyExt, write); !s) return s;
  std::string shown = setup_.shownPath ? setup_.shownPath(*path) : *path;
  return writeAtomically(stem + kPathExt, [&](harbex::Writer& w) { return produceText(shown, w); });
}

harbex::Result<RecoveryCopy> HostFiles::loadRecovery(const std::string& name) {
  auto base = copyBase(name);
  if (!base) return base.error();
  // Drops the directory and its slash, leaving the 16 digits and a dot that each entry must begin
  // with.
  std::string prefix = base->substr(setup_.recoveryDir.size() + 1) + ".";
  auto entries = files_.readDir(setup_.recoveryDir);
  // An unreadable or missing directory counts as holding no copy, so opening a file goes on.
  if (!entries) return makeError("no recovery copy", ErrKind::NotExist);
  std::optional<std::string> newest;
  std::optional<harbex::Time> newestTime;
  for (const auto& e : *entries) {
    if (e.name.rfind(prefix, 0) != 0 || !endsWith(e.name, kCopyExt)) continue;
    std::string who = e.name.substr(prefix.size(), e.name.size() - prefix.size() - 4);
    // This session's own copy is not offered, nor is a name whose middle part is not an identity.
    if (who == setup_.session || !isHex(who)) continue;
    auto info = e.info ? e.info() : harbex::Result<harbex::FileInfo>(makeError("no information"));
    std::optional<harbex::Time> t = info ? info->modTime : std::nullopt;
    // The first candidate is taken even without a time. Any dated one then replaces an undated
    // one, and a later time replaces an earlier; equal times keep the one found first.
    if (!newest || (t && (!newestTime || *t > *newestTime))) {
      newest = who;
      newestTime = t;
    }
  }
  if (!newest) return makeError("no recovery copy", ErrKind::NotExist);
  auto f = files_.openFile(*base + "." + *newest + kCopyExt, harbex::kOpenRead | harbex::kOpenNoFollow, 0);
  if (!f) return f.error();
  return RecoveryCopy{*f, *newest};
}

// Removing a copy that is not there succeeds. Only the result for the text file counts; a path
// file left behind is not reported.
Status HostFiles::removeCopy(const std::string& base, const std::string& identity) {
  std::string stem = base + "." + identity;
  Status s = files_.remove(stem + kCopyExt);
  (void)files_.remove(stem + kPathExt);
  if (!s && !s.error().is(ErrKind::NotExist)) return s;
  return {};
}

Status HostFiles::removeRecovery(const std::string& name) {
  auto base = copyBase(name);
  if (!base) return base.error();
  return removeCopy(*base, setup_.session);
}

Status HostFiles::discardRecovery(const std::string& name, const std::string& identity) {
  // The identity becomes part of a file name, and hex digits alone cannot hold a slash or a dot
  // that would lead elsewhere.
  if (!isHex(identity)) return makeError("not a recovery copy: " + identity);
  auto base = copyBase(name);
  if (!base) return base.error();
  return removeCopy(*base, identity);
}

// Lists the paths that have copies, this session's included. Entries that cannot be read are
// skipped, and a path kept by several sessions appears once.
std::vector<std::string> HostFiles::recoveryFiles() {
  std::vector<std::string> out;
  if (setup_.recoveryDir.empty()) return out;
  auto entries = files_.readDir(setup_.recoveryDir);
  if (!entries) return out;
  for (const auto& e : *entries) {
    if (e.name.empty() || e.name[0] == '.' || !endsWith(e.name, kPathExt)) continue;
    auto f = files_.openFile(setup_.recoveryDir + "/" + e.name, harbex::kOpenRead | harbex::kOpenNoFollow, 0);
    if (!f) continue;
    auto text = harbex::readAll(**f);
    (void)(*f)->close();
    if (text && std::find(out.begin(), out.end(), *text) == out.end()) out.push_back(*text);
  }
  return out;
}

}  // namespace brask
