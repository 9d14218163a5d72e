// Undo and redo by snapshots of the line list. Lines are never changed in
// place, so a snapshot shares every line with the text it was taken from;
// what undo holds on its own is counted in bytes and kept under a budget.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Velmo/linelist.h"

namespace velmo {

struct Snapshot {
  LineList lines;
  int64_t cx = 0, cy = 0, top = 0, left = 0;
  uint64_t id = 0;     // state id of the text in the snapshot
  size_t bytes = 0;    // memory only this snapshot holds (undo side)
};

enum class ChangeKind : uint8_t { None, Type, Backspace, Delete };

// Runs of typing, Backspace or Delete merge into one step of at most this
// many events.
constexpr int kMaxMergedEvents = 40;
// Memory the undo steps may hold beyond the text itself; the oldest steps
// go first (the newest always stays).
constexpr size_t kUndoBudget = size_t{256} << 20;

struct UndoState {
  size_t budget = kUndoBudget;
  std::deque<Snapshot> undo;
  std::vector<Snapshot> redo;
  size_t bytes = 0;     // held by the undo steps
  uint64_t state = 0;   // id of the current text
  uint64_t clean = 0;   // id of the text as last loaded or saved
  uint64_t next = 0;    // last id handed out
  ChangeKind kind = ChangeKind::None;
  int64_t endX = 0, endY = 0;
  int run = 0;
};

}  // namespace velmo
