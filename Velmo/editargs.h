// The EDIT command's arguments and running the editor for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Harbex/term/terminals.h"
#include "Harbex/result.h"
#include "Velmo/files.h"
#include "Velmo/options.h"

namespace velmo {

struct EditArgs {
  bool mono = false;  // /B
  bool noHi = false;  // /NOHI
  std::string file;   // empty: Untitled
};

// /B, /NOHI, /G and /H (also with "-", in any case), one file name, and
// "--" before names that look like switches.
harbex::Result<EditArgs> parseEditArgs(const std::vector<std::string>& words);

// Runs the editor on the full-screen terminal until the user quits,
// then gives the terminal back. Changes that are left unsaved because the
// terminal went away make an error. check, when given, is what Search,
// Check Batch File runs.
harbex::Status runEdit(const harbex::term::Terminals& terminals, std::shared_ptr<Files> files,
                       std::shared_ptr<Config> config, const EditArgs& args, bool crlf,
                       Checker check = {});

}  // namespace velmo
