// An in-memory host file system for the editor's tests, with the failures
// a real one can have: directories that cannot be written, a disk that
// fills up, renames that fail, owners that cannot be given away. Paths are
// cleaned as they come in ("/d/../x" is "/x"; no directory is a link).
#pragma once

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Harbex/host.h"
#include "Velmo/path.h"

namespace velmo::testing {

// With dir, link and fifo all false the node is a regular file.
struct FakeNode {
  bool dir = false;
  bool link = false;
  bool fifo = false;
  std::string data;  // contents, or a link's target
  harbex::FileMode perm = 0644;
  int64_t uid = 1000;
  int64_t gid = 1000;
};

// The tree is one flat map from clean full path to node. The operations clean the paths they get,
// but the set-up calls store theirs as given, so tests must pass them clean there.
class FakeFiles : public harbex::Files {
 public:
  // The root must exist, since canChange looks up the parent of each path it is asked about.
  FakeFiles() { nodes["/"] = dirNode(); }

  // Set up.
  void addDir(const std::string& p, harbex::FileMode perm = 0755) {
    // Parents are not created. An entry whose parent is missing can still be found by lstat, but
    // canChange refuses to remove or rename it.
    auto n = dirNode();
    n->perm = perm;
    nodes[p] = n;
  }
  void addFile(const std::string& p, std::string data, harbex::FileMode perm = 0644) {
    auto n = std::make_shared<FakeNode>();
    n->data = std::move(data);
    n->perm = perm;
    nodes[p] = n;
  }
  void addLink(const std::string& p, const std::string& target) {
    auto n = std::make_shared<FakeNode>();
    n->link = true;
    // Kept as text and not checked, so a link may lead nowhere or in a circle.
    n->data = target;
    nodes[p] = n;
  }
  std::string contents(const std::string& p) const {
    auto it = nodes.find(p);
    // Links are not followed: for a link this gives the target's path.
    return it == nodes.end() ? "<missing>" : it->second->data;
  }
  std::vector<std::string> namesIn(const std::string& dir) const {
    std::vector<std::string> out;
    for (const auto& [p, n] : nodes) {
      // Direct entries only: "/d/x" is listed under "/d" and not under "/". The root is left out,
      // as it is no entry of a directory.
      if (p != "/" && kRules.dir(p) == dir) out.push_back(kRules.base(p));
    }
    return out;
  }

  // Two paths holding the same pointer are hard links to one node, and linksOf counts them.
  std::map<std::string, std::shared_ptr<FakeNode>> nodes;
  std::set<std::string> readOnlyDirs;  // entries cannot be made, removed or renamed there
  // Each write takes its bytes off, even when it overwrites; truncating or removing a file gives
  // none back.
  size_t diskSpace = std::numeric_limits<size_t>::max();  // bytes left to write
  bool failRename = false;
  // Lifts the permission bits, readOnlyDirs and the limits on chown.
  bool root = false;
  // The ids the caller runs under: files made by openFile get them, and chown compares with them.
  int64_t uid = 1000;
  int64_t gid = 1000;

  // harbex::Files

