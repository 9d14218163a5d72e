// What the host hands the editor when it makes one: display options and
// the optional services (settings store, clipboard, printer).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Harbex/result.h"
#include "Velmo/check.h"
#include "Velmo/settings.h"

namespace velmo {

// Where the settings file is kept.
class Config {
 public:
  virtual ~Config() = default;
  virtual harbex::Result<std::string> load() = 0;
  virtual harbex::Status save(std::string_view data) = 0;
};

// The system clipboard.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual harbex::Result<std::string> get() = 0;
  virtual harbex::Status set(std::string_view text) = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual harbex::Status print(std::string_view text) = 0;
};

struct Options {
  bool mono = false;  // draw without colours
  bool noHi = false;  // at most 8 colours
  std::shared_ptr<Printer> printer;
  std::shared_ptr<Config> config;  // none: settings neither loaded nor saved
  bool crlf = false;               // new files get CR LF line ends
  KeyMode keys = KeyMode::Modern;
  bool keysSet = false;  // keys replaces the key map of the settings file
  bool readOnly = false;
  bool recover = false;
  std::shared_ptr<Clipboard> clipboard;
  Checker check;  // none: Search, Check Batch File is disabled
};

}  // namespace velmo
