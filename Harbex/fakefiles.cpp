/*
 * Answers file operations from a tree of shared nodes held in memory. A path is split into names
 * and walked from the root, which yields a node, the directory holding it and its name there; the
 * operation then checks its rules and reads or changes the tree. The tree, the fault settings and
 * the open count sit in one state object, shared by the file system, its handles and the callbacks
 * in directory entries, so handles outlive the object that made them. The state's own methods
 * expect its mutex to be held already. Calls that build the tree skip permission bits and faults.
 */
#include "Harbex/fakefiles.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "Harbex/paths.h"
#include "Harbex/strings.h"

namespace harbex {

namespace {

struct Node;
using NodePtr = std::shared_ptr<Node>;

// One type serves every kind of entry. A node does not know its own name: names are the keys in
// the parent's children, which lets one file node sit under several names.
struct Node {
  enum class Kind { File, Dir, Link, Special };
  Kind kind = Kind::File;
  FileMode perm = 0644;
  FileMode special = 0;  // type bits of a special file
  std::string data;      // a file's bytes, a link's target
  // Owning pointers, sorted by name, so listings come out in a fixed order.
  std::map<std::string, NodePtr> children;
  // Weak because the parent already owns the child; a strong pointer back would form a cycle that
  // is never freed.
  std::weak_ptr<Node> parent;  // directories only
  Time modTime;
  std::uint64_t device = 1;
  std::uint64_t inode = 0;
  std::uint64_t links = 1;
  bool unreadable = false;
  std::int64_t reserved = 0;  // room set aside past the end of the data
};

Error errorOf(ErrKind kind, const char* text) { return makeError(text, kind); }
Error notExist() { return errorOf(ErrKind::NotExist, "No such file or directory"); }
// The kind is NotExist although the text differs, so a caller testing the kind sees a path that
// runs through a file as a missing path.
Error notDir() { return errorOf(ErrKind::NotExist, "Not a directory"); }
Error isDirError() { return errorOf(ErrKind::Other, "Is a directory"); }
Error denied() { return errorOf(ErrKind::Permission, "Permission denied"); }
Error existsError() { return errorOf(ErrKind::Exist, "File exists"); }
Error noSpace() { return errorOf(ErrKind::NoSpace, "No space left on device"); }

Time now() { return std::chrono::system_clock::now(); }

// Splits a path into names, dropping empty ones and ".": "/a//./b/" gives "a", "b", while "/" and
// "" give nothing. ".." is kept, because what it means depends on the links met before it and so
// is left to the walk.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  for (auto piece : splitOn(path, '/')) {
    if (!piece.empty() && piece != ".") out.emplace_back(piece);
  }
  return out;
}

}  // namespace

// The mutex is not recursive, so no method here may be reached through a public call while mu is
// already held by the same thread.
struct FakeFiles::State {
  mutable std::mutex mu;
  NodePtr root;
  std::uint64_t nextInode = 2;
  int openFiles = 0;
  // Counts down on each write that reaches it; the write that brings it to 0 fails, and later ones
  // pass again.
  int writeFailsIn = 0;  // 0: none
  ErrKind writeFailKind = ErrKind::NoSpace;
  // Without a value the disk has no limit.
  std::optional<std::int64_t> space;
  bool closeFails = false;
  Fault fault;

  // Runs the hook with mu held, so the hook must not call back into the same file system or its
  // handles.
  std::optional<Error> faultFor(Op op, const std::string& path) const {
    if (!fault) return std::nullopt;
    return fault(op, path);
  }

  // Gives the node the next inode number but does not place it in the tree; the caller does that
  // with attach.
  NodePtr newNode(Node::Kind kind, FileMode perm, std::uint64_t device) {
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->perm = perm & kModePerm;
    n->modTime = now();
    n->inode = nextInode++;
    n->device = device;
    return n;
  }

  // Where a path leads: the node (null when the last name is missing), the
  // directory holding it and its name there.
  struct Found {
    // When this is null, dir and name are set, which is what creating an entry needs. When dir is
    // null, the path led to a place with no recorded holder, such as the root.
    NodePtr node;
    NodePtr dir;
    std::string name;
  };

