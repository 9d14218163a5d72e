#include "Qorsh/for.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harbex/paths.h"
#include "Harbex/wildcard.h"
#include "Qorsh/args.h"
#include "Qorsh/batchrun.h"
#include "Qorsh/expand.h"
#include "Qorsh/forf.h"
#include "Qorsh/forvar.h"
#include "Qorsh/readline.h"
#include "Qorsh/run.h"
#include "Qorsh/shell.h"
#include "Qorsh/startup.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// Runs one pass of a body; false when the loop ends here: the line stopped,
// or a GOTO that failed ended the batch context the loop runs in.
bool runPass(Shell& sh, const Node* body) {
  const BatchFile* context = sh.batch.get();
  run(sh, body);
  return !sh.lineStopped() && sh.batch.get() == context;
}

// Runs the body once; false when the loop ends here.
bool runBody(Shell& sh, const ForNode& node, std::string_view value) {
  if (sh.checkInterrupt()) return false;
  if (!hasPercent(node.body.get())) return runPass(sh, node.body.get());
  NodePtr body = substitute(sh, node.body.get(), {{node.v, value}});
  return runPass(sh, body.get());
}

// Inner quotes go as well as outer ones: "my dir"\*.txt becomes my dir\*.txt.
std::string withoutQuotes(std::string_view s) {
  std::string out(s);
  std::erase(out, '"');
  return out;
}

void forRange(Shell& sh, const ForNode& node, std::string_view set) {
  std::vector<int64_t> fields;
  size_t i = 0;
  // Fields after the third are ignored. Runs of separators count as one, so an empty field cannot
  // be written.
  while (fields.size() < 3 && i < set.size()) {
    auto isSep = [](char c) { return c == ' ' || c == ',' || c == ';' || c == '=' || c == '\t'; };
    while (i < set.size() && isSep(set[i])) ++i;
    size_t start = i;
    while (i < set.size() && !isSep(set[i])) ++i;
    if (i > start) fields.push_back(parseNumber(set.substr(start, i - start)).valueOr(0));
  }
  // Absent fields become 0: (5,-1) counts from 5 down to 0, while (5) has step 0 and runs nothing.
  fields.resize(3, 0);
  const int64_t start = fields[0], step = fields[1], end = fields[2];
  if (step == 0) return;
  // The sign of the step picks the comparison, and the end is included when hit: (1,2,6) gives 1,
  // 3, 5 and (3,-1,1) gives 3, 2, 1.
  for (int64_t v = start; step > 0 ? v <= end : v >= end;) {
    if (!runBody(sh, node, std::to_string(v))) return;
    // Stop at the end of the range rather than wrap past the largest number.
    if (__builtin_add_overflow(v, step, &v)) return;
  }
}

// Plain lists, /D and /R.
void forWords(Shell& sh, const ForNode& node, std::string_view set) {
  const bool recursive = node.flag == ForFlag::Recursive;
  const bool dirs = node.flag == ForFlag::Dirs;
  for (const std::string& word : splitArgs(set)) {
    if (!harbex::hasWildcard(word)) {
      if (recursive) continue;
      if (!runBody(sh, node, word)) return;
      continue;
    }
    std::string pattern = withoutQuotes(word);
    if (recursive) {
      auto root = sh.hostPath(node.root.empty() ? "." : node.root);
      if (!root || !sh.host.files) continue;
      if (pattern.find_first_of("\\/") != std::string::npos) {
        for (const auto& dir : harbex::walkDirs(*sh.host.files, *root)) {
          std::string hostPattern = harbex::joinPath(dir, pattern);
          for (char& c : hostPattern)
            if (c == '\\') c = '/';
          for (const auto& match : harbex::matchFiles(*sh.host.files, hostPattern, false))
            if (!runBody(sh, node, sh.drives.windowsPath(match))) return;
        }
        continue;
      }
      // Walked by handle, so a deep tree is walked to its end; a link to a
      // directory is no file to hand to the body.
      const std::string want = lower(pattern);
      bool stopped = false;
      harbex::walkTree(*sh.host.files, *root,
                       [&](const std::string& dir, harbex::Dir& d, const std::vector<harbex::DirEntry>& entries) {
                         std::vector<std::string> names;
                         for (const auto& e : entries) {
                           if (harbex::wildMatch(want, lower(e.name)) && !harbex::isDirEntry(d, e))
                             names.push_back(e.name);
                         }
                         std::sort(names.begin(), names.end());
                         for (const auto& name : names) {
                           if (!runBody(sh, node, sh.drives.windowsPath(harbex::joinPath(dir, name)))) {
                             stopped = true;
                             return false;
                           }
                         }
                         return true;
                       });
      if (stopped) return;
      continue;
    }
    auto host = sh.hostPath(pattern);
    if (!host || !sh.host.files) continue;
    size_t sep = pattern.find_last_of("\\/");
    std::string prefix = sep == std::string::npos ? "" : pattern.substr(0, sep + 1);
    for (const auto& match : harbex::matchFiles(*sh.host.files, *host, dirs))
      if (!runBody(sh, node, prefix + harbex::baseName(match))) return;
  }
}

// Text with every leading and trailing character of chars removed.
std::string_view stripEnds(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  // The result is a view into the caller's text, which must outlive it.
  return s;
}

