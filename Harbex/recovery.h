// Recovery copies of unsaved text, shared by the editors.
//
// RecoveryDir keeps the copies in a private directory (0700): each file's
// copies are named from a hash of its full host path and carry the identity
// of the session that wrote them, so two editors on one file never replace
// or remove each other's copies. A copy is written to a temporary file
// (0600) and renamed into place, so it is whole or absent.
//
// A copy may have a journal beside it (Harbex/recoveryjournal.h): an editor
// that knows what changed since its last copy hands the changes over, and
// they are appended, until the journal outgrows a quarter of its base and a
// new copy is written. While the file on disk still holds the text the
// editor loaded, the file itself is the base and no first copy is written.
//
// RecoveryKeeper writes copies on a thread of its own from snapshots of the
// text: typing never waits for a large file to be written, a copy is
// written at most once a second, and one held back by that limit is still
// written a second after the last one, without waiting for another key.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/recoveryjournal.h"
#include "Harbex/safewrite.h"

namespace harbex {

// The first 8 bytes of the SHA-256 digest of a host path, in hexadecimal:
// the base name of the path's recovery copies.
std::string recoveryBaseName(std::string_view hostPath);

// Makes dir and every missing directory above it with mode 0700, and takes
// group and other access away from dir when it exists; an error when dir is
// no directory (a symbolic link included).
Status makePrivateDir(Files& files, const std::string& dir);

// Whether the session that wrote a copy still runs. A session's identity
// carries its process id and the time that process started (a process id
// alone may have been given to another program since), when the system
// tells them.
struct RecoveryOwner {
  enum State { Unknown, Running, Ended } state = Unknown;
  long pid = 0;
};
RecoveryOwner recoveryOwner(std::string_view identity);
// A new session identity in hexadecimal: this process's id and start time
// followed by random digits, or random digits alone.
std::string newRecoverySession();

struct RecoveryCopy {
  std::shared_ptr<Reader> text;
  std::string identity;      // the session that kept it
  std::optional<Time> time;  // when it was written
};

// What an editor that knows its changes hands over to keep a copy.
struct RecoveryUpdate {
  Produce text;  // the whole text now, as a copy holds it
  // The edits since the last update this session kept for the file;
  // nothing when they are not known.
  std::optional<std::vector<RecoveryEdit>> sinceLast;
  // The text the file on disk held when the editor last read or wrote it,
  // and the edits from it to now; empty when not known.
  Produce onDisk;
  std::vector<RecoveryEdit> sinceDisk;
};

class RecoveryDir {
 public:
  // dir: a host path, empty for none; session: empty for a random one.
  RecoveryDir(Files& files, std::string dir, std::string session = {});

  bool enabled() const { return !dir_.empty(); }
  const std::string& session() const { return session_; }

  // Keeps (replaces) this session's copy of the file at hostPath; shown is
  // the name listed for it.
  Status save(const std::string& hostPath, std::string_view shown, const Produce& write);
  // Keeps this session's copy up to date: the edits appended to its
  // journal while that is small, else a journal on the file itself or a
  // new copy.
  Status update(const std::string& hostPath, std::string_view shown, const RecoveryUpdate& u);
  // The newest copy of hostPath that another session kept; a not-found
  // error when there is none.
  Result<RecoveryCopy> load(const std::string& hostPath);
  // Removes this session's copy of hostPath, if there is one.
  Status remove(const std::string& hostPath);
  // Removes another session's copy once its text is safe.
  Status discard(const std::string& hostPath, const std::string& identity);
  // The shown names of the files that have copies, in directory order.
  std::vector<std::string> shownNames();

 private:
  std::string base(const std::string& hostPath) const;
  Status ensureDir();
  Status writeAtomically(const std::string& path, const Produce& write);
  Status removeCopy(const std::string& base, const std::string& identity);
  // The file as a journal's base, when it holds exactly what onDisk gives.
  std::optional<RecoveryBase> fileBase(const std::string& hostPath, const Produce& onDisk);
  Status appendJournal(const std::string& path, std::string_view records);
  // The text of another session's copy with its journal replayed.
  Result<std::shared_ptr<Reader>> copyText(const std::string& hostPath, const std::string& identity);

  Files& files_;
  std::string dir_;
  std::string session_;

  // This session's journals: their sizes and their bases' sizes.
  struct JournalState {
    std::uint64_t bytes = 0;
    std::uint64_t baseSize = 0;
    std::optional<RecoveryBase> file;  // the file as the base, as it was then
  };
  std::mutex journalMu_;
  std::map<std::string, JournalState> journals_;
};

class RecoveryKeeper {
 public:
  using Save = std::function<Status(const std::string& name, const Produce& write)>;
  explicit RecoveryKeeper(Save save) : save_(std::move(save)) {}
  ~RecoveryKeeper();
  RecoveryKeeper(const RecoveryKeeper&) = delete;
  RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

  // Hands over what to keep for name (write must only read a snapshot). It
  // replaces what is still waiting; it is written at once when the last copy
  // is at least a second old, otherwise a second after that one.
  void offer(const std::string& name, Produce write);
  // Writes what is pending now and waits until it is written.
  void flush();
  // Forgets what is pending and waits for a write in progress to end.
  void drop();
  // The error of the last write that failed, once.
  std::optional<Error> takeError();

 private:
  struct Job {
    std::string name;
    Produce write;
  };
  using Clock = std::chrono::steady_clock;
  void loop();

  Save save_;
  std::mutex mu_;
  std::condition_variable cond_;
  std::optional<Job> pending_;
  bool writing_ = false;
  bool now_ = false;  // write the pending job without waiting
  bool stop_ = false;
  std::optional<Clock::time_point> lastWrite_;
  std::optional<Error> error_;
  std::thread thread_;
};

}  // namespace harbex
