// Line-by-line text through a bounded buffer: the text filters (FIND,
// FINDSTR, MORE) read their input in runs of whole lines and write their
// output in large pieces, so an endless producer never fills memory and a
// pipeline moves a block at a time, not a line at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Harbex/io.h"
#include "Harbex/result.h"

namespace qorsh {

class Shell;

// The longest line held whole. A longer line is handed on in pieces of this
// size, each taken as a line of its own, so that input without line feeds
// (a binary file, a stream of zeros) cannot make the buffer grow for ever.
inline constexpr size_t kMaxLine = size_t{16} << 20;

// Removes the CR of every CR LF in text, in place; returns the new length.
size_t dropCarriageReturns(char* text, size_t size);

// Reads a stream in runs of whole lines.
class LineScanner {
 public:
  explicit LineScanner(harbex::Reader& in, size_t maxLine = kMaxLine);

  // The next run of whole lines, each ended by "\n": CR LF is made LF, and
  // the last line of the input gets a "\n" when it has none. Empty at the
  // end of the input. The text stays valid until the next call.
  harbex::Result<std::string_view> next();

 private:
  // Reads more into the buffer (growing it, up to maxLine, when a line fills
  // it). False at the end of the input.
  harbex::Result<bool> fill();

  harbex::Reader& in_;
  size_t maxLine_;
  std::unique_ptr<char[]> buf_;
  size_t cap_;
  size_t start_ = 0, end_ = 0;  // bytes read and not yet handed out
  size_t searched_ = 0;         // the bytes before this hold no line feed
  bool eof_ = false;
};

// Standard output collected into large writes. After a write fails (the
// failure has been reported and the ERRORLEVEL set) nothing more is written
// and failed() tells the command to stop.
class LineOutput {
 public:
  explicit LineOutput(Shell& sh, size_t flushAt = 64 * 1024);
  ~LineOutput() { flush(); }
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  void add(std::string_view text) {
    buf_.append(text);
    if (buf_.size() >= flushAt_) flush();
  }
  // text and "\r\n".
  void line(std::string_view text) {
    buf_.append(text);
    buf_.append("\r\n");
    if (buf_.size() >= flushAt_) flush();
  }
  // Writes what is collected; false once a write has failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  Shell& sh_;
  size_t flushAt_;
  std::string buf_;
  bool failed_ = false;
};

}  // namespace qorsh
