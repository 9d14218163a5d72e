// The text being edited: its lines, and a revision count that every change
// raises, so the main loop can tell whether an event changed the text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Velmo/linelist.h"

namespace velmo {

class Buffer {
 public:
  // One empty line.
  explicit Buffer(uint64_t id = 0);
  Buffer(LineList lines, uint64_t id);

  size_t size() const { return lines_.size(); }
  LineView operator[](size_t i) const { return lines_[i]; }
  const LineList& lines() const { return lines_; }
  // The lines joined with "\n".
  std::string string() const { return lines_.joined(); }
  uint64_t rev() const { return rev_; }
  // Which buffer this is: New and Open put a buffer with a new id in place.
  uint64_t id() const { return id_; }

  void replaceLine(size_t i, Line line);
  // Lines [from, from + count) give way to ins.
  void splice(size_t from, size_t count, const LineList& ins);
  void splice(size_t from, size_t count, std::vector<Line> ins);
  // Lines [from, to) go; if none remain, one empty line is left.
  void deleteLines(size_t from, size_t to);
  // The whole list at once (Undo, Redo).
  void setLines(LineList lines);

 private:
  void keepOneLine();

  LineList lines_;
  uint64_t rev_ = 0;
  uint64_t id_;
};

}  // namespace velmo