  // Walks pending names (last name at the back is walked first) from the
  // directories in stack, following links on the way and, with follow, at
  // the end.
  Result<Found> walk(std::vector<NodePtr> stack, std::vector<std::string> pending,
                     bool follow) const {
    // Counts links over the whole walk, not per name, so a cycle of links ends in an error at the
    // 41st.
    int hops = 0;
    // This is the answer when there are no names to walk: the starting directory itself. The empty
    // name is later shown as "/".
    Found found{stack.back(), nullptr, ""};
    if (stack.size() > 1) found.dir = stack[stack.size() - 2];
    while (!pending.empty()) {
      std::string name = std::move(pending.back());
      pending.pop_back();
      const bool last = pending.empty();
      if (name == "..") {
        // Steps back along the directories really entered, so ".." after a link leads to the
        // parent of the link's target. At the root it stays where it is.
        if (stack.size() > 1) stack.pop_back();
        found = {stack.back(), stack.size() > 1 ? stack[stack.size() - 2] : nullptr, ".."};
        continue;
      }
      NodePtr dir = stack.back();
      // The last thing entered may be a file, as with "/file/x"; this is where such a path is
      // refused.
      if (dir->kind != Node::Kind::Dir) return notDir();
      auto it = dir->children.find(name);
      if (it == dir->children.end()) {
        // A missing last name is not an error here, so that callers can create it. After a
        // dangling link was followed, dir and name describe the link's target, not the link.
        if (last) return Found{nullptr, dir, name};
        return notExist();
      }
      NodePtr node = it->second;
      // A link in the middle of a path is followed whatever follow says; follow decides just for
      // the last name.
      if (node->kind == Node::Kind::Link && (!last || follow)) {
        if (++hops > 40) return errorOf(ErrKind::Other, "Too many levels of symbolic links");
        auto target = components(node->data);
        // An absolute target starts again at the root. A relative one goes on from the directory
        // holding the link, since the link itself was never put on the stack.
        if (!node->data.empty() && node->data[0] == '/') stack.resize(1);
        // Pushed in reverse so that the target's first name is walked next. With "c" still pending
        // and a target of "../b", pending becomes c, b, .. and is walked as "..", "b", "c".
        for (auto t = target.rbegin(); t != target.rend(); ++t) pending.push_back(*t);
        // A target such as "/" adds no names, so the walk ends here and found must be set to where
        // it stands.
        if (pending.empty()) found = {stack.back(), nullptr, ""};
        continue;
      }
      if (last) return Found{node, dir, name};
      stack.push_back(node);
    }
    // Reached when the path ended in "..", or when there was no name left to look up.
    return found;
  }

  Result<Found> resolve(const std::string& path, bool follow) const {
    auto comps = components(path);
    // The walk takes names from the back, so the first name has to be there.
    std::reverse(comps.begin(), comps.end());
    return walk({root}, std::move(comps), follow);
  }

  // The directories from the root down to dir, for walking from it.
  static std::vector<NodePtr> chainOf(NodePtr dir) {
    std::vector<NodePtr> chain;
    // Climbs by the parent pointers, which attach renews on a move, so a directory that was
    // renamed gets the chain of its present place.
    for (NodePtr n = dir; n; n = n->parent.lock()) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    return chain;
  }

  FileInfo infoOf(const Node& n, const std::string& name) const {
    FileInfo fi;
    // The name comes from the caller because the node has none; an empty one stands for the root.
    fi.name = name.empty() ? "/" : name;
    fi.modTime = n.modTime;
    fi.device = n.device;
    fi.inode = n.inode;
    fi.links = n.links;
    fi.mode = n.perm;
    switch (n.kind) {
      case Node::Kind::File: fi.size = static_cast<std::int64_t>(n.data.size()); break;
      case Node::Kind::Dir: fi.mode |= kModeDir; fi.isDir = true; break;
      case Node::Kind::Link:
        fi.mode |= kModeSymlink;
        // A link's size is the length of its target text.
        fi.size = static_cast<std::int64_t>(n.data.size());
        break;
      case Node::Kind::Special: fi.mode |= n.special; break;
    }
    return fi;
  }

