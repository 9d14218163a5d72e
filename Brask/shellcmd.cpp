// Shell commands: :!cmd, filters (:range!cmd and the ! operator), :r !cmd,
// :w !cmd and :shell. They run through the host's shell while the key pump
// reads the keyboard, and, when their output is to be seen, in a console
// drawn over the editor.
#include <algorithm>

#include "Brask/console.h"
#include "Brask/editor.h"
#include "Brask/fileformat.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using harbex::makeError;
using harbex::Status;

constexpr std::int64_t kMiB = 1 << 20;
// A command's output read into the buffer is capped, so that a runaway one
// (:r !yes) cannot take all memory: at least this much, or four times what
// it was given.
constexpr std::int64_t kMinOutputCap = 64 * kMiB;
// Standard error is kept only to be shown.
constexpr size_t kErrorCap = 64 * 1024;
// Lines of a failed command's output shown with its failure (on the one
// status line).
constexpr size_t kShownLines = 5;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Collects what is written up to a limit; a write beyond it fails (when
// `failBeyond`), which ends the command's output, or is dropped.
class CappedWriter : public harbex::Writer {
 public:
  CappedWriter(std::int64_t cap, bool failBeyond) : cap_(static_cast<size_t>(cap)), failBeyond_(failBeyond) {}
  harbex::Result<size_t> write(std::string_view data) override {
    std::lock_guard lock(mu_);
    size_t room = cap_ - std::min(cap_, text_.size());
    text_.append(data.substr(0, room));
    if (data.size() > room) {
      over_ = true;
      if (failBeyond_) return makeError("the output is too large");
    }
    return data.size();
  }
  std::string take() {
    std::lock_guard lock(mu_);
    return std::move(text_);
  }
  bool over() {
    std::lock_guard lock(mu_);
    return over_;
  }

 private:
  std::mutex mu_;
  std::string text_;
  size_t cap_;
  bool failBeyond_;
  bool over_ = false;
};

harbex::Error noShell() {
  return makeError("E319: Sorry, the command is not available in this version: there is no shell");
}

// The shown form of one output line: no line-end CR, no control
// characters, not longer than a screen could show.
std::string shownLine(std::string_view line) {
  constexpr size_t kLongest = 200;
  std::string out;
  for (char c : line.substr(0, kLongest))
    if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
  return out;
}

}  // namespace

