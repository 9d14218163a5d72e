// Keeps recovery copies of unwritten changes through the shared keeper
// (Harbex/recovery.h): on a thread of its own, at most once a second, from
// snapshots of the text, which are never changed. What changed since the
// last copy is found by comparing the snapshots (they share what did not
// change), so the store can add it to the copy's journal.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Brask/files.h"
#include "Brask/linetree.h"
#include "Harbex/recovery.h"

namespace brask {

// The edit that turns the text `from` into `to`, as a copy's lines; none
// when they are the same.
std::vector<harbex::RecoveryEdit> recoveryEdits(const LineTree& from, const LineTree& to, bool dos);

class RecoveryKeeper {
 public:
  explicit RecoveryKeeper(RecoveryStore& store)
      : store_(store), keeper_([this](const std::string& name, const harbex::Produce&) { return keep(name); }) {}

  // Hands over a text to keep for `name`. It is written at once when the
  // last copy is at least a second old, otherwise a second after that one.
  // disk: the text the file held when it was last read or written, if the
  // buffer has one.
  void offer(const std::string& name, LineTree lines, bool dos, const std::optional<LineTree>& disk = std::nullopt,
             bool diskDos = false);
  // Writes what is pending now and waits until it is written.
  void flush() { keeper_.flush(); }
  // Forgets what is pending and removes this session's copy of `name`.
  harbex::Status remove(const std::string& name);
  // The error of the last write that failed, once.
  std::optional<harbex::Error> takeError() { return keeper_.takeError(); }

 private:
  struct Snapshot {
    LineTree lines;
    bool dos = false;
    std::optional<LineTree> disk;
    bool diskDos = false;
  };
  harbex::Status keep(const std::string& name);

  RecoveryStore& store_;
  std::mutex mu_;
  std::optional<Snapshot> latest_;   // the text last offered
  std::optional<Snapshot> written_;  // the text the store last kept
  harbex::RecoveryKeeper keeper_;    // last: its thread ends before the rest goes
};

}  // namespace brask