  Result<FileInfo> stat(const std::string& path, bool follow) const {
    auto f = resolve(path, follow);
    if (!f) return f.error();
    if (!f->node) return notExist();
    return infoOf(*f->node, f->name);
  }

  // A new entry in a directory, or why there cannot be one.
  Status canAdd(const Found& f) const {
    // Tested first because dir may be null when the node exists; for a missing node the walk has
    // filled dir.
    if (f.node) return existsError();
    if (!(f.dir->perm & 0200)) return denied();
    return {};
  }

  void attach(const NodePtr& dir, const std::string& name, const NodePtr& node) {
    // Takes the place of an entry already under this name. Link counts are left alone, so a caller
    // that adds or displaces a name adjusts them itself.
    dir->children[name] = node;
    // Keeps the climb to the root right after a directory is moved; chainOf and the loop check in
    // rename depend on it.
    if (node->kind == Node::Kind::Dir) node->parent = dir;
    dir->modTime = now();
  }

  // Makes the directories of path that are missing (for building the tree).
  NodePtr makeDirs(const std::string& path) {
    NodePtr cur = root;
    // Names are taken as they stand: links are not followed and ".." has no special meaning, so
    // paths used for building should name real directories.
    for (const auto& c : components(path)) {
      auto it = cur->children.find(c);
      if (it == cur->children.end()) {
        // A new directory takes its parent's device, so whatever is added under a directory set by
        // setDevice stays on that device.
        auto n = newNode(Node::Kind::Dir, 0755, cur->device);
        attach(cur, c, n);
        cur = n;
      } else {
        cur = it->second;
      }
    }
    return cur;
  }

  // The directory and name for a new entry of the tree being built.
  std::pair<NodePtr, std::string> placeFor(const std::string& path) {
    auto comps = components(path);
    std::string name = comps.empty() ? "" : comps.back();
    std::string dir;
    // For "/a/b/c" this builds "/a/b", and the name returned is "c".
    for (size_t i = 0; i + 1 < comps.size(); ++i) dir += "/" + comps[i];
    return {makeDirs(dir), name};
  }

  static void setDeviceBelow(Node& n, std::uint64_t device) {
    n.device = device;
    // Goes down through children and not through links, so the target of a link inside the subtree
    // keeps its own device.
    for (auto& [name, child] : n.children) setDeviceBelow(*child, device);
  }

  Result<std::vector<DirEntry>> entriesOf(const NodePtr& dir, const std::string& path,
                                          const std::shared_ptr<State>& self) const {
    if (dir->kind != Node::Kind::Dir) return notDir();
    if (dir->unreadable) return denied();
    std::vector<DirEntry> out;
    for (const auto& [name, node] : dir->children) {
      DirEntry e;
      e.name = name;
      // What remains without the permission bits is the type, so a regular file gives 0.
      e.type = infoOf(*node, name).mode & ~kModePerm;
      e.isDir = node->kind == Node::Kind::Dir;
      // Weak, so that a listing kept by a caller does not keep a removed file alive.
      std::weak_ptr<Node> weak = node;
      // Runs after the listing call has let go of the mutex, so it locks for itself, and it holds
      // the state so that the mutex still exists. It reports the node as it is at that moment, or
      // NotExist once the node is gone.
      e.info = [self, weak, entryName = name]() -> Result<FileInfo> {
        std::lock_guard<std::mutex> lock(self->mu);
        auto n = weak.lock();
        if (!n) return notExist();
        return self->infoOf(*n, entryName);
      };
      out.push_back(std::move(e));
    }
    return out;
  }

  Status removeEntry(const NodePtr& dir, const std::string& name) {
    auto it = dir->children.find(name);
    if (it == dir->children.end()) return notExist();
    // Removal is governed by the directory's write bit, not by the entry's own permissions.
    if (!(dir->perm & 0200)) return denied();
    // Holds the node past the erase below, which may drop its last other owner. A file still open
    // lives on through its handle, without a name.
    NodePtr n = it->second;
    if (n->kind == Node::Kind::Dir && !n->children.empty()) {
      return errorOf(ErrKind::NotEmpty, "Directory not empty");
    }
    dir->children.erase(it);
    if (n->links > 0) --n->links;
    dir->modTime = now();
    return {};
  }
};

