/*
 * Keeps the lines entered at a prompt in a file that several prompts may share. Loading and
 * appending both start with openLocked, whose handle carries the lock, where the disk layer has
 * one, and is closed only after the work is done. Under it trimLocked reads the file by its path
 * through RecordTail and, when records were left out, writes a shorter copy in its place. The
 * counts in seen_ and seenBytes_ carry over from call to call, so that an append rereads the file
 * only once they pass a limit.
 */
#include "Qorsh/histfile.h"

#include <deque>
#include <iterator>
#include <utility>

#include "Harbex/paths.h"
#include "Harbex/recovery.h"
#include "Harbex/safewrite.h"
#include "Harbex/strings.h"
#include "Harbex/unicode.h"
#include "Qorsh/shell.h"
#include "Qorsh/userdirs.h"

namespace qorsh {

namespace {

using harbex::ErrKind;
using harbex::File;

constexpr harbex::FileMode kFileMode = 0600;

// Whether the open file is still the one the path names.
bool stillNamed(harbex::Files& files, const std::string& path, File& f) {
  auto open = f.stat();
  // Inode 0 means there is nothing to compare by; the handle is then taken as current, else
  // openLocked would reopen it for nothing.
  if (!open || open->inode == 0) return true;
  auto named = files.stat(path);
  if (!named) return false;
  return named->inode == 0 || harbex::sameFile(*open, *named);
}

// The newest records of a history file as it is read, within limits on
// their count and bytes; a record over the longest line is skipped.
class RecordTail {
 public:
  RecordTail(size_t count, size_t bytes, size_t maxLine)
      : count_(count), bytes_(bytes), maxLine_(maxLine) {}

  void add(std::string_view data) {
    while (!data.empty()) {
      size_t lf = data.find('\n');
      std::string_view piece = data.substr(0, lf);
      if (!overlong_) {
        if (current_.size() + piece.size() > maxLine_ + 1) {  // a CR may end it
          overlong_ = true;
          std::string().swap(current_);
        } else {
          current_.append(piece);
        }
      }
      // The block ended inside a record: what came so far waits in current_ for the next add, or
      // for finish.
      if (lf == std::string_view::npos) return;
      end();
      data.remove_prefix(lf + 1);
    }
  }
  // The last record, which may have no line feed.
  void finish() { end(); }

  std::vector<std::string> take() {
    return {std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end())};
  }
  // Records were left out: over the limits, or too long.
  bool cut() const { return cut_; }

 private:
  void end() {
    // CR LF ends a record written elsewhere; a CR is never part of one.
    while (!current_.empty() && current_.back() == '\r') current_.pop_back();
    // With maxLine 12, add lets thirteen bytes through in case the last is a CR; if none was
    // stripped they are still thirteen here, and the record is dropped.
    if (overlong_ || current_.size() > maxLine_) {
      cut_ = true;
    } else if (!current_.empty()) {
      held_ += current_.size() + 1;
      lines_.push_back(std::move(current_));
      // held_ counts a line feed for each record. With limits of 8 records and 64 bytes, a ninth
      // record pushes out the oldest. The loop ends at the latest with an empty queue, where held_
      // is back at 0.
      while (lines_.size() > count_ || held_ > bytes_) {
        held_ -= lines_.front().size() + 1;
        lines_.pop_front();
        cut_ = true;
      }
    }
    current_.clear();
    overlong_ = false;
  }

  size_t count_, bytes_, maxLine_;
  std::deque<std::string> lines_;
  size_t held_ = 0;
  std::string current_;
  bool overlong_ = false;
  bool cut_ = false;
};

size_t bytesOf(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const auto& l : lines) n += l.size() + 1;
  return n;
}

}  // namespace

HistoryFile::HistoryFile(std::shared_ptr<harbex::Files> files, std::string path,
                         HistoryLimits limits)
    : files_(std::move(files)), path_(std::move(path)), limits_(limits) {}

harbex::Result<std::shared_ptr<File>> HistoryFile::openLocked() {
  constexpr int kFlags = harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenAppend;
  for (int tries = 0;; ++tries) {
    // A FIFO would hold the prompt until something read it; a device
    // would never end.
    if (auto info = files_->stat(path_); info && !info->isRegular()) {
      return harbex::makeError(path_ + " is not a regular file");
    }
    auto f = files_->openFile(path_, kFlags, kFileMode);
    if (!f) return f.error();
    if (auto st = (*f)->lock(); !st) {
      // A layer without locks still gets its lines, a write each.
      if (st.error().is(ErrKind::Unsupported)) return f;
      (void)(*f)->close();
      return st.error();
    }
    // While this waited for the lock, another prompt may have renamed a trimmed copy over the
    // path, and a line written here would end up in the old file. Ten retries bound the loop.
    if (tries >= 10 || stillNamed(*files_, path_, **f)) return f;
    (void)(*f)->close();
  }
}

