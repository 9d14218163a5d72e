/*
 * Compares text snapshots and hands the store both the full text and, where possible, the edit
 * since its last copy or since the file on disk. The caller's offer() leaves the newest snapshot
 * under mu_; keep() copies it on the keeper's thread and records in written_ what the store
 * accepted, which is the base of the next comparison.
 */
#include "Brask/recovery.h"

#include "Brask/fileformat.h"

namespace brask {

// One edit spans everything between the common ends: a b c d against a x y d gives from 1, removed
// 2 and the lines x y.
std::vector<harbex::RecoveryEdit> recoveryEdits(const LineTree& from, const LineTree& to, bool dos) {
  auto [prefix, suffix] = LineTree::commonEnds(from, to);
  if (prefix == from.size() && prefix == to.size()) return {};
  harbex::RecoveryEdit e;
  e.from = prefix;
  e.removed = from.size() - prefix - suffix;
  harbex::StringWriter w;
  (void)writeLines(w, to, prefix, to.size() - suffix, dos);
  e.lines = w.text();
  return {std::move(e)};
}

void RecoveryKeeper::offer(const std::string& name, LineTree lines, bool dos, const std::optional<LineTree>& disk,
                           bool diskDos) {
  {
    std::lock_guard lock(mu_);
    latest_ = Snapshot{std::move(lines), dos, disk, diskDos};
  }
  // The text goes beside: the keeper's job stands for "the latest offer".
  keeper_.offer(name, [](harbex::Writer&) { return harbex::Status{}; });
}

// On the keeper's thread.
harbex::Status RecoveryKeeper::keep(const std::string& name) {
  std::optional<Snapshot> snap, last;
  {
    // Copied under the lock and written outside it, so offer() need not wait for the store.
    std::lock_guard lock(mu_);
    snap = latest_;
    last = written_;
  }
  if (!snap) return {};
  const LineTree& lines = snap->lines;
  bool dos = snap->dos;
  harbex::RecoveryUpdate u;
  u.text = [&](harbex::Writer& w) -> harbex::Status {
    auto n = writeLines(w, lines, 0, lines.size(), dos);
    if (!n) return n.error();
    return {};
  };
  // A different line-end style affects lines the comparison sees as equal, so snapshots are
  // compared only when the style is the same.
  if (last && last->dos == dos) u.sinceLast = recoveryEdits(last->lines, lines, dos);
  if (!u.sinceLast && snap->disk && snap->diskDos == dos) {
    const LineTree& disk = *snap->disk;
    u.onDisk = [&](harbex::Writer& w) -> harbex::Status {
      auto n = writeLines(w, disk, 0, disk.size(), dos);
      if (!n) return n.error();
      return {};
    };
    u.sinceDisk = recoveryEdits(disk, lines, dos);
  }
  harbex::Status s = store_.updateRecovery(name, u);
  std::lock_guard lock(mu_);
  if (s)
    written_ = Snapshot{lines, dos, std::nullopt, false};
  else
    written_.reset();
  return s;
}

harbex::Status RecoveryKeeper::remove(const std::string& name) {
  keeper_.drop();
  {
    std::lock_guard lock(mu_);
    // With latest_ empty, a later keep() returns without writing.
    latest_.reset();
    written_.reset();
  }
  return store_.removeRecovery(name);
}

}  // namespace brask