namespace {

using State = FakeFiles::State;
using Op = FakeFiles::Op;

// An open file with its own position on a node that other handles may share, so data written
// through one is seen by the others. openFile has already counted the handle when it is built;
// close or the destructor takes it off the count once.
class FakeFile : public File {
 public:
  FakeFile(std::shared_ptr<State> st, NodePtr node, std::string path, int flags)
      : st_(std::move(st)), node_(std::move(node)), path_(std::move(path)), flags_(flags) {}
  ~FakeFile() override {
    if (open_) {
      // The destructor locks, so the last reference to an open handle must not be dropped while mu
      // is held.
      std::lock_guard<std::mutex> lock(st_->mu);
      --st_->openFiles;
    }
  }

  Result<size_t> read(char* buf, size_t len) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    // The low two bits of the flags hold the access mode; the other flags lie outside them.
    if ((flags_ & 3) == kOpenWrite) return errorOf(ErrKind::Other, "Bad file descriptor");
    if (auto e = st_->faultFor(Op::Read, path_)) return *e;
    if (node_->kind == Node::Kind::Dir) return isDirError();
    // Zero bytes means the end of the file. Special files read as empty, and a position left past
    // the end by truncate also ends here.
    if (node_->kind != Node::Kind::File || pos_ >= node_->data.size()) return size_t{0};
    size_t n = std::min(len, node_->data.size() - pos_);
    std::copy_n(node_->data.data() + pos_, n, buf);
    pos_ += n;
    return n;
  }

  Result<size_t> write(std::string_view data) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    if ((flags_ & 3) == kOpenRead) return errorOf(ErrKind::Other, "Bad file descriptor");
    if (auto e = st_->faultFor(Op::Write, path_)) return *e;
    // After failWrite(3), two writes bring the count to 1 and succeed, and the third brings it to
    // 0 and fails before storing anything. Writes refused by the hook above do not use up the
    // count.
    if (st_->writeFailsIn > 0 && --st_->writeFailsIn == 0) {
      return st_->writeFailKind == ErrKind::NoSpace ? noSpace()
                                                     : errorOf(st_->writeFailKind, "Input/output error");
    }
    // Bytes for a special file are accepted and dropped, and cost no room.
    if (node_->kind != Node::Kind::File) return data.size();
    size_t n = data.size();
    bool full = false;
    if (st_->space) {
      // Bytes reserved beforehand are paid for already.
      std::int64_t room = *st_->space + node_->reserved;
      // With 10 bytes of space and 4 reserved, room is 14, so a write of 20 is cut to 14 and
      // marked full. The lower bound of 0 covers a negative space setting.
      if (static_cast<std::int64_t>(n) > room) {
        n = static_cast<size_t>(std::max<std::int64_t>(room, 0));
        full = true;
      }
      // Uses up the reservation first and charges the rest to the disk: of those 14 bytes 4 are
      // prepaid, and the other 10 bring space to 0.
      std::int64_t prepaid = std::min<std::int64_t>(node_->reserved, static_cast<std::int64_t>(n));
      node_->reserved -= prepaid;
      *st_->space -= static_cast<std::int64_t>(n) - prepaid;
    }
    // Moved to the end at every write, so that bytes added through another handle in the meantime
    // are not overwritten.
    if (flags_ & kOpenAppend) pos_ = node_->data.size();
    // A position beyond the end, possible after truncate, leaves a gap that resize fills with zero
    // bytes.
    if (node_->data.size() < pos_ + n) node_->data.resize(pos_ + n);
    std::copy_n(data.data(), n, node_->data.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ += n;
    node_->modTime = now();
    // Reported after storing, so the part that fitted stays in the file and the position has moved
    // past it.
    if (full) return noSpace();
    return n;
  }

