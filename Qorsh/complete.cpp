#include "Qorsh/complete.h"

#include <algorithm>
#include <optional>
#include <set>

#include "Harbex/host.h"
#include "Qorsh/builtins.h"
#include "Qorsh/external.h"
#include "Qorsh/fileops.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

bool endsWord(char c) {
  return std::string_view(" \t&|<>(),;=\n").find(c) != std::string_view::npos;
}

bool needsQuotes(std::string_view word) {
  return word.find_first_of(" &()[]{}^=;!'+,`~") != std::string_view::npos;
}

// Where the word being completed starts: after the last separator outside
// quotes, or at the quote that opens it.
size_t wordStart(std::string_view text) {
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      if (!quoted) start = i;
      quoted = !quoted;
    } else if (!quoted && endsWord(c)) {
      start = i + 1;
    }
  }
  return start;
}

// Whether a word starting at start names the command to run: only blanks
// and "@" stand between it and the line's start, or a "&", "|", "(" or the
// line end of an entry's earlier line.
bool atCommand(std::string_view text, size_t start) {
  size_t i = start;
  while (i > 0 && (isBlank(text[i - 1]) || text[i - 1] == '@')) --i;
  return i == 0 || std::string_view("&|(\n").find(text[i - 1]) != std::string_view::npos;
}

struct Candidate {
  std::string key;   // lower-cased word
  std::string word;  // what replaces the typed part
  std::string note = {};
};

// Sorted by key, each word once; among equal keys the first added stays
// first.
void sortCandidates(std::vector<Candidate>& found) {
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  std::set<std::string> seen;
  std::erase_if(found, [&seen](const Candidate& c) { return !seen.insert(c.word).second; });
}

// --- Variables ---

// Where an unclosed reference opened by mark ends the text ("echo %PA"): the
// position of the mark, or npos. The marks earlier in the same blank-separated
// word pair up into closed references ("%A%%PA").
size_t openReference(std::string_view text, char mark) {
  size_t at = text.rfind(mark);
  if (at == std::string_view::npos) return at;
  if (text.find_first_of(" \t\"=:&|<>()", at + 1) != std::string_view::npos) {
    return std::string_view::npos;
  }
  size_t wordBegin = text.find_last_of(" \t", at);
  wordBegin = wordBegin == std::string_view::npos ? 0 : wordBegin + 1;
  auto marks = std::count(text.begin() + static_cast<long>(wordBegin),
                          text.begin() + static_cast<long>(at), mark);
  return marks % 2 == 0 ? at : std::string_view::npos;
}

std::vector<Candidate> variables(const Shell& sh, std::string_view typed, char mark) {
  std::string prefix = lower(typed);
  std::vector<Candidate> found;
  auto add = [&](std::string_view name) {
    std::string key = lower(name);
    if (!key.starts_with(prefix)) return;
    std::string word = mark ? mark + std::string(name) + mark : std::string(name);
    found.push_back({key, std::move(word), sh.getVar(name).value_or("")});
  };
  for (const auto& [key, var] : sh.vars) {
    if (key[0] != '=') add(var.name);
  }
  for (auto name : dynamicVarNames()) {
    if (!sh.storedVar(name)) add(name);
  }
  return found;
}

// --- Commands ---

// The built-in commands starting with prefix (lower case), in upper case
// when the user began the word with a capital.
void addBuiltins(std::string_view typed, const std::string& prefix,
                 std::vector<Candidate>& found) {
  bool capital = !typed.empty() && typed[0] >= 'A' && typed[0] <= 'Z';
  for (const Command& c : commandTable()) {
    if (!c.exists()) continue;
    std::string key = lower(c.name);
    if (key.starts_with(prefix)) {
      found.push_back({key, capital ? std::string(c.name) : key, std::string(c.summary)});
    }
  }
}

bool hasExtension(std::string_view name, const std::vector<std::string>& exts) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext = upper(name.substr(dot));
  return std::any_of(exts.begin(), exts.end(),
                     [&ext](const std::string& e) { return !e.empty() && upper(e) == ext; });
}

