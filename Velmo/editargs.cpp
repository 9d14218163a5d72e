/*
 * Turns the EDIT command's words into options and a file name, and runs one editing session with
 * them. parseEditArgs stops at the first word it can't accept. runEdit opens the screen, builds
 * the editor on it and loads the file if one was named. Once the screen is open, every return
 * comes after the terminal is closed, so the caller can print the error on a normal screen.
 */
#include "Velmo/editargs.h"

#include "Harbex/screen/screen.h"
#include "Velmo/editor.h"

namespace velmo {

namespace {

std::string upperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

}  // namespace

harbex::Result<EditArgs> parseEditArgs(const std::vector<std::string>& words) {
  EditArgs args;
  bool namesOnly = false;
  for (const std::string& w : words) {
    bool isName = namesOnly;
    if (!namesOnly && w == "--") {
      namesOnly = true;
      continue;
    }
    if (!isName && w.size() > 1 && (w[0] == '/' || w[0] == '-')) {
      std::string s = upperAscii(w.substr(1));
      if (s == "B") {
        args.mono = true;
        continue;
      }
      if (s == "NOHI") {
        args.noHi = true;
        continue;
      }
      if (s == "G" || s == "H") continue;
      // An unknown word with "-" is an error, but one with "/" is only when it has a single
      // letter. "/q" is refused, while "/etc/fstab" goes on as a file name.
      if (w[0] == '-' || w.size() == 2) {
        return harbex::makeError("unknown option " + w + ": use /B, /NOHI, /G or /H");
      }
    }
    if (!args.file.empty()) {
      return harbex::makeError("Velmo edits one file: " + args.file + " and " + w + " given");
    }
    args.file = w;
  }
  return args;
}

harbex::Status runEdit(const harbex::term::Terminals& terminals, std::shared_ptr<Files> files,
                       std::shared_ptr<Config> config, const EditArgs& args, bool crlf,
                       Checker check) {
  auto term = terminals.openScreen();
  if (!term) return term.error();
  Options opts;
  opts.mono = args.mono;
  opts.noHi = args.noHi;
  opts.config = std::move(config);
  opts.crlf = crlf;
  opts.check = std::move(check);
  Editor ed(term->get(), std::move(files), std::move(opts));
  if (!args.file.empty()) {
    if (auto st = ed.open(args.file); !st) {
      (void)(*term)->close();
      return st;
    }
  }
  harbex::Status st = ed.run();
  harbex::Status closed = (*term)->close();
  // An error from the session comes before one from closing the terminal.
  if (!st) {
    if (!ed.modified()) return st;
    return harbex::makeError(st.error().message + " (the changes were not saved)");
  }
  // The input ended (the terminal went away) before the user left.
  if (!ed.quit && ed.modified()) {
    return harbex::makeError("the terminal went away (the changes were not saved)");
  }
  return closed;
}

}  // namespace velmo