  Status sync() override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    if (auto e = st_->faultFor(Op::Sync, path_)) return *e;
    return {};
  }

  Status chmod(FileMode perm) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    // Affects later opens; this handle keeps its access, since permissions are checked when a file
    // is opened.
    node_->perm = perm & kModePerm;
    return {};
  }

  Status reserve(std::int64_t size) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    if (auto e = st_->faultFor(Op::Write, path_)) return *e;
    // Every byte written costs room here, so the whole size is set aside.
    std::int64_t extra = size - node_->reserved;
    // Only the growth is charged: reserve(100) followed by reserve(150) takes 50 more, and a
    // smaller or repeated request takes nothing.
    if (extra <= 0) return {};
    if (st_->space) {
      if (extra > *st_->space) return noSpace();
      *st_->space -= extra;
    }
    node_->reserved += extra;
    return {};
  }

  Status truncate(std::int64_t size) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    if ((flags_ & 3) == kOpenRead) return errorOf(ErrKind::Other, "Bad file descriptor");
    if (auto e = st_->faultFor(Op::Write, path_)) return *e;
    // Growing fills with zero bytes. The position of each open handle stays where it was, and size
    // must not be negative because it is cast to an unsigned type.
    node_->data.resize(static_cast<size_t>(size));
    node_->modTime = now();
    return {};
  }

  Status chown(std::int64_t, std::int64_t) override {
    if (!open_) return makeError("file already closed");
    return {};
  }

  Result<FileInfo> stat() override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    // The name is taken from the path used to open the file, so it does not change when the file
    // is renamed.
    return st_->infoOf(*node_, baseName(path_));
  }

  Status close() override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (!open_) return makeError("file already closed");
    // Marked closed before a fault can be returned, so a close that fails still releases the
    // handle and a second one reports it as already closed.
    open_ = false;
    --st_->openFiles;
    // Handles opened for reading leave here, so neither the close hook nor failCloses touches
    // them.
    if ((flags_ & 3) == kOpenRead) return {};
    if (auto e = st_->faultFor(Op::Close, path_)) return *e;
    if (st_->closeFails) return errorOf(ErrKind::Other, "Input/output error");
    return {};
  }

 private:
  std::shared_ptr<State> st_;
  NodePtr node_;
  std::string path_;
  int flags_;
  size_t pos_ = 0;
  bool open_ = true;
};

// A directory handle: it keeps meaning the node it was opened on.
class FakeDir : public Dir {
 public:
  // Lookups start from the node; path_ serves to name the directory and its entries to the fault
  // hook and may be out of date after a rename. Directory handles are not part of openCount.
  FakeDir(std::shared_ptr<State> st, NodePtr dir, std::string path)
      : st_(std::move(st)), dir_(std::move(dir)), path_(std::move(path)) {}

  Result<FileInfo> info() override {
    std::lock_guard<std::mutex> lock(st_->mu);
    return st_->infoOf(*dir_, ".");
  }
  Result<std::vector<DirEntry>> entries(bool) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (auto e = st_->faultFor(Op::ReadDir, path_)) return *e;
    auto entries = st_->entriesOf(dir_, path_, st_);
    if (entries) {
      // Entries from a handle carry no info callback, so callers ask stat on the handle for
      // details.
      for (auto& e : *entries) e.info = nullptr;
    }
    return entries;
  }
  Result<FileInfo> stat(const std::string& name, bool follow) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    // Starts from the directory's present chain, so relative links and ".." resolve from where it
    // is now. The name is not split at slashes.
    auto f = st_->walk(State::chainOf(dir_), {name}, follow);
    if (!f) return f.error();
    if (!f->node) return notExist();
    return st_->infoOf(*f->node, name);
  }
  Result<std::shared_ptr<Dir>> openDir(const std::string& name) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    auto it = dir_->children.find(name);
    if (it == dir_->children.end()) return notExist();
    // A link is refused even if it leads to a directory, so going down handle by handle never
    // leaves the tree through a link.
    if (it->second->kind == Node::Kind::Link) {
      return errorOf(ErrKind::Other, "Too many levels of symbolic links");
    }
    if (it->second->kind != Node::Kind::Dir) return notDir();
    return std::shared_ptr<Dir>(std::make_shared<FakeDir>(st_, it->second, joinPath(path_, name)));
  }
  Status remove(const std::string& name, bool isDir) override {
    std::lock_guard<std::mutex> lock(st_->mu);
    if (auto e = st_->faultFor(Op::Remove, joinPath(path_, name))) return *e;
    auto it = dir_->children.find(name);
    if (it == dir_->children.end()) return notExist();
    bool dir = it->second->kind == Node::Kind::Dir;
    // The caller says which kind it expects, and a mismatch removes nothing. A link counts as a
    // non-directory even when it points to a directory.
    if (dir != isDir) return isDir ? notDir() : isDirError();
    return st_->removeEntry(dir_, name);
  }

 private:
  std::shared_ptr<State> st_;
  NodePtr dir_;
  std::string path_;
};

}  // namespace