// How an entry of a searched directory would be typed to run it, when that
// starts with prefix: without its extension when that is one of exts (the
// search adds it back), or with it when the prefix already goes past the
// stem; an executable file without such an extension by its own name.
std::optional<std::string> programName(const Shell& sh, const std::string& hostDir,
                                       const harbex::DirEntry& e, const std::string& prefix,
                                       const std::vector<std::string>& exts) {
  std::string key = lower(e.name);
  if (hasExtension(e.name, exts)) {
    std::string stem = e.name.substr(0, e.name.rfind('.'));
    if (!stem.empty() && lower(stem).starts_with(prefix)) return stem;
    if (key.starts_with(prefix)) return e.name;
    return std::nullopt;
  }
  if (!key.starts_with(prefix)) return std::nullopt;
  auto st = sh.host.files->stat(joinPath(hostDir, e.name));
  if (st && !st->isDir && st->isRegular() && (st->mode & harbex::kModeExec) != 0) return e.name;
  return std::nullopt;
}

// The programs that typing a name starting with prefix would find, except
// those named like a built-in command already found (which runs instead).
void addPrograms(const Shell& sh, const std::string& prefix, std::vector<Candidate>& found) {
  std::set<std::string> builtins;
  for (const auto& c : found) builtins.insert(c.key);
  auto exts = programExtensions(sh);
  for (const auto& dir : programDirs(sh)) {
    auto hostDir = sh.hostPath(dir);
    if (!hostDir) continue;
    auto entries = sh.host.files->readDir(*hostDir);
    if (!entries) continue;
    for (const auto& e : *entries) {
      if (e.isDir) continue;
      auto name = programName(sh, *hostDir, e, prefix, exts);
      if (!name) continue;
      std::string key = lower(*name);
      if (!builtins.contains(key)) found.push_back({std::move(key), std::move(*name), "program"});
    }
  }
}

// --- Files ---

void addFiles(const Shell& sh, const std::string& dir, const std::string& prefix,
              std::vector<Candidate>& found, bool dirsOnly = false) {
  auto listed = sh.hostPath(dir.empty() ? sh.cwd : dir + ".");
  if (!listed) return;
  auto entries = sh.host.files->readDir(*listed);
  if (!entries) return;
  for (const auto& e : *entries) {
    if (dirsOnly && !e.isDir) continue;
    std::string key = lower(e.name);
    if (key.starts_with(prefix)) found.push_back({std::move(key), e.name, e.isDir ? "folder" : ""});
  }
}

CompletionSet itemsOf(std::string_view head, const std::string& dir, bool quoted,
                      std::vector<Candidate> found) {
  sortCandidates(found);
  CompletionSet set;
  for (auto& c : found) {
    std::string completed = dir + c.word;
    if (quoted || needsQuotes(completed)) completed = "\"" + completed + "\"";
    set.items.push_back({std::string(head) + completed, completed, std::move(c.note)});
  }
  return set;
}

// The words of the command that the text before the cursor ends in: from
// the last "&", "|", "(" or line end outside quotes, "@" and blanks skipped.
std::vector<std::string_view> commandWords(std::string_view text) {
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && std::string_view("&|(\n").find(text[i]) != std::string_view::npos) {
      start = i + 1;
    }
  }
  std::vector<std::string_view> words;
  size_t i = start;
  while (i < text.size() && (isBlank(text[i]) || text[i] == '@')) ++i;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && !isBlank(text[end])) ++end;
    words.push_back(text.substr(i, end - i));
    i = end;
    while (i < text.size() && isBlank(text[i])) ++i;
  }
  // The word being typed is the last one, or an empty one after a blank.
  if (!text.empty() && isBlank(text.back())) words.push_back(text.substr(text.size()));
  return words;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> names) {
  std::string w = upper(word);
  return std::find(names.begin(), names.end(), w) != names.end();
}

