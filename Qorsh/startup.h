// Start-up: the switches of the program's command line, the usage text, and
// the quote rule for the /C and /K string.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/host.h"
#include "Qorsh/drives.h"

namespace qorsh {

// What the scan of the start-up words decided.
struct StartupSwitches {
  // Check: the batch-file checker, with the words from firstWord on.
  enum class Action { Run, Version, VerboseVersion, Usage, Invalid, Check };
  Action action = Action::Run;
  bool quiet = false;    // /Q
  bool delayed = false;  // /V:ON
  std::optional<std::string> command;  // the /C or /K string
  bool keep = false;     // /K rather than /C
  size_t firstWord = 0;  // index of the first word that is not a switch (== size: none)
  std::string invalid;   // the word of an invalid switch
};

// Answers whether a host path names an existing file.
using FileExists = std::function<bool(const std::string& hostPath)>;

// Scans the words after the program name. raw is the raw text after the
// first /C or /K of the process's command line, when the host has one. On
// POSIX a word that begins with "/" and is not exactly a switch is the batch
// file when it holds a second "/" or names an existing file (isFile), so
// that "qorsh /home/ann/build.bat" runs it; only otherwise is it a switch
// (the /Cdir form included) or an invalid one.
StartupSwitches scanSwitches(const std::vector<std::string>& words,
                             const std::optional<std::string>& raw = std::nullopt,
                             const FileExists& isFile = {});

std::string joinArgs(const std::vector<std::string>& words);
std::optional<std::string> afterSwitch(std::string_view rawLine);
// The /C and /K quote rule; files answers whether a quoted name exists.
std::string cmdQuotes(std::string_view command, const Drives& drives, std::string_view cwd,
                      harbex::Files& files);

extern const char* const kUsageText;

}  // namespace qorsh