FakeFiles::FakeFiles() : st_(std::make_shared<State>()) {
  // The root has no parent and no entry holding it, which is what ends the climbs through parent
  // pointers. It takes inode 2, and the next node gets 3.
  st_->root = st_->newNode(Node::Kind::Dir, 0755, 1);
}

FakeFiles::~FakeFiles() = default;

void FakeFiles::addDir(const std::string& path, FileMode perm) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // Also resets the permissions of a directory that already exists; parents made on the way keep
  // 0755.
  st_->makeDirs(path)->perm = perm & kModePerm;
}

void FakeFiles::addFile(const std::string& path, std::string content, FileMode perm,
                        std::optional<Time> modTime) {
  std::lock_guard<std::mutex> lock(st_->mu);
  auto [dir, name] = st_->placeFor(path);
  auto n = st_->newNode(Node::Kind::File, perm, dir->device);
  n->data = std::move(content);
  if (modTime) n->modTime = *modTime;
  // Puts a fresh node under the name, so a handle open on an earlier file there keeps the earlier
  // data.
  st_->attach(dir, name, n);
}

void FakeFiles::addSymlink(const std::string& path, std::string target) {
  std::lock_guard<std::mutex> lock(st_->mu);
  auto [dir, name] = st_->placeFor(path);
  auto n = st_->newNode(Node::Kind::Link, 0777, dir->device);
  // The target is stored unchecked and may name something missing, which makes a dangling link.
  n->data = std::move(target);
  st_->attach(dir, name, n);
}

void FakeFiles::addHardLink(const std::string& existing, const std::string& path) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // Not followed, so naming a link gives that link itself a second name. A missing source or a
  // directory is ignored without any error.
  auto f = st_->resolve(existing, false);
  if (!f || !f->node || f->node->kind == Node::Kind::Dir) return;
  auto [dir, name] = st_->placeFor(path);
  ++f->node->links;
  st_->attach(dir, name, f->node);
}

void FakeFiles::addSpecial(const std::string& path, FileMode type) {
  std::lock_guard<std::mutex> lock(st_->mu);
  auto [dir, name] = st_->placeFor(path);
  auto n = st_->newNode(Node::Kind::Special, 0644, dir->device);
  n->special = type & kModeType;
  st_->attach(dir, name, n);
}

std::optional<std::string> FakeFiles::content(const std::string& path) const {
  std::lock_guard<std::mutex> lock(st_->mu);
  auto f = st_->resolve(path, true);
  // No value for a path that cannot be resolved, for a missing file and for anything but a regular
  // file. Permissions are not consulted.
  if (!f || !f->node || f->node->kind != Node::Kind::File) return std::nullopt;
  return f->node->data;
}

bool FakeFiles::exists(const std::string& path) const {
  std::lock_guard<std::mutex> lock(st_->mu);
  auto f = st_->resolve(path, false);
  return f && f->node;
}

std::vector<std::string> FakeFiles::names(const std::string& dir) const {
  std::lock_guard<std::mutex> lock(st_->mu);
  std::vector<std::string> out;
  auto f = st_->resolve(dir, true);
  if (!f || !f->node) return out;
  // Listed even if the directory is marked unreadable; a missing path gives an empty list.
  for (const auto& [name, node] : f->node->children) out.push_back(name);
  return out;
}

int FakeFiles::openCount() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->openFiles;
}

void FakeFiles::failWrite(int n, ErrKind kind) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // One count for all handles together; 0 cancels a pending failure.
  st_->writeFailsIn = n;
  st_->writeFailKind = kind;
}