  harbex::Status chtimes(const std::string&, harbex::Time, harbex::Time) override { return {}; }
  // Describes a link itself, where stat describes what it leads to.
  harbex::Result<harbex::FileInfo> lstat(const std::string& raw) override {
    std::string p = kRules.clean(raw);
    auto it = nodes.find(p);
    if (it == nodes.end()) return notExist();
    return infoOf(p, it->second);
  }
  harbex::Result<harbex::FileInfo> stat(const std::string& raw) override {
    std::string p = kRules.clean(raw);
    auto r = resolve(p);
    if (!r) return r.error();
    // resolve has just found this path, so the lookup cannot add an empty node.
    return infoOf(*r, nodes[*r]);
  }
  harbex::Status mkdir(const std::string& raw, harbex::FileMode perm) override {
    std::string p = kRules.clean(raw);
    // Tested before canChange, so an existing name in a read-only directory gives Exist and not
    // Permission.
    if (nodes.count(p)) return harbex::makeError("File exists", harbex::ErrKind::Exist);
    if (auto st = canChange(p); !st) return st;
    addDir(p, perm);
    return {};
  }
  harbex::Result<std::shared_ptr<harbex::File>> openFile(const std::string& p, int flags,
                                                         harbex::FileMode perm) override;
  harbex::Result<std::vector<harbex::DirEntry>> readDir(const std::string& raw) override {
    std::string p = kRules.clean(raw);
    auto it = nodes.find(p);
    if (it == nodes.end()) return notExist();
    if (!it->second->dir) return harbex::makeError("Not a directory");
    std::vector<harbex::DirEntry> out;
    for (const std::string& name : namesIn(p)) {
      const auto& n = nodes[kRules.join(p, name)];
      harbex::DirEntry e;
      e.name = name;
      e.isDir = n->dir;
      // The type of the entry itself: a link to a directory is listed as a link, with isDir false.
      e.type = typeOf(*n);
      out.push_back(e);
    }
    return out;
  }
  harbex::Status remove(const std::string& raw) override {
    std::string p = kRules.clean(raw);
    if (!nodes.count(p)) return notExist();
    if (auto st = canChange(p); !st) return st;
    // Only the name goes. An open FakeFile shares the node and can go on reading and writing it.
    nodes.erase(p);
    return {};
  }
  harbex::Status rename(const std::string& rawFrom, const std::string& rawTo) override {
    std::string from = kRules.clean(rawFrom), to = kRules.clean(rawTo);
    if (!nodes.count(from)) return notExist();
    // Comes before the directory checks, so this error wins over "Permission denied", but a
    // missing source is still reported as missing.
    if (failRename) return harbex::makeError("Input/output error");
    if (auto st = canChange(from); !st) return st;
    if (auto st = canChange(to); !st) return st;
    nodes[to] = nodes[from];
    nodes.erase(from);
    return {};
  }
  harbex::Result<std::string> readLink(const std::string& raw) override {
    std::string p = kRules.clean(raw);
    auto it = nodes.find(p);
    if (it == nodes.end()) return notExist();
    if (!it->second->link) return harbex::makeError("Invalid argument");
    return it->second->data;
  }

  // Names for one node (hard links).
  int64_t linksOf(const std::shared_ptr<FakeNode>& n) const {
    return std::count_if(nodes.begin(), nodes.end(), [&](const auto& e) { return e.second == n; });
  }

  static harbex::Error notExist() {
    return harbex::makeError("No such file or directory", harbex::ErrKind::NotExist);
  }
  static harbex::Error denied() {
    return harbex::makeError("Permission denied", harbex::ErrKind::Permission);
  }

 private:
  class FakeFile;
  static inline const PathRules kRules{true};

