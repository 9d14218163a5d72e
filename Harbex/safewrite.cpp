/*
 * Puts new text in a file's place by way of a temporary sibling and a rename, or by rewriting the
 * file itself where that will not do. writeFileSafely follows links first, so the later steps work
 * on the real target, and fillTemporary finishes the new file before the rename shows it. When the
 * owner cannot be kept, produce runs a second time for writeInPlace, so it must be able to give
 * the same text again.
 */
#include "Harbex/safewrite.h"

#include <random>

#include "Harbex/paths.h"

namespace harbex {

namespace {

constexpr int kMaxLinks = 40;

std::string randomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char hex[] = "0123456789abcdef";
  std::uint64_t v = rng();
  std::string s;
  for (int i = 0; i < 12; ++i, v >>= 4) s += hex[v & 15];
  return s;
}

// Everything a file's mode word says about permissions.
FileMode permissionsOf(FileMode mode) {
  return mode & (kModePerm | kModeSetuid | kModeSetgid | kModeSticky);
}

// The text is collected in memory first: opening with kOpenTruncate empties the file, and a
// producer that fails must not cost the old content.
Status writeInPlace(Files& files, const std::string& path, const Produce& produce) {
  StringWriter content;
  if (Status s = produce(content); !s) return s;
  auto f = files.openFile(path, kOpenWrite | kOpenTruncate | kOpenNoFollow, 0);
  if (!f) return f.error();
  auto n = (*f)->write(content.text());
  Status synced = n ? (*f)->sync() : Status(n.error());
  Status closed = (*f)->close();
  if (!synced) return synced;
  return closed;
}

// Writes the temporary file: content, permissions, owner, sync. `inPlace`
// is set when the owner cannot be kept.
Status fillTemporary(File& f, const Result<FileInfo>& old, const Produce& produce, bool& inPlace) {
  if (Status s = produce(f); !s) return s;
  if (old) {
    if (Status s = f.chmod(permissionsOf(old->mode)); !s) return s;
    auto mine = f.stat();
    if (mine && old->uid >= 0 && (mine->uid != old->uid || mine->gid != old->gid)) {
      // A refused chown sets the flag and also returns an error, so that the caller drops the
      // temporary file before it rewrites the target.
      if (!f.chown(old->uid, old->gid)) {
        inPlace = true;
        return makeError("owner cannot be kept");
      }
      // Changing the owner may clear the setuid and setgid bits.
      if (Status s = f.chmod(permissionsOf(old->mode)); !s) return s;
    }
  }
  // Synced before the rename, so that the target's name is not moved to data still waiting to
  // reach the disk.
  return f.sync();
}

}  // namespace

Result<std::string> resolveLinks(Files& files, std::string path) {
  // The last round must already find something other than a link: 39 links in a row resolve, a
  // chain of 40 is refused.
  for (int i = 0; i < kMaxLinks; ++i) {
    auto info = files.lstat(path);
    if (!info || !(info->mode & kModeSymlink)) return path;
    auto target = files.readLink(path);
    if (!target) return target.error();
    if (target->empty()) return makeError("empty symbolic link");
    path = (*target)[0] == '/' ? *target : joinPath(dirName(path), *target);
  }
  return makeError("too many levels of symbolic links");
}

Status writeFileSafely(Files& files, const std::string& path, const Produce& produce,
                       std::string_view tag) {
  auto resolved = resolveLinks(files, path);
  if (!resolved) return resolved.error();
  const std::string& target = *resolved;
  auto old = files.lstat(target);
  if (!old && !old.error().is(ErrKind::NotExist)) return old.error();
  if (old && !old->isRegular()) return makeError("not a regular file");
  if (old && old->links > 1) return writeInPlace(files, target, produce);

  std::string prefix = joinPath(dirName(target), "." + baseName(target) + "." + std::string(tag) + "-");
  std::shared_ptr<File> f;
  std::string tmp;
  // A name already taken draws another suffix, nine tries in all; a different error ends the loop
  // at once.
  for (int attempt = 0; !f; ++attempt) {
    tmp = prefix + randomSuffix();
    // A replacement stays private (0600) until fillTemporary copies the old bits; a new file asks
    // for 0666 and leaves the rest to the umask.
    auto opened = files.openFile(tmp, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow,
                                 old ? 0600 : 0666);
    if (opened) {
      f = *opened;
    } else if (!opened.error().is(ErrKind::Exist) || attempt == 8) {
      // The directory takes no new file: an existing file is rewritten.
      if (old) return writeInPlace(files, target, produce);
      return opened.error();
    }
  }
  bool inPlace = false;
  Status s = fillTemporary(*f, old, produce, inPlace);
  Status closed = f->close();
  if (s && !closed) s = closed;
  if (s) s = files.rename(tmp, target);
  if (!s) {
    (void)files.remove(tmp);
    if (inPlace) return writeInPlace(files, target, produce);
    return s;
  }
  // The rename itself is made durable with the directory.
  if (auto dir = files.openFile(dirName(target), kOpenRead, 0)) {
    (void)(*dir)->sync();
    (void)(*dir)->close();
  }
  return {};
}

}  // namespace harbex