void FakeFiles::setSpace(std::int64_t bytes) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // Sets the room left from now on; bytes already in the tree are not counted against it.
  st_->space = bytes;
}

void FakeFiles::failCloses(bool on) {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->closeFails = on;
}

void FakeFiles::setDevice(const std::string& dir, std::uint64_t device) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // Makes the directory if it is missing. Nodes created below it later take the device from their
  // parent.
  State::setDeviceBelow(*st_->makeDirs(dir), device);
}

void FakeFiles::unreadable(const std::string& dir) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // Stops listings alone; a path through this directory still resolves.
  st_->makeDirs(dir)->unreadable = true;
}

void FakeFiles::setFault(Fault fault) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // An empty function turns the hook off.
  st_->fault = std::move(fault);
}

Status FakeFiles::chtimes(const std::string& path, Time, Time mtime) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::Chtimes, path)) return *e;
  auto f = st_->resolve(path, true);
  if (!f) return f.error();
  if (!f->node) return notExist();
  // Follows a final link, so the target's time changes and not the link's. The access time is not
  // kept.
  f->node->modTime = mtime;
  return {};
}

Result<FileInfo> FakeFiles::lstat(const std::string& path) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::Stat, path)) return *e;
  return st_->stat(path, false);
}

Result<FileInfo> FakeFiles::stat(const std::string& path) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::Stat, path)) return *e;
  return st_->stat(path, true);
}

Status FakeFiles::mkdir(const std::string& path, FileMode perm) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::Mkdir, path)) return *e;
  // A final link is not followed, so even a dangling link at path counts as taken.
  auto f = st_->resolve(path, false);
  if (!f) return f.error();
  if (!f->dir) return existsError();
  if (auto ok = st_->canAdd(*f); !ok) return ok.error();
  st_->attach(f->dir, f->name, st_->newNode(Node::Kind::Dir, perm, f->dir->device));
  return {};
}

Result<std::shared_ptr<File>> FakeFiles::openFile(const std::string& path, int flags,
                                                  FileMode perm) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::Open, path)) return *e;
  // With the exclusive flag a final link is itself the thing found, so it counts as existing.
  // Otherwise creating through a dangling link makes the file at the link's target.
  auto f = st_->resolve(path, !(flags & kOpenExclusive));
  if (!f) return f.error();
  const bool writing = (flags & 3) != kOpenRead;
  NodePtr node = f->node;
  if (node) {
    if ((flags & kOpenCreate) && (flags & kOpenExclusive)) return existsError();
    // A directory may be opened for reading; it is the read that fails then.
    if (node->kind == Node::Kind::Dir && writing) return isDirError();
    if (writing && !(node->perm & 0200)) return denied();
    if (!writing && !(node->perm & 0400)) return denied();
    // Comes after the permission checks, so a refused open leaves the content whole.
    if (writing && (flags & kOpenTruncate) && node->kind == Node::Kind::File) {
      node->data.clear();
      node->modTime = now();
    }
  } else {
    if (!(flags & kOpenCreate) || !f->dir) return notExist();
    if (auto ok = st_->canAdd(*f); !ok) return ok.error();
    // The new file's own permissions are not checked against the access asked for: creating with
    // 0444 for writing gives a writable handle, as POSIX does.
    node = st_->newNode(Node::Kind::File, perm, f->dir->device);
    st_->attach(f->dir, f->name, node);
  }
  // Raised after the last check that can fail, so a refused open leaves the count unchanged.
  ++st_->openFiles;
  return std::shared_ptr<File>(std::make_shared<FakeFile>(st_, node, path, flags));
}

Result<std::vector<DirEntry>> FakeFiles::readDir(const std::string& path) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::ReadDir, path)) return *e;
  auto f = st_->resolve(path, true);
  if (!f) return f.error();
  if (!f->node) return notExist();
  return st_->entriesOf(f->node, path, st_);
}