harbex::Result<std::vector<std::string>> HistoryFile::readLines(bool& overLimit) {
  auto f = files_->openFile(path_, harbex::kOpenRead, 0);
  if (!f) return f.error();
  RecordTail tail(limits_.trimAt, limits_.trimAtBytes, limits_.maxLine);
  std::string buf(64 * 1024, '\0');
  for (;;) {
    auto n = (*f)->read(buf.data(), buf.size());
    if (!n) {
      (void)(*f)->close();
      return n.error();
    }
    if (*n == 0) break;
    tail.add(std::string_view(buf.data(), *n));
  }
  (void)(*f)->close();
  tail.finish();
  overLimit = tail.cut();
  return tail.take();
}

harbex::Result<std::vector<std::string>> HistoryFile::trimLocked() {
  bool overLimit = false;
  auto lines = readLines(overLimit);
  if (!lines) return lines.error();
  if (overLimit) {
    // The count is cut first, then the bytes of what is left. With keep 5 and trimAt 8, a file of
    // nine lines arrives here as its newest eight, and three more are dropped.
    size_t drop = lines->size() > limits_.keep ? lines->size() - limits_.keep : 0;
    size_t bytes = bytesOf(*lines);
    for (size_t i = 0; i < drop; ++i) bytes -= (*lines)[i].size() + 1;
    while (drop < lines->size() && bytes > limits_.keepBytes) bytes -= (*lines)[drop++].size() + 1;
    lines->erase(lines->begin(), lines->begin() + static_cast<long>(drop));
    auto st = harbex::writeFileSafely(*files_, path_, [&](harbex::Writer& w) -> harbex::Status {
      std::string text;
      for (const auto& line : *lines) text.append(line).push_back('\n');
      if (auto wrote = w.write(text); !wrote) return wrote.error();
      return {};
    });
    // Returning before the counts are set leaves them past the limit after a failed trim in
    // append, so the next append tries again.
    if (!st) return st.error();
  }
  seen_ = lines->size();
  seenBytes_ = bytesOf(*lines);
  return lines;
}

harbex::Result<std::vector<std::string>> HistoryFile::load() {
  auto f = openLocked();
  if (!f) return f.error();
  // A device or a pipe named as the file would never end or never answer.
  if (auto info = (*f)->stat(); info && !info->isRegular()) {
    (void)(*f)->close();
    return harbex::makeError(path_ + " is not a regular file");
  }
  auto lines = trimLocked();
  (void)(*f)->close();
  return lines;
}

harbex::Status HistoryFile::append(std::string_view line) {
  if (!keepsInHistory(line)) return {};
  auto f = openLocked();
  if (!f) return f.error();
  std::string record(line);
  record.push_back('\n');
  harbex::Status st;
  if (auto wrote = (*f)->write(record); !wrote) st = wrote.error();
  if (st) {
    // Only what was written counts towards the next trim.
    ++seen_;
    seenBytes_ += record.size();
    // The counts leave out what other prompts added since this object last read the file, so a
    // shared file can grow past the limits before one of its writers trims it.
    if (seen_ > limits_.trimAt || seenBytes_ > limits_.trimAtBytes) {
      if (auto trimmed = trimLocked(); !trimmed) st = trimmed.error();
    }
  }
  // The first failure is the one reported: an error from close shows only when the write and the
  // trim went well.
  if (auto closed = (*f)->close(); st && !closed) st = closed;
  return st;
}

bool keepsInHistory(std::string_view line) {
  if (line.empty() || line[0] == ' ' || line[0] == '\t') return false;
  if (line.size() > kMaxHistoryLine) return false;
  // The length is given because the NUL would otherwise cut the set short. A CR is refused too, as
  // RecordTail strips it from the end of a record.
  return line.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

bool historyOff(const Shell& sh) {
  auto named = sh.getVar("QORSH_HISTORY");
  return named && (named->empty() || harbex::upper(*named) == "OFF");
}

std::unique_ptr<HistoryFile> openHistoryFile(Shell& sh) {
  if (!sh.host.files || historyOff(sh)) return nullptr;
  std::string path;
  if (auto named = sh.getVar("QORSH_HISTORY")) {
    auto host = sh.hostPath(*named);
    if (!host) return nullptr;
    path = *host;
  } else {
    std::string dir = qorshStateDir(sh);
    if (dir.empty()) return nullptr;
    // Only the default directory is made here; for a path named by the variable no folder is
    // created.
    if (!harbex::makePrivateDir(*sh.host.files, dir)) return nullptr;
    path = harbex::joinPath(dir, "history");
  }
  return std::make_unique<HistoryFile>(sh.host.files, std::move(path));
}

}  // namespace qorsh
