/*
 * Parses and applies the words of a ":set" argument and formats option values for display.
 * setOptions cuts the argument at blanks and hands each word to setOne, which splits off marks and
 * value, finds the row in the optionDefs table and reads or writes the Options field through that
 * row's member pointer. The display functions use the same table, so a new row there is both
 * settable and listed. Results are added to the caller's SetOutcome, which is not reset here.
 */
#include "Brask/options.h"

#include <charconv>

namespace brask {

namespace {

const OptionDef* lookup(std::string_view name) {
  for (const OptionDef& d : optionDefs())
    if (name == d.name || name == d.shortName) return &d;
  return nullptr;
}

// Only space and tab count as blanks, the same two that setOptions splits on, so a trimmed rest
// never starts with a separator.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

harbex::Error wordError(const char* text, std::string_view word) {
  return harbex::makeError(std::string(text) + std::string(word));
}

harbex::Status setOne(Options& opt, std::string_view word, SetOutcome& out) {
  // "=" is looked for before ":", so "ts:4" works like "ts=4" and a ":" after "=" stays in the
  // value.
  size_t sep = word.find('=');
  if (sep == std::string_view::npos) sep = word.find(':');
  std::string_view name = word.substr(0, sep);
  bool hasValue = sep != std::string_view::npos;
  std::string_view value = hasValue ? word.substr(sep + 1) : std::string_view();

  bool ask = false, toggle = false, off = false;
  // "?" comes off before "!", so "nu!?" loses both marks and only shows the option, while "nu?!"
  // keeps its "?" and is unknown.
  if (!name.empty() && name.back() == '?') {
    ask = true;
    name.remove_suffix(1);
  }
  if (!name.empty() && name.back() == '!') {
    toggle = true;
    name.remove_suffix(1);
  }
  const OptionDef* def = lookup(name);
  // The prefixes are tried only after the whole name has failed, so an option whose own name began
  // with "no" or "inv" would still be found.
  if (!def && name.size() > 1 && name.substr(0, 2) == "no") {
    def = lookup(name.substr(2));
    off = def != nullptr;
  }
  if (!def && name.substr(0, 3) == "inv") {
    def = lookup(name.substr(3));
    toggle = toggle || def != nullptr;
  }
  if (!def) return wordError("E518: Unknown option: ", word);

  // A number or text option without a value is a question too: plain "ts" shows "  tabstop=8".
  if (ask || (!def->flag && !hasValue)) {
    out.shown.push_back(optionShown(*def, opt));
    return {};
  }
  if (def->text) {
    bool allowed = false;
    for (std::string_view v : def->values) allowed = allowed || v == value;
    if (!allowed) return wordError("E474: Invalid argument: ", word);
    std::string& field = opt.*(def->text);
    // Setting the value already held, such as "ff=unix" on a unix file, leaves formatChanged
    // alone.
    if (field != value) {
      field = std::string(value);
      out.formatChanged = out.formatChanged || def->text == &Options::fileFormat;
    }
    return {};
  }
  if (def->flag) {
    if (hasValue) return wordError("E474: Invalid argument: ", word);
    bool& field = opt.*(def->flag);
    field = toggle ? !field : !off;
    return {};
  }
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The end check refuses trailing characters: "8x", "0" and "1001" all fail here, before the
  // field is touched.
  if (ec != std::errc() || end != value.data() + value.size() || value.empty() || n < 1 ||
      n > 1000)
    return wordError("E487: Argument must be positive: ", word);
  opt.*(def->number) = n;
  return {};
}

}  // namespace

const std::vector<OptionDef>& optionDefs() {
  static const std::vector<OptionDef> defs = {
      {"autoindent", "ai", &Options::autoIndent, nullptr, nullptr, {}},
      {"expandtab", "et", &Options::expandTab, nullptr, nullptr, {}},
      {"fileformat", "ff", nullptr, nullptr, &Options::fileFormat, {"unix", "dos"}},
      {"hlsearch", "hls", &Options::hlSearch, nullptr, nullptr, {}},
      {"ignorecase", "ic", &Options::ignoreCase, nullptr, nullptr, {}},
      {"incsearch", "is", &Options::incSearch, nullptr, nullptr, {}},
      {"list", "list", &Options::list, nullptr, nullptr, {}},
      {"number", "nu", &Options::number, nullptr, nullptr, {}},
      {"readonly", "ro", &Options::readOnly, nullptr, nullptr, {}},
      {"shiftwidth", "sw", nullptr, &Options::shiftWidth, nullptr, {}},
      {"smartcase", "scs", &Options::smartCase, nullptr, nullptr, {}},
      {"syntax", "syn", &Options::syntax, nullptr, nullptr, {}},
      {"tabstop", "ts", nullptr, &Options::tabStop, nullptr, {}},
      {"wrap", "wrap", &Options::wrap, nullptr, nullptr, {}},
  };
  return defs;
}

std::string optionShown(const OptionDef& def, const Options& opt) {
  if (def.flag) return (opt.*(def.flag) ? "  " : "no") + std::string(def.name);
  if (def.text) return "  " + std::string(def.name) + "=" + opt.*(def.text);
  return "  " + std::string(def.name) + "=" + std::to_string(opt.*(def.number));
}

std::string optionsShown(const Options& opt, bool all) {
  const Options defaults;
  std::string out;
  for (const OptionDef& d : optionDefs()) {
    std::string mine = optionShown(d, opt);
    // Comparing the shown text covers flags, numbers and texts alike, without a test for each
    // kind.
    if (!all && mine == optionShown(d, defaults)) continue;
    if (!out.empty()) out += ' ';
    out += trim(mine);
  }
  return out.empty() ? "--- Options ---" : out;
}

harbex::Status setOptions(Options& opt, std::string_view argument, SetOutcome& out) {
  argument = trim(argument);
  // "all" is special only as the entire argument; in "all nu" it is looked up as an option name
  // and fails.
  if (argument.empty() || argument == "all") {
    out.shown.push_back(optionsShown(opt, argument == "all"));
    return {};
  }
  while (!argument.empty()) {
    size_t end = argument.find_first_of(" \t");
    std::string_view word = argument.substr(0, end);
    if (auto s = setOne(opt, word, out); !s) return s;
    argument = end == std::string_view::npos ? std::string_view() : trim(argument.substr(end));
  }
  return {};
}

}  // namespace brask