  static harbex::FileMode typeOf(const FakeNode& n) {
    if (n.dir) return harbex::kModeDir;
    if (n.link) return harbex::kModeSymlink;
    if (n.fifo) return harbex::kModeNamedPipe;
    return 0;
  }
  static std::shared_ptr<FakeNode> dirNode() {
    auto n = std::make_shared<FakeNode>();
    n->dir = true;
    n->perm = 0755;
    return n;
  }
  // Asks whether the entry p may be made, removed or renamed. That depends on the parent
  // directory: it must exist, be a directory and not be in readOnlyDirs, unless root is set. The
  // permission bits of the parent play no part.
  harbex::Status canChange(const std::string& p) {
    std::string parent = kRules.dir(p);
    auto it = nodes.find(parent);
    if (it == nodes.end() || !it->second->dir) return notExist();
    if (readOnlyDirs.count(parent) && !root) return denied();
    return {};
  }
  // Follows links at the end of the path until a node that is no link, and gives that node's path.
  harbex::Result<std::string> resolve(std::string p) {
    // The bound ends link circles. Each pass looks at one node, so 39 links before the file still
    // resolve and 40 do not.
    for (int i = 0; i < 40; ++i) {
      auto it = nodes.find(p);
      if (it == nodes.end()) return notExist();
      if (!it->second->link) return p;
      const std::string& t = it->second->data;
      // A relative target counts from the link's own directory: "/d/a" with target "b" leads to
      // "/d/b".
      p = kRules.clean(kRules.isAbs(t) ? t : kRules.join(kRules.dir(p), t));
    }
    return harbex::makeError("Too many levels of symbolic links");
  }
  harbex::FileInfo infoOf(const std::string& p, const std::shared_ptr<FakeNode>& n) {
    harbex::FileInfo fi;
    fi.name = kRules.base(p);
    fi.size = static_cast<int64_t>(n->data.size());
    fi.mode = n->perm | typeOf(*n);
    fi.isDir = n->dir;
    fi.uid = n->uid;
    fi.gid = n->gid;
    fi.links = linksOf(n);
    return fi;
  }
};

// An open file: a position of its own in a node it shares with the map and with other handles.
class FakeFiles::FakeFile : public harbex::File {
 public:
  FakeFile(FakeFiles* fs, std::shared_ptr<FakeNode> n) : fs_(fs), n_(std::move(n)) {}
  harbex::Result<size_t> read(char* buf, size_t len) override {
    // At the end k is 0, which is how a reader sees the end. Ten bytes read four at a time give 4,
    // 4, 2 and 0.
    size_t k = std::min(len, n_->data.size() - pos_);
    n_->data.copy(buf, k, pos_);
    pos_ += k;
    return k;
  }
  harbex::Result<size_t> write(std::string_view data) override {
    size_t k = std::min(data.size(), fs_->diskSpace);
    // Overwrites in place and grows the data past its end: "XY" written at 0 over "abcdef" leaves
    // "XYcdef".
    n_->data.replace(pos_, k, data.substr(0, k));
    pos_ += k;
    fs_->diskSpace -= k;
    // What fitted is already stored: with 3 bytes left, writing 5 keeps the first 3 and then
    // fails, as on a disk filling up.
    if (k < data.size()) return harbex::makeError("No space left on device");
    return k;
  }
  harbex::Status close() override {
    if (closed_) return harbex::makeError("file already closed");
    closed_ = true;
    return {};
  }
  harbex::Status chmod(harbex::FileMode perm) override {
    n_->perm = perm;
    return {};
  }
  harbex::Status chown(int64_t uid, int64_t gid) override {
    // Without root only the caller's own uid and gid are accepted, and both must match.
    if (!fs_->root && (uid != fs_->uid || gid != fs_->gid)) return denied();
    n_->uid = uid;
    n_->gid = gid;
    return {};
  }
  // Asks the node and not the path, so it still answers after the name was removed, then with a
  // link count of 0.
  harbex::Result<harbex::FileInfo> stat() override { return fs_->infoOf("", n_); }

 private:
  FakeFiles* fs_;
  std::shared_ptr<FakeNode> n_;
  size_t pos_ = 0;
  bool closed_ = false;
};

inline harbex::Result<std::shared_ptr<harbex::File>> FakeFiles::openFile(const std::string& raw,
                                                                         int flags,
                                                                         harbex::FileMode perm) {
  std::string p = kRules.clean(raw);
  auto it = nodes.find(p);
  if (it != nodes.end() && it->second->link) {
    // Refuses a link in the last place of the path before looking where it leads.
    if (flags & harbex::kOpenNoFollow) return harbex::makeError("Too many levels of symbolic links");
    auto r = resolve(p);
    if (!r) return r.error();
    it = nodes.find(*r);
  }
  // The low two bits hold the access mode; the other flags lie above them.
  bool writing = (flags & 3) != harbex::kOpenRead;
  std::shared_ptr<FakeNode> n;
  if (it != nodes.end()) {
    // Checked before permissions and truncation, so a failed exclusive create leaves the existing
    // file as it was.
    if ((flags & harbex::kOpenCreate) && (flags & harbex::kOpenExclusive)) {
      return harbex::makeError("File exists", harbex::ErrKind::Exist);
    }
    n = it->second;
    if (n->dir && writing) return harbex::makeError("Is a directory");
    // Only the owner's bits are looked at, whoever owns the node: 0200 for opening to write, 0400
    // for reading. A file of mode 0444 opens for reading but not for writing.
    if (!root && (n->perm & (writing ? 0200 : 0400)) == 0) return denied();
    if (writing && (flags & harbex::kOpenTruncate)) n->data.clear();
  } else {
    if (!(flags & harbex::kOpenCreate)) return notExist();
    // Only a new name needs a directory that can be changed; an existing file in a read-only one
    // can still be opened for writing.
    if (auto st = canChange(p); !st) return st.error();
    n = std::make_shared<FakeNode>();
    // For example 0666 becomes 0644, while 0600 stays as it is.
    n->perm = perm & 0755;  // a umask of 022
    n->uid = uid;
    n->gid = gid;
    nodes[p] = n;
  }
  return std::shared_ptr<harbex::File>(std::make_shared<FakeFile>(this, n));
}

}  // namespace velmo::testing
