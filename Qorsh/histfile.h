// The history file: the lines entered at the interactive prompt, kept
// across sessions, one line of the file per line entered, oldest first.
// Several prompts may share one file at the same time: each line is
// appended in one write while the file's lock is held, and the file is cut
// back to its newest lines (in a new file renamed over it) under the same
// lock.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/result.h"

namespace qorsh {

class Shell;

// The longest line the history keeps: a longer one is not written, and is
// dropped when a file that holds one is read.
inline constexpr size_t kMaxHistoryLine = size_t{64} << 10;

// How long the file may grow: past trimAt lines or trimAtBytes bytes it is
// cut back to the newest keep lines within keepBytes (the slack saves a
// rewrite on every line). A line longer than maxLine is never kept.
struct HistoryLimits {
  size_t keep = 10000;
  size_t trimAt = 11000;
  size_t keepBytes = size_t{4} << 20;
  size_t trimAtBytes = size_t{5} << 20;
  size_t maxLine = kMaxHistoryLine;
};

class HistoryFile {
 public:
  HistoryFile(std::shared_ptr<harbex::Files> files, std::string path, HistoryLimits limits = {});

  // The lines in the file, oldest first; the file is made (mode 0600) when
  // it is missing, and trimmed first when it is too long or holds lines
  // over the limit. A name that stands for anything but a regular file (a
  // FIFO, a device) is an error, and is neither opened nor read.
  harbex::Result<std::vector<std::string>> load();
  // Appends a line when keepsInHistory allows it, and trims the file when
  // the lines this object has seen in it pass the limit.
  harbex::Status append(std::string_view line);

  const std::string& path() const { return path_; }

 private:
  // The file opened for appending with its lock held; when the name came to
  // stand for a new file while this waited (another prompt trimmed it), the
  // new one is opened instead.
  harbex::Result<std::shared_ptr<harbex::File>> openLocked();
  // The newest lines of the file within the trim limits, read a block at a
  // time (a line over maxLine is skipped, never held); overLimit tells
  // whether the file went past them or held such a line.
  harbex::Result<std::vector<std::string>> readLines(bool& overLimit);
  // Reads the file and cuts it back when it is past the limit. The lock is
  // held by the caller.
  harbex::Result<std::vector<std::string>> trimLocked();

  std::shared_ptr<harbex::Files> files_;
  std::string path_;
  HistoryLimits limits_;
  size_t seen_ = 0;  // lines in the file as far as this object knows
  size_t seenBytes_ = 0;  // and their bytes
};

// Whether a line entered at the prompt goes into the file: not an empty
// one, not one that starts with a blank (the way to keep a line out), not
// one with a line break or a NUL in it (a line of the file is one line
// entered), and not one longer than kMaxHistoryLine.
bool keepsInHistory(std::string_view line);

// Whether QORSH_HISTORY turns history files off: "off" or an empty value.
bool historyOff(const Shell& sh);

// The history file of the prompt, made ready: QORSH_HISTORY names the file
// ("off" or an empty value: no history file), else it is qorsh/history in
// the user's state directory (XDG_STATE_HOME, else HOME/.local/state; in
// LOCALAPPDATA on Windows), the qorsh directory made private (mode 0700).
// Nothing when there is to be no history file or no place for one.
std::unique_ptr<HistoryFile> openHistoryFile(Shell& sh);

}  // namespace qorsh