// The switches of the command for a word that begins with "/".
CompletionSet switchesOf(const Command& c, std::string_view before, std::string_view word) {
  std::string typed = upper(word.substr(1));
  bool small = std::any_of(word.begin(), word.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  CompletionSet set;
  set.commonFirst = true;
  std::string_view head = before.substr(0, before.size() - word.size());
  for (const SwitchSpec& s : c.switches) {
    if (!std::string_view(s.name).starts_with(typed)) continue;
    std::string label = "/" + (small ? lower(s.name) : std::string(s.name));
    set.items.push_back({std::string(head) + label, label, std::string(s.summary)});
  }
  return set;
}

}  // namespace

std::vector<std::string> completions(const Shell& sh, std::string_view before) {
  std::vector<std::string> lines;
  for (auto& item : completionSet(sh, before).items) lines.push_back(std::move(item.line));
  return lines;
}

CompletionSet completionSet(const Shell& sh, std::string_view before) {
  for (char mark : {'%', '!'}) {
    if (mark == '!' && !sh.delayed) continue;
    size_t at = openReference(before, mark);
    if (at == std::string_view::npos) continue;
    std::vector<Candidate> found = variables(sh, before.substr(at + 1), mark);
    sortCandidates(found);
    CompletionSet set;
    for (auto& c : found) {
      set.items.push_back({std::string(before.substr(0, at)) + c.word, c.word, std::move(c.note)});
    }
    return set;
  }

  // What the command the word belongs to takes.
  std::vector<std::string_view> words = commandWords(before);
  bool afterCommand = words.size() >= 2;
  std::string_view last = words.empty() ? std::string_view() : words.back();
  bool dirsOnly = false, programsOnly = false;
  if (afterCommand) {
    std::string name = upper(words[0]);
    const Command* c = findCommand(name);
    if (c && c->exists() && last.starts_with("/") && !c->switches.empty()) {
      return switchesOf(*c, before, last);
    }
    bool firstArg = words.size() == 2;
    bool varName = (name == "SET" && firstArg && !last.starts_with("/")) ||
                   (name == "IF" && words.size() >= 3 && isOneOf(words[words.size() - 2], {"DEFINED"}) &&
                    (words.size() == 3 || (words.size() == 4 && isOneOf(words[1], {"NOT"}))));
    if (varName && last.find_first_of("=%!\"") == std::string_view::npos) {
      std::vector<Candidate> found = variables(sh, last, 0);
      sortCandidates(found);
      CompletionSet set;
      std::string_view head = before.substr(0, before.size() - last.size());
      for (auto& c : found) set.items.push_back({std::string(head) + c.word, c.word, std::move(c.note)});
      return set;
    }
    dirsOnly = isOneOf(name, {"CD", "CHDIR", "PUSHD", "RD", "RMDIR", "MD", "MKDIR"});
    programsOnly = isOneOf(name, {"START", "WHERE"}) && !last.starts_with("/");
  }

  if (!sh.host.files) return {};
  size_t start = wordStart(before);
  size_t named = start;
  while (named < before.size() && before[named] == '@') ++named;
  bool command = atCommand(before, named);
  if (command) start = named;

  std::string word(before.substr(start));
  bool quoted = word.find('"') != std::string::npos;
  std::erase(word, '"');

  size_t cut = word.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? std::string() : word.substr(0, cut + 1);
  std::string typed = cut == std::string::npos ? word : word.substr(cut + 1);
  std::string prefix = lower(typed);

  std::vector<Candidate> found;
  if ((command || programsOnly) && dir.empty()) {
    // A quoted word is never taken for a built-in command: "echo" in quotes
    // runs a program.
    if (!quoted && !programsOnly) addBuiltins(typed, prefix, found);
    addPrograms(sh, prefix, found);
  }
  if (!programsOnly || !dir.empty()) addFiles(sh, dir, prefix, found, dirsOnly);
  return itemsOf(before.substr(0, start), dir, quoted, std::move(found));
}

}  // namespace qorsh
