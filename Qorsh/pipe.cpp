/*
 * Passes bytes from the writer's own memory to the reader through one PipeState that both ends
 * share. write publishes a view of its data and sleeps; read copies from the front of that view
 * and wakes the writer once nothing is left. Readers and writers sleep on the same condition
 * variable, so wake-ups use notify_all.
 */
#include "Qorsh/pipe.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string_view>

namespace qorsh {

struct PipeState {
  std::mutex mu;
  std::condition_variable cv;
  std::mutex writeMu;      // one writer at a time hands over its bytes
  std::string_view offer;  // bytes a writer waits to hand over
  bool readClosed = false;
  bool writeClosed = false;
};

namespace {

harbex::Error brokenPipe() {
  return harbex::makeError("The pipe is being closed.", harbex::ErrKind::BrokenPipe);
}

}  // namespace

Pipe makePipe() {
  auto st = std::make_shared<PipeState>();
  return Pipe{std::make_shared<PipeReader>(st), std::make_shared<PipeWriter>(st)};
}

PipeReader::~PipeReader() { close(); }

void PipeReader::close() {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->readClosed = true;
  st_->cv.notify_all();
}

harbex::Result<size_t> PipeReader::read(char* buf, size_t len) {
  if (len == 0) return size_t{0};
  std::unique_lock<std::mutex> lock(st_->mu);
  st_->cv.wait(lock, [&] { return !st_->offer.empty() || st_->writeClosed || st_->readClosed; });
  if (st_->offer.empty()) return size_t{0};
  size_t n = std::min(len, st_->offer.size());
  std::memcpy(buf, st_->offer.data(), n);
  st_->offer.remove_prefix(n);
  if (st_->offer.empty()) st_->cv.notify_all();
  return n;
}

PipeWriter::~PipeWriter() { close(); }

void PipeWriter::close() {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->writeClosed = true;
  st_->cv.notify_all();
}

harbex::Result<size_t> PipeWriter::write(std::string_view data) {
  // Held for the whole hand-over, because the wait below releases mu and a second writer could
  // otherwise replace the offer.
  std::lock_guard<std::mutex> turn(st_->writeMu);
  std::unique_lock<std::mutex> lock(st_->mu);
  if (st_->readClosed) return brokenPipe();
  if (st_->writeClosed) return harbex::makeError("write on a closed pipe");
  if (data.empty()) return size_t{0};
  st_->offer = data;
  st_->cv.notify_all();
  st_->cv.wait(lock, [&] { return st_->offer.empty() || st_->readClosed; });
  // read shortens the offer as it copies: 6 bytes with 2 left means 4 were taken, which counts as
  // a broken pipe.
  size_t taken = data.size() - st_->offer.size();
  // The view points into the caller's memory, so it must not outlive this call.
  st_->offer = {};
  if (taken < data.size()) return brokenPipe();
  return taken;
}

}  // namespace qorsh
