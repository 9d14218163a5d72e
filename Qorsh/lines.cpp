#include "Qorsh/lines.h"

#include <algorithm>
#include <cstring>

#include "Qorsh/shell.h"

namespace qorsh {

namespace {

// Reads from files and pipes go in blocks of this size.
constexpr size_t kBlock = 256 * 1024;

}  // namespace

size_t dropCarriageReturns(char* text, size_t size) {
  auto* cr = static_cast<char*>(std::memchr(text, '\r', size));
  if (!cr) return size;
  size_t w = static_cast<size_t>(cr - text), r = w;
  while (r < size) {
    // text[r] is a CR: kept unless a LF follows.
    if (r + 1 == size || text[r + 1] != '\n') text[w++] = '\r';
    ++r;
    auto* next = static_cast<char*>(std::memchr(text + r, '\r', size - r));
    size_t stop = next ? static_cast<size_t>(next - text) : size;
    std::memmove(text + w, text + r, stop - r);
    w += stop - r;
    r = stop;
  }
  return w;
}

LineScanner::LineScanner(harbex::Reader& in, size_t maxLine)
    : in_(in), maxLine_(std::max<size_t>(maxLine, 1)), cap_(std::min(kBlock, maxLine_)) {
  // One byte more than the room for text: the line feed given to a last
  // line or a piece of a long one.
  buf_ = std::make_unique<char[]>(cap_ + 1);
}

harbex::Result<std::string_view> LineScanner::next() {
  for (;;) {
    char* base = buf_.get();
    // Only bytes not searched before can hold a line feed.
    size_t from = std::max(start_, searched_);
    searched_ = end_;
    if (end_ > from) {
      if (const void* lf = memrchr(base + from, '\n', end_ - from)) {
        size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - base) + 1;
        size_t n = dropCarriageReturns(base + start_, stop - start_);
        std::string_view run(base + start_, n);
        start_ = stop;
        return run;
      }
    }
    bool full = start_ == 0 && end_ == cap_;
    if (eof_ || (full && cap_ == maxLine_)) {
      // The last line without its line feed, or a piece of a line too long
      // to hold whole.
      if (start_ == end_) return std::string_view();
      size_t n = dropCarriageReturns(base + start_, end_ - start_);
      base[start_ + n] = '\n';
      std::string_view run(base + start_, n + 1);
      start_ = end_ = searched_ = 0;
      return run;
    }
    auto more = fill();
    if (!more) return more.error();
  }
}

harbex::Result<bool> LineScanner::fill() {
  char* base = buf_.get();
  if (start_ > 0) {
    std::memmove(base, base + start_, end_ - start_);
    end_ -= start_;
    searched_ -= std::min(searched_, start_);
    start_ = 0;
  }
  if (end_ == cap_) {
    // One line fills the buffer: make room for more of it.
    size_t cap = std::min(cap_ * 2, maxLine_);
    auto grown = std::make_unique<char[]>(cap + 1);
    std::memcpy(grown.get(), base, end_);
    buf_ = std::move(grown);
    cap_ = cap;
    base = buf_.get();
  }
  auto n = in_.read(base + end_, cap_ - end_);
  if (!n) return n.error();
  if (*n == 0) {
    eof_ = true;
    return false;
  }
  end_ += *n;
  return true;
}

LineOutput::LineOutput(Shell& sh, size_t flushAt) : sh_(sh), flushAt_(flushAt) {
  buf_.reserve(flushAt + 4096);
}

bool LineOutput::flush() {
  if (!failed_ && !buf_.empty() && !sh_.write(1, buf_)) failed_ = true;
  buf_.clear();
  return !failed_;
}

}  // namespace qorsh
