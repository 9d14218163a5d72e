/*
 * Reads, appends to and trims the history file under a lock on the file it opened. load and append
 * both go through openLocked; trimLocked then reads the file again by name, rewrites it when it is
 * too long and sets seen_ to the number of lines left. append relies on seen_ to decide when a
 * trim is due, so it needs no read until then. openHistoryFile picks the path and returns null
 * when no history is to be kept.
 */
#include "Qorsh/histfile.h"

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
  // Without a usable inode the two cannot be told apart, so the file counts as the same one.
  if (!open || open->inode == 0) return true;
  auto named = files.stat(path);
  if (!named) return false;
  return named->inode == 0 || harbex::sameFile(*open, *named);
}

std::vector<std::string> splitRecords(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view piece : harbex::splitOn(text, '\n')) {
    // Line ends of CR LF load too: "one\r\n\ntwo" gives one and two.
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (!piece.empty()) lines.emplace_back(piece);
  }
  return lines;
}

}  // namespace

HistoryFile::HistoryFile(std::shared_ptr<harbex::Files> files, std::string path,
                         HistoryLimits limits)
    : files_(std::move(files)), path_(std::move(path)), limits_(limits) {}

harbex::Result<std::shared_ptr<File>> HistoryFile::openLocked() {
  constexpr int kFlags = harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenAppend;
  for (int tries = 0;; ++tries) {
    auto f = files_->openFile(path_, kFlags, kFileMode);
    if (!f) return f.error();
    if (auto st = (*f)->lock(); !st) {
      // A layer without locks still gets its lines, a write each.
      if (st.error().is(ErrKind::Unsupported)) return f;
      (void)(*f)->close();
      return st.error();
    }
    // The rename in trimLocked may have replaced the file while this waited for the lock, and a
    // line written to the old one would be lost. After 10 retries the handle is taken as it is, so
    // the loop ends.
    if (tries >= 10 || stillNamed(*files_, path_, **f)) return f;
    (void)(*f)->close();
  }
}

harbex::Result<std::vector<std::string>> HistoryFile::readLines() {
  auto f = files_->openFile(path_, harbex::kOpenRead, 0);
  if (!f) return f.error();
  auto text = harbex::readAll(**f);
  (void)(*f)->close();
  if (!text) return text.error();
  return splitRecords(*text);
}

harbex::Result<std::vector<std::string>> HistoryFile::trimLocked() {
  // The caller's locked handle is open for writing only, so the lines come through a second one.
  auto lines = readLines();
  if (!lines) return lines.error();
  if (lines->size() > limits_.trimAt) {
    // keep must not exceed trimAt, or this could step before the first line; 9 lines with keep 5
    // lose the first 4.
    lines->erase(lines->begin(), lines->end() - static_cast<long>(limits_.keep));
    auto st = harbex::writeFileSafely(*files_, path_, [&](harbex::Writer& w) -> harbex::Status {
      std::string text;
      for (const auto& line : *lines) text.append(line).push_back('\n');
      if (auto wrote = w.write(text); !wrote) return wrote.error();
      return {};
    });
    if (!st) return st.error();
  }
  seen_ = lines->size();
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
  // Lines that other prompts append are not counted until the next trimLocked, so the file can
  // pass trimAt for a while.
  if (st && ++seen_ > limits_.trimAt) {
    if (auto trimmed = trimLocked(); !trimmed) st = trimmed.error();
  }
  if (auto closed = (*f)->close(); st && !closed) st = closed;
  return st;
}

bool keepsInHistory(std::string_view line) {
  if (line.empty() || line[0] == ' ' || line[0] == '\t') return false;
  // The length is given because the NUL would otherwise end the literal.
  return line.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

std::unique_ptr<HistoryFile> openHistoryFile(Shell& sh) {
  if (!sh.host.files) return nullptr;
  std::string path;
  if (auto named = sh.getVar("QORSH_HISTORY")) {
    if (named->empty() || harbex::upper(*named) == "OFF") return nullptr;
    auto host = sh.hostPath(*named);
    if (!host) return nullptr;
    path = *host;
  } else {
    std::string dir = qorshStateDir(sh);
    if (dir.empty()) return nullptr;
    if (!harbex::makePrivateDir(*sh.host.files, dir)) return nullptr;
    path = harbex::joinPath(dir, "history");
  }
  return std::make_unique<HistoryFile>(sh.host.files, std::move(path));
}

}  // namespace qorsh
