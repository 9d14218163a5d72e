// Byte streams. A read of zero bytes (with a non-empty buffer) is the end of
// input; errors are values. A stream backed by an operating-system file says
// so through osHandle(), so that a child process can be given the file itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Harbex/result.h"

namespace harbex {

class Reader {
 public:
  virtual ~Reader() = default;
  virtual Result<size_t> read(char* buf, size_t len) = 0;
  // Reads up to len bytes, ending after the first delim: nothing past it is
  // taken from the stream, so that it stays for whoever reads next (a line
  // read from an input shared with other commands). This one reads a single
  // byte; a stream that can give back what it read over-reads instead.
  virtual Result<size_t> readThrough(char* buf, size_t len, char delim);
  // The operating-system descriptor behind this stream, or -1.
  virtual int osHandle() const { return -1; }
};

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of data unless an error stops it; returns the count written.
  virtual Result<size_t> write(std::string_view data) = 0;
  virtual int osHandle() const { return -1; }
  // Whether the bytes go to a terminal (file names are then shown with
  // their control characters replaced).
  virtual bool isTerminal() const { return false; }
};

// A reader that is always at its end.
class EmptyReader : public Reader {
 public:
  Result<size_t> read(char*, size_t) override { return size_t{0}; }
};

// A writer that discards everything.
class DiscardWriter : public Writer {
 public:
  Result<size_t> write(std::string_view data) override { return data.size(); }
};

// A reader over a fixed text.
class StringReader : public Reader {
 public:
  explicit StringReader(std::string text) : text_(std::move(text)) {}
  Result<size_t> read(char* buf, size_t len) override;

 private:
  std::string text_;
  size_t pos_ = 0;
};

// A writer that collects what is written (tests, captured output).
class StringWriter : public Writer {
 public:
  Result<size_t> write(std::string_view data) override {
    text_.append(data);
    return data.size();
  }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// Reads the whole stream.
Result<std::string> readAll(Reader& r);

}  // namespace harbex