// The lines of a command's output ("\n" ends a line; a final one makes no
// empty line), followed by the failure.
std::vector<std::string> outputLines(std::string_view output, const harbex::Status& failure) {
  std::vector<std::string> lines;
  if (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  while (!output.empty() && lines.size() < kShownLines) {
    size_t nl = output.find('\n');
    lines.push_back(shownLine(output.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    output.remove_prefix(nl + 1);
  }
  if (!failure) lines.push_back("shell returned: " + failure.error().message);
  return lines;
}

std::optional<Status> Editor::shellCall(std::string_view name, const LineRange& r, bool force,
                                        std::string_view arg) {
  if (name == "!") return bang(r, arg);
  if (name == "shell") return runShell();
  // ":r!cmd" reads the command's output too, never a file named cmd.
  if (name == "read" && (force || (!arg.empty() && arg.front() == '!')))
    return readCommand(r.last, force ? arg : arg.substr(1));
  if (name == "write" && !arg.empty() && arg.front() == '!') return writeToCommand(r, arg.substr(1));
  return std::nullopt;
}

harbex::Result<std::string> Editor::shellCommand(std::string_view text) {
  if (!shell_) return noShell();
  std::string out;
  text = trim(text);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '!') {
      out += '!';
      ++i;
    } else if (text[i] == '!') {
      if (lastShell_.empty()) return makeError("E34: No previous command");
      out += lastShell_;
    } else {
      out += text[i];
    }
  }
  if (trim(out).empty()) return makeError("E471: Argument required");
  lastShell_ = out;
  return out;
}

const std::shared_ptr<KeyPump>& Editor::keyPump() {
  if (!pump_) pump_ = std::make_shared<KeyPump>(screen_);
  return pump_;
}

Status Editor::bang(const LineRange& r, std::string_view text) {
  auto command = shellCommand(text);
  if (!command) return command.error();
  if (r.count > 0) return filter(r.first - 1, r.last - 1, *command);
  std::vector<std::string> header;
  if (modified()) header.push_back("[No write since last change]");
  header.push_back(":!" + *command);
  onConsole(*command, header, std::nullopt);
  return {};
}

CommandRun Editor::runCommand(const std::string& command, std::string input) {
  std::int64_t cap = std::max<std::int64_t>(kMinOutputCap, 4 * static_cast<std::int64_t>(input.size()));
  auto out = std::make_shared<CappedWriter>(cap, true);
  auto err = std::make_shared<CappedWriter>(static_cast<std::int64_t>(kErrorCap), false);
  ShellIO io{std::make_shared<harbex::StringReader>(std::move(input)), out, err, keyPump()->start()};
  Status s = shell_->run(command, io);
  keyPump()->finish();
  CommandRun run{out->take(), err->take(), s};
  if (out->over()) {
    run.out.clear();
    run.status = makeError("The command's output is over " + std::to_string(cap / kMiB) +
                           " MB: nothing was changed");
    run.over = true;
  }
  return run;
}

namespace {

// The error of a failed command whose output was to go into the buffer:
// what it said on standard error (or else its output) and the failure.
harbex::Error commandFailure(const CommandRun& run) {
  if (run.over) return run.status.error();
  std::vector<std::string> lines = outputLines(run.err.empty() ? run.out : run.err, run.status);
  std::string text;
  for (const auto& l : lines) text += (text.empty() ? "" : " | ") + l;
  return makeError(text);
}

std::vector<Line> outputAsLines(std::string_view bytes, LineId firstId) {
  DecodedFile d = decodeFile(bytes, firstId);
  std::vector<Line> lines;
  size_t n = std::min(static_cast<size_t>(d.lineCount), d.lines.size());
  lines.reserve(n);
  d.lines.forEach(0, n, [&](const Line& l, LineId) {
    lines.push_back(l);
    return true;
  });
  return lines;
}

// The lines [first, last] as a command reads them: LF line ends.
std::string linesAsInput(const LineTree& text, std::int64_t first, std::int64_t last) {
  harbex::StringWriter w;
  (void)writeLines(w, text, static_cast<size_t>(first), static_cast<size_t>(last) + 1, false);
  return w.text();
}

}  // namespace

Status Editor::filter(std::int64_t first, std::int64_t last, const std::string& command) {
  std::string input = linesAsInput(text_, first, last);
  CommandRun run = runCommand(command, std::move(input));
  if (!run.status) return commandFailure(run);
  replaceLines(first, last + 1, outputAsLines(run.out, 1));
  cur_.line = std::min(first, lineCount() - 1);
  cur_.col = firstNonBlank(cur_.line);
  std::int64_t n = last - first + 1;
  if (n > 2) setMessage(std::to_string(n) + " lines filtered");
  return {};
}

Status Editor::readCommand(std::int64_t after, std::string_view text) {
  auto command = shellCommand(text);
  if (!command) return command.error();
  CommandRun run = runCommand(*command, "");
  if (!run.status) return commandFailure(run);
  std::vector<Line> lines = outputAsLines(run.out, 1);
  if (lines.empty()) return {};
  std::int64_t at = std::clamp<std::int64_t>(after, 0, lineCount());
  replaceLines(at, at, std::move(lines));
  cur_ = Pos{at, firstNonBlank(at)};
  return {};
}

Status Editor::writeToCommand(const LineRange& r, std::string_view text) {
  auto command = shellCommand(text);
  if (!command) return command.error();
  std::int64_t first = r.count == 0 ? 0 : r.first - 1, last = r.count == 0 ? lineCount() - 1 : r.last - 1;
  std::string input = linesAsInput(text_, first, last);
  onConsole(*command, {":w !" + *command}, std::move(input));
  return {};
}

Status Editor::runShell() {
  if (!shell_) return noShell();
  auto console = std::make_shared<Console>(screen_, keyPump());
  console->showLine("");
  ShellIO io{console, console, nullptr, keyPump()->start()};
  Status s = shell_->interactive(io);
  keyPump()->finish();
  leaveConsole(*console);
  if (!s) return makeError("shell returned: " + s.error().message);
  return {};
}

void Editor::onConsole(const std::string& command, const std::vector<std::string>& header,
                       std::optional<std::string> input) {
  auto console = std::make_shared<Console>(screen_, keyPump());
  for (const auto& h : header) (void)console->write(h + "\n");
  std::shared_ptr<harbex::Reader> in = console;
  if (input) in = std::make_shared<harbex::StringReader>(std::move(*input));
  ShellIO io{in, console, nullptr, keyPump()->start()};
  Status s = shell_->run(command, io);
  keyPump()->finish();
  if (!s) console->showLine("shell returned: " + s.error().message);
  console->showLine("Press ENTER or type command to continue");
  leaveConsole(*console);
  Code k = rawKey();
  if (k == ' ' || k == scr::kCodeEnter || k == scr::kCodeEscape || k == scr::ctrlCode('c') ||
      k == scr::ctrlCode('j'))
    return;
  queue_.push_front(k);
}

void Editor::leaveConsole(Console& console) {
  // Keys typed for the command and never entered are the editor's.
  std::vector<Code> keys = console.close();
  queue_.insert(queue_.begin(), keys.begin(), keys.end());
}

}  // namespace brask