// Runs the body once per usable line. Returns false when the loop ended.
class LineRunner {
 public:
  LineRunner(Shell& sh, const ForNode& node, const FOptions& opts)
      : sh_(sh), node_(node), opts_(opts) {}

  bool lines(std::string_view text) {
    for (std::string_view line : splitLines(text))
      if (!one(line)) return false;
    return true;
  }

 private:
  bool one(std::string_view line) {
    long long number = count_++;
    if (number < opts_.skip || line.empty()) return true;
    if (opts_.eol && line.front() == *opts_.eol) return true;
    auto values = tokenize(line, opts_);
    if (!values) return true;
    ForBindings vars;
    for (size_t i = 0; i < values->size(); ++i) {
      int c = static_cast<unsigned char>(node_.v) + static_cast<int>(i);
      if (c > 126) break;  // past the printable ASCII letters nothing can name it
      vars.push_back({static_cast<char>(c), (*values)[i]});
    }
    NodePtr body = substitute(sh_, node_.body.get(), vars);
    return runPass(sh_, body.get());
  }

  Shell& sh_;
  const ForNode& node_;
  const FOptions& opts_;
  long long count_ = 0;
};

// The output of a command FOR /F reads, collected whole. A write that would
// make a line longer than kMaxInputLine fails as a pipe whose reader has
// gone fails, which stops the command without a word, so that endless
// output without line ends cannot fill memory.
class CommandOutput : public harbex::StringWriter {
 public:
  harbex::Result<size_t> write(std::string_view data) override {
    size_t lf = data.rfind('\n');
    size_t first = lf == std::string_view::npos ? data.size() : data.find('\n');
    if (tooLong_ || lineSoFar_ + first > kMaxInputLine + 1) {
      tooLong_ = true;
      return harbex::makeError(std::string(kLineTooLong), harbex::ErrKind::BrokenPipe);
    }
    lineSoFar_ = lf == std::string_view::npos ? lineSoFar_ + data.size() : data.size() - lf - 1;
    return StringWriter::write(data);
  }
  bool tooLong() const { return tooLong_; }

 private:
  size_t lineSoFar_ = 0;  // bytes after the last line feed
  bool tooLong_ = false;
};

void forF(Shell& sh, const ForNode& node, std::string_view set) {
  FOptions opts = parseFOptions(node.options);
  std::string squeezed = squeezeBlanks(set);
  std::string_view s = trimBlanks(squeezed);
  LineRunner runner(sh, node, opts);

  const char first = s.empty() ? 0 : s.front();
  if ((first == '`' && opts.usebackq) || (first == '\'' && !opts.usebackq)) {
    std::string command(stripEnds(s, "`'"));
    // The command keeps the outer quotes as CMD /C does.
    if (sh.host.files) command = cmdQuotes(command, sh.drives, sh.cwd, *sh.host.files);
    Shell sub = subShell(sh);
    auto out = std::make_shared<CommandOutput>();
    sub.fds[1] = std::make_shared<FDesc>(FDesc{nullptr, out});
    sub.runLine(command);
    passCancel(sh, sub);
    if (sh.cancelled) return;
    if (out->tooLong()) {
      sh.errorln(kLineTooLong);
      sh.errorlevel = 1;
      return;
    }
    // The captured output is read in place: one copy only.
    runner.lines(out->text());
    return;
  }
  if ((first == '"' && !opts.usebackq) || (first == '\'' && opts.usebackq)) {
    runner.lines(stripEnds(s, "\"'"));
    return;
  }

  std::vector<std::string> contents;
  for (const auto& word : splitArgs(set)) {
    std::string name = withoutQuotes(word);
    auto host = sh.hostPath(name);
    if (!host) continue;
    harbex::Result<std::string> text = harbex::makeError("no files");
    if (sh.host.files) {
      auto f = sh.host.files->openFile(*host, harbex::kOpenRead, 0);
      if (f) {
        text = readLines(**f);
        (void)(*f)->close();
      } else {
        text = f.error();
      }
    }
    // A directory opens but does not read; like a file that does not open,
    // it ends the loop. Ctrl+C while the file is read ends it without a word.
    if (!text) {
      if (text.error().message == kLineTooLong) {
        sh.errorln(kLineTooLong);
      } else if (!text.error().is(harbex::ErrKind::Interrupted)) {
        sh.errorln("The system cannot find the file " + name + ".");
      }
      sh.errorlevel = 1;
      return;
    }
    contents.push_back(std::move(*text));
  }
  for (const auto& text : contents)
    if (!runner.lines(text)) return;
}

}  // namespace

void runFor(Shell& sh, const ForNode& node) {
  // FOR inside FOR nests as deeply as CALL does, without a CALL to count it.
  if (stackRefused(sh)) return;
  sh.errorlevel.setFailed(false);
  std::string set = expandDelayed(sh, node.set);
  switch (node.flag) {
    case ForFlag::Lines: return forF(sh, node, set);
    case ForFlag::Range: return forRange(sh, node, set);
    case ForFlag::None:
    case ForFlag::Dirs:
    case ForFlag::Recursive:
    case ForFlag::Other: return forWords(sh, node, set);
  }
}

}  // namespace qorsh
