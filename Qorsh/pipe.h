// An in-memory pipe between two threads. It holds no buffer: a write waits
// until the reader has taken every byte. Closing either end releases the
// other: a writer whose reader is gone gets an error, a reader whose writer
// is gone gets the end of input.
#pragma once

#include <memory>
#include <utility>

#include "Harbex/io.h"

namespace qorsh {

struct PipeState;

class PipeReader : public harbex::Reader {
 public:
  explicit PipeReader(std::shared_ptr<PipeState> st) : st_(std::move(st)) {}
  ~PipeReader() override;
  harbex::Result<size_t> read(char* buf, size_t len) override;
  void close();

 private:
  std::shared_ptr<PipeState> st_;
};

class PipeWriter : public harbex::Writer {
 public:
  explicit PipeWriter(std::shared_ptr<PipeState> st) : st_(std::move(st)) {}
  ~PipeWriter() override;
  harbex::Result<size_t> write(std::string_view data) override;
  void close();

 private:
  std::shared_ptr<PipeState> st_;
};

struct Pipe {
  std::shared_ptr<PipeReader> r;
  std::shared_ptr<PipeWriter> w;
};

Pipe makePipe();

}  // namespace qorsh
