#include "Qorsh/set.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Qorsh/arith.h"
#include "Qorsh/readline.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

constexpr std::string_view kSyntaxError = "The syntax of the command is incorrect.";

// "name=value" in quotes, with anything after the closing quote: keeps what
// lies between the first and the last quote. Without a closing quote the
// opening one goes alone ("set "q=a^" sets q).
std::string_view unquoteAssignment(std::string_view text) {
  if (text.empty() || text.front() != '"') return text;
  size_t last = text.rfind('"');
  if (last == 0) return text.substr(1);
  return text.substr(1, last - 1);
}

// The text SET /P shows: without the double quotes it is enclosed in
// (set /p name="Your name: "), blanks after the closing one ignored.
std::string_view promptText(std::string_view text) {
  std::string_view t = trimRightBlanks(text);
  // A lone quote is both front and back; the size test keeps it as text to show.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return text;
}

void listVars(Shell& sh, std::string_view prefix) {
  std::string key = upper(trimBlanks(prefix));
  std::vector<const std::pair<const std::string, EnvVar>*> found;
  // The drives' directories ("=C:") are not listed.
  for (const auto& entry : sh.vars)
    if (std::string_view(entry.first).starts_with(key) && entry.first[0] != '=') {
      found.push_back(&entry);
    }
  if (found.empty()) {
    sh.errorln("Environment variable " + std::string(trimBlanks(prefix)) + " not defined");
    sh.errorlevel = 1;
    return;
  }
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string out;
  for (auto* e : found) out += e->second.name + "=" + e->second.value + "\r\n";
  sh.out(out);
}

class ShellVars : public ArithVars {
 public:
  explicit ShellVars(Shell& sh) : sh_(sh) {}
  std::optional<std::string> get(std::string_view name) override { return sh_.getVar(name); }
  void set(std::string_view name, std::string value) override {
    sh_.setVar(name, std::move(value));
  }

 private:
  Shell& sh_;
};

}  // namespace

void biSet(Shell& sh, std::string_view args) {
  std::string_view text = trimLeftBlanks(args);
  if (text.size() >= 2 && text[0] == '/') {
    // No blank is needed after the letter: /a1+2 evaluates 1+2. Text with another letter, such as
    // /x=1, goes on as an ordinary assignment to the name /x.
    char sw = asciiLower(text[1]);
    if (sw == 'a') return setArith(sh, text.substr(2));
    if (sw == 'p') return setPrompt(sh, text.substr(2));
  }
  text = unquoteAssignment(text);
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return listVars(sh, text);
  if (eq == 0) {
    sh.errorln(kSyntaxError);
    sh.errorlevel = 1;
    return;
  }
  std::string_view name = text.substr(0, eq), value = text.substr(eq + 1);
  if (value.empty())
    sh.removeVar(name);
  else
    sh.setVar(name, std::string(value));
}

void setPrompt(Shell& sh, std::string_view text) {
  text = unquoteAssignment(trimLeftBlanks(text));
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    sh.errorln(kSyntaxError);
    sh.errorlevel = 1;
    return;
  }
  sh.out(promptText(text.substr(eq + 1)));
  auto in = sh.reader(0);
  harbex::EmptyReader none;
  LineRead got = readLineFrom(in ? *in : static_cast<harbex::Reader&>(none));
  bool interrupted = got.error && got.error->is(harbex::ErrKind::Interrupted);
  if (got.tooLong) sh.errorln(kLineTooLong);
  if (!got.hasLine() || interrupted || got.tooLong) {
    sh.errorlevel = 1;
    return;
  }
  // With no name ("set /p =text <nul") the text is only shown.
  std::string_view name = text.substr(0, eq);
  if (!name.empty()) sh.setVar(name, std::move(got.line));
}

void setArith(Shell& sh, std::string_view text) {
  std::string expr(trimBlanks(text));
  // Quotes go wherever they stand: "x=5", y=x*2 is evaluated as x=5, y=x*2.
  std::erase(expr, '"');
  ShellVars vars(sh);
  auto r = evalArith(expr, vars);
  if (!r) {
    sh.errorln(r.error().message);
    sh.errorlevel = arithErrorLevel(r.error());
    return;
  }
  if (!sh.batch && sh.interactive) sh.out(std::to_string(*r));
}

}  // namespace qorsh
