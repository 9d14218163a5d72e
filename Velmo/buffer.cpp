/*
 * Every change to the text keeps at least one line, if only an empty one, and raises the revision
 * count by one.
 */
#include "Velmo/buffer.h"

namespace velmo {

Buffer::Buffer(uint64_t id) : id_(id) { lines_.append(Line()); }

Buffer::Buffer(LineList lines, uint64_t id) : lines_(std::move(lines)), id_(id) { keepOneLine(); }

void Buffer::keepOneLine() {
  if (lines_.empty()) lines_.append(Line());
}

void Buffer::replaceLine(size_t i, Line line) {
  lines_.replace(i, std::move(line));
  ++rev_;
}

void Buffer::splice(size_t from, size_t count, const LineList& ins) {
  lines_.splice(from, count, ins);
  keepOneLine();
  ++rev_;
}

void Buffer::splice(size_t from, size_t count, std::vector<Line> ins) {
  lines_.splice(from, count, std::move(ins));
  keepOneLine();
  ++rev_;
}

// splice restores the last line and raises the count; an empty or reversed range does neither.
void Buffer::deleteLines(size_t from, size_t to) {
  if (to > from) splice(from, to - from, LineList());
}

void Buffer::setLines(LineList lines) {
  lines_ = std::move(lines);
  keepOneLine();
  ++rev_;
}

}  // namespace velmo