Result<std::shared_ptr<Dir>> FakeFiles::openDir(const std::string& path) {
  std::lock_guard<std::mutex> lock(st_->mu);
  // Links are followed to reach the directory; from then on the handle holds the node and the path
  // no longer matters.
  auto f = st_->resolve(path, true);
  if (!f) return f.error();
  if (!f->node) return notExist();
  if (f->node->kind != Node::Kind::Dir) return notDir();
  return std::shared_ptr<Dir>(std::make_shared<FakeDir>(st_, f->node, path));
}

Status FakeFiles::remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::Remove, path)) return *e;
  auto f = st_->resolve(path, false);
  if (!f) return f.error();
  if (!f->node) return notExist();
  // The root has no directory holding it and cannot be removed.
  if (!f->dir) return errorOf(ErrKind::Other, "Device or resource busy");
  return st_->removeEntry(f->dir, f->name);
}

Status FakeFiles::rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (auto e = st_->faultFor(Op::Rename, from)) return *e;
  // Neither end follows a final link, so a link is moved or replaced itself.
  auto src = st_->resolve(from, false);
  if (!src) return src.error();
  if (!src->node || !src->dir) return notExist();
  auto dst = st_->resolve(to, false);
  if (!dst) return dst.error();
  if (!dst->dir) return errorOf(ErrKind::Other, "Device or resource busy");
  NodePtr node = src->node;
  // Two names of the same node: nothing is done and both names stay, as rename(2) has it.
  if (dst->node == node) return {};
  // Compared with the directory that will receive the entry, because the target itself may not
  // exist.
  if (node->device != dst->dir->device) {
    return errorOf(ErrKind::CrossDevice, "Invalid cross-device link");
  }
  if (!(src->dir->perm & 0200) || !(dst->dir->perm & 0200)) return denied();
  const bool isDir = node->kind == Node::Kind::Dir;
  if (isDir) {
    // Climbs from the destination to the root to refuse moving a directory into itself. For "/a"
    // to "/a/b/c" it visits b and then a, which is the source; such a move would cut the subtree
    // off from the root.
    for (NodePtr d = dst->dir; d; d = d->parent.lock()) {
      if (d == node) return errorOf(ErrKind::Other, "Invalid argument");
    }
  }
  if (dst->node) {
    const bool targetDir = dst->node->kind == Node::Kind::Dir;
    if (isDir && !targetDir) return notDir();
    if (!isDir && targetDir) return isDirError();
    if (targetDir && !dst->node->children.empty()) {
      return errorOf(ErrKind::NotEmpty, "Directory not empty");
    }
    // The replaced node loses this name but may live on under another one or in an open handle.
    if (dst->node->links > 0) --dst->node->links;
  }
  // The tree is changed from here on, after the checks, so a refused rename leaves both names as
  // they were.
  src->dir->children.erase(src->name);
  src->dir->modTime = now();
  st_->attach(dst->dir, dst->name, node);
  return {};
}

Status FakeFiles::renameNoReplace(const std::string& from, const std::string& to) {
  {
    std::lock_guard<std::mutex> lock(st_->mu);
    auto dst = st_->resolve(to, false);
    // A destination that cannot be resolved passes here and gets its error from rename. Renaming a
    // name to itself is refused, since the target exists.
    if (dst && dst->node) return existsError();
  }
  return rename(from, to);
}

Result<std::string> FakeFiles::readLink(const std::string& path) {
  std::lock_guard<std::mutex> lock(st_->mu);
  auto f = st_->resolve(path, false);
  if (!f) return f.error();
  if (!f->node) return notExist();
  if (f->node->kind != Node::Kind::Link) return errorOf(ErrKind::Other, "Invalid argument");
  // The target text as it was stored, neither resolved nor tidied.
  return f->node->data;
}

Status FakeFiles::symlink(const std::string& target, const std::string& link) {
  std::lock_guard<std::mutex> lock(st_->mu);
  auto f = st_->resolve(link, false);
  if (!f) return f.error();
  // No holding directory means the path leads to a place such as the root, which already exists.
  if (!f->dir) return existsError();
  if (auto ok = st_->canAdd(*f); !ok) return ok.error();
  auto n = st_->newNode(Node::Kind::Link, 0777, f->dir->device);
  n->data = target;
  st_->attach(f->dir, f->name, n);
  return {};
}

}  // namespace harbex
