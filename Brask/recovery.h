// Keeps recovery copies of unwritten changes through the shared keeper
// (Harbex/recovery.h): on a thread of its own, at most once a second, from
// snapshots of the text, which are never changed.
#pragma once

#include <optional>
#include <string>

#include "Brask/files.h"
#include "Brask/linetree.h"
#include "Harbex/recovery.h"

namespace brask {

class RecoveryKeeper {
 public:
  explicit RecoveryKeeper(RecoveryStore& store)
      : store_(store), keeper_([&store](const std::string& name, const harbex::Produce& write) {
          return store.saveRecovery(name, write);
        }) {}

  // Hands over a text to keep for `name`. It is written at once when the
  // last copy is at least a second old, otherwise a second after that one.
  void offer(const std::string& name, LineTree lines, bool dos);
  // Writes what is pending now and waits until it is written.
  void flush() { keeper_.flush(); }
  // Forgets what is pending and removes this session's copy of `name`.
  harbex::Status remove(const std::string& name);
  // The error of the last write that failed, once.
  std::optional<harbex::Error> takeError() { return keeper_.takeError(); }

 private:
  RecoveryStore& store_;
  harbex::RecoveryKeeper keeper_;
};

}  // namespace brask
