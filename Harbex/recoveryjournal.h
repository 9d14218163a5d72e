// The journal kept beside a recovery copy: the changes made since the copy
// (or since the file on disk, when that is the base), so that a second of
// typing in a large text costs a few bytes instead of a new copy.
//
// A journal is a run of records, each a 4-byte length, a 4-byte CRC-32 of
// the payload (both little-endian) and the payload. Records are only ever
// appended; a torn or damaged record ends the journal, and what came
// before it holds. The first record names the base, every later one is an
// edit of the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/result.h"

namespace harbex {

// Lines [from, from + removed) of the text replaced by whole lines (each
// with its line end), as the copy holds them.
struct RecoveryEdit {
  std::uint64_t from = 0;
  std::uint64_t removed = 0;
  std::string lines;
  bool operator==(const RecoveryEdit&) const = default;
};

// What the edits apply to: this session's copy, or the file itself; known
// by its size and a hash of its bytes (and, for the file, its time).
struct RecoveryBase {
  enum Kind : char { Copy = 'C', File = 'F' } kind = Copy;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  std::int64_t time = 0;  // the file's modification time in nanoseconds
  bool operator==(const RecoveryBase&) const = default;
};

std::uint32_t crc32(std::string_view data, std::uint32_t crc = 0);

// A 64-bit FNV-1a hash, taken piece by piece.
class ContentHash {
 public:
  void add(std::string_view data);
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

std::string journalRecord(std::string_view payload);
std::string baseRecord(const RecoveryBase& base);
std::string editRecord(const RecoveryEdit& edit);

struct Journal {
  RecoveryBase base;
  std::vector<RecoveryEdit> edits;
};

// The journal in bytes up to its first torn or damaged record; an error
// when not even the base is whole.
Result<Journal> readJournal(std::string_view bytes);

// The text after the edits: lines end after each '\n' (a last one without
// it counts too). An error when an edit reaches past the text.
Result<std::string> replayEdits(std::string_view text, const std::vector<RecoveryEdit>& edits);

}  // namespace harbex
