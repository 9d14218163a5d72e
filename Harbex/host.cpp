/*
 * Supplies defaults for a Files layer out of its own path operations, for layers without handles
 * or links. An opened directory here is only a remembered path: a query joins the name to it and
 * goes back to the layer, and a subdirectory is another such object on the same layer. Reading or
 * making a link fails as Unsupported.
 */
#include "Harbex/host.h"

#include "Harbex/paths.h"

namespace harbex {

namespace {

// A directory reached by its path through the Files operations.
class PathDir : public Dir {
 public:
  PathDir(Files& files, std::string path) : files_(files), path_(std::move(path)) {}

  Result<FileInfo> info() override { return files_.stat(path_); }
  Result<std::vector<DirEntry>> entries(bool) override { return files_.readDir(path_); }
  Result<FileInfo> stat(const std::string& name, bool follow) override {
    std::string full = joinPath(path_, name);
    return follow ? files_.stat(full) : files_.lstat(full);
  }
  Result<std::shared_ptr<Dir>> openDir(const std::string& name) override {
    std::string full = joinPath(path_, name);
    // lstat describes the entry itself, where stat would describe a link's target.
    auto fi = files_.lstat(full);
    if (!fi) return fi.error();
    if (!fi->isDir) return makeError(full + ": not a directory", ErrKind::NotExist);
    if (fi->isSymlink()) return makeError(full + ": a link, not followed", ErrKind::Permission);
    return std::shared_ptr<Dir>(std::make_shared<PathDir>(files_, std::move(full)));
  }
  Status remove(const std::string& name, bool) override {
    return files_.remove(joinPath(path_, name));
  }

 private:
  // Borrowed, not owned: the layer must outlive the directories opened from it, subdirectories
  // included.
  Files& files_;
  std::string path_;
};

}  // namespace

Result<std::shared_ptr<Dir>> Files::openDir(const std::string& path) {
  auto fi = stat(path);
  if (!fi) return fi.error();
  if (!fi->isDir) return makeError(path + ": not a directory", ErrKind::NotExist);
  return std::shared_ptr<Dir>(std::make_shared<PathDir>(*this, path));
}

Status Files::renameNoReplace(const std::string& from, const std::string& to) {
  // lstat also finds a dangling link, so such a name counts as taken.
  if (lstat(to)) return makeError(to + ": file exists", ErrKind::Exist);
  return rename(from, to);
}

Result<std::string> Files::readLink(const std::string& path) {
  return makeError(path + ": symbolic links are not offered here", ErrKind::Unsupported);
}

Result<bool> Files::mayWrite(const std::string& path) {
  auto fi = stat(path);
  if (!fi) return fi.error();
  // One write bit of the three is enough, whoever asks: 0464 gives true, 0444 false.
  return (fi->mode & 0222) != 0;
}

Status Files::symlink(const std::string&, const std::string& link) {
  return makeError(link + ": symbolic links are not offered here", ErrKind::Unsupported);
}

}  // namespace harbex
