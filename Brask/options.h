// The editor's options and the table that names them for ":set".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/result.h"

namespace brask {

struct Options {
  bool number = false;      // "number": line numbers in a gutter
  bool ignoreCase = false;  // "ignorecase": searches ignore case
  bool autoIndent = false;  // "autoindent": new lines copy the indentation
  std::int64_t tabStop = 8;     // "tabstop": cells between tab stops
  std::int64_t shiftWidth = 8;  // "shiftwidth": one step of < and >
  bool expandTab = false;   // "expandtab": Tab and shifts insert spaces
  bool list = false;        // "list": tabs as ^I, line ends as $
  std::string fileFormat = "unix";  // "fileformat": "unix" (LF) or "dos" (CR LF)
  bool wrap = true;         // "wrap": long lines wrap onto further rows
  bool readOnly = false;    // "readonly": writing the file's own name needs "!"
  bool incSearch = false;   // "incsearch": the match shown while a pattern is typed
  bool hlSearch = false;    // "hlsearch": every match of the last search marked
  bool smartCase = false;   // "smartcase": with ignorecase, a capital in the pattern heeds case
  bool syntax = true;       // "syntax": the host colours the text (when it can)

  bool operator==(const Options&) const = default;
};

// One row of the option table: exactly one of the three fields is set.
struct OptionDef {
  const char* name;
  const char* shortName;
  bool Options::*flag = nullptr;
  std::int64_t Options::*number = nullptr;
  std::string Options::*text = nullptr;
  std::vector<std::string_view> values;  // the allowed values of a text option
};

const std::vector<OptionDef>& optionDefs();

// "  name" or "noname", "  name=value".
std::string optionShown(const OptionDef& def, const Options& opt);
// The options that differ from the defaults (every option with all),
// joined by spaces; "--- Options ---" when there are none.
std::string optionsShown(const Options& opt, bool all);

// What one word of ":set" did.
struct SetOutcome {
  std::vector<std::string> shown;  // lines to show
  bool formatChanged = false;      // "fileformat" took another value
};

// Applies the words of a ":set" argument in order; the first error stops
// (the words before it have taken effect).
harbex::Status setOptions(Options& opt, std::string_view argument, SetOutcome& out);

}  // namespace brask
