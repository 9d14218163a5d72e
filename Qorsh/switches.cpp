/*
 * Sorts the argument words of a built-in command into switches and operands. switchRules gathers a
 * command's switches and, on POSIX hosts, a test for existing paths; the SwitchArgs constructor
 * then asks isPath about each word that starts with "/". isPath turns to the file system only
 * after readSlashWord finds that the word is not wholly switches by name.
 */
#include "Qorsh/switches.h"

#include "Harbex/strings.h"
#include "Qorsh/args.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

bool isLetterSwitch(std::span<const SwitchSpec> switches, char c) {
  for (const auto& s : switches) {
    if (s.name.size() == 1 && s.name[0] == c) return true;
  }
  return false;
}

// One piece of a switch word, upper case.
SlashWord readPiece(std::span<const SwitchSpec> switches, bool glued, std::string_view piece) {
  // "/s/" and "//" hold an empty piece, which has nothing to read.
  if (piece.empty()) return SlashWord::Named;
  // Only remembered for now: a later entry of the table may still match the piece by its full
  // name, and that reading wins.
  bool valued = false;
  for (const auto& s : switches) {
    if (piece == s.name) return SlashWord::Named;
    if (s.takesValue && piece.size() > s.name.size() && piece.starts_with(s.name)) {
      if (piece[s.name.size()] == ':') return SlashWord::Named;
      valued = true;
    }
  }
  if (valued) return SlashWord::Glued;
  // A single letter was already compared with the names above, so only longer pieces are tried as
  // a run of letters.
  if (glued && piece.size() > 1) {
    for (char c : piece) {
      if (!isLetterSwitch(switches, c)) return SlashWord::Unknown;
    }
    return SlashWord::Glued;
  }
  return SlashWord::Unknown;
}

}  // namespace

// The weakest piece decides: an unknown one ends the reading at once, and one glued piece makes
// the whole word Glued even when the others are named.
SlashWord readSlashWord(std::span<const SwitchSpec> switches, bool glued, std::string_view word) {
  SlashWord read = SlashWord::Named;
  // The test for an empty word is needed because substr(1) would throw on it.
  std::string up = upper(word.substr(word.empty() ? 0 : 1));
  for (std::string_view piece : harbex::splitOn(up, '/')) {
    SlashWord p = readPiece(switches, glued, piece);
    if (p == SlashWord::Unknown) return p;
    if (p == SlashWord::Glued) read = p;
  }
  return read;
}

// The switches are read first, so "/s" stays a switch for a command that has it, even if an entry
// "/s" exists.
bool SwitchRules::isPath(std::string_view word) const {
  if (!namesPath || word.size() < 2 || word[0] != '/') return false;
  return readSlashWord(switches, glued, word) != SlashWord::Named && namesPath(word);
}

// The path test keeps a pointer to sh, so the rules must not outlive the shell. A name that is not
// in the command table leaves the switches empty.
SwitchRules switchRules(const Shell& sh, std::string_view command) {
  SwitchRules rules;
  if (const Command* c = findCommand(command)) {
    rules.switches = c->switches;
    rules.glued = (c->flags & kGluedSwitches) != 0;
  }
#ifndef _WIN32
  // The first element decides, so that a path still to be made ("md
  // /tmp/a/b", a copy's new target) is one; "//server" stays as it was.
  rules.namesPath = [shell = &sh](std::string_view word) {
    // For "/var/log" only "/var" is looked up. lstat does not follow links, so a link whose target
    // is gone still counts.
    std::string_view rest = word.substr(1);
    std::string first(rest.substr(0, rest.find('/')));
    std::erase(first, '"');
    if (first.empty() || !shell->host.files) return false;
    auto host = shell->hostPath("/" + first);
    return host && shell->host.files->lstat(*host).ok();
  };
#else
  (void)sh;
#endif
  return rules;
}

SwitchArgs::SwitchArgs(std::string_view args) : SwitchArgs(args, SwitchRules{}) {}

SwitchArgs::SwitchArgs(std::string_view args, const SwitchRules& rules) {
  for (auto& word : splitArgs(args)) {
    if (word.size() > 1 && word[0] == '/' && !rules.isPath(word)) {
      for (std::string_view piece : harbex::splitOn(std::string_view(word).substr(1), '/')) {
        switches_.push_back({std::string(piece), upper(piece)});
      }
    } else {
      operands_.emplace_back(trimQuotes(word));
    }
  }
}

// Compares the whole piece: after "/A:D", has("A") is false and value('A') gives "D".
bool SwitchArgs::has(std::string_view name) const {
  for (const auto& s : switches_) {
    if (s.upper == name) return true;
  }
  return false;
}

std::optional<std::string> SwitchArgs::value(char letter) const {
  // Searched from the back so that the last one wins: "/ad /a:h" gives "H".
  for (auto it = switches_.rbegin(); it != switches_.rend(); ++it) {
    if (it->upper.empty() || it->upper[0] != letter) continue;
    std::string_view v = std::string_view(it->upper).substr(1);
    if (!v.empty() && v[0] == ':') v.remove_prefix(1);
    return std::string(v);
  }
  return std::nullopt;
}

}  // namespace qorsh
