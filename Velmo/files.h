// What the editor needs from its host to load and save files, and to list
// directories for the file dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/io.h"
#include "Harbex/result.h"
#include "Harbex/safewrite.h"
#include "Velmo/line.h"

namespace velmo {

struct FileEntry {
  std::string name;
  bool dir = false;
};

class Files {
 public:
  virtual ~Files() = default;
  // The absolute form of a name, as the editor shows it.
  virtual harbex::Result<std::string> abs(const std::string& name) = 0;
  // Drive names such as "C:".
  virtual std::vector<std::string> drives() = 0;
  // The entries of a directory; with an error, those read before it.
  virtual harbex::Result<std::vector<FileEntry>> readDir(const std::string& dir) = 0;
  // The whole file, read once. Only regular files are read.
  virtual harbex::Result<BlockPtr> readFile(const std::string& name) = 0;
  // Replaces the file with what write produces; a failure leaves the old
  // file as it was.
  using Producer = harbex::Produce;
  virtual harbex::Status writeFile(const std::string& name, const Producer& write) = 0;
  // Whether saving may replace the file: false for an existing file that
  // may not be written. A file that does not exist yet is writable.
  virtual harbex::Result<bool> writable(const std::string& name) = 0;
  // Size and time of the file (for noticing changes made by others).
  virtual harbex::Result<harbex::FileInfo> stat(const std::string& name) = 0;
  // True: names use "/" and slash rules; false: the shell's rules.
  virtual bool slashNames() = 0;
};

}  // namespace velmo
