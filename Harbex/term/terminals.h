// The terminals a program reaches besides its standard streams: the key
// terminal the prompt's line editor reads, the full-screen terminal the
// editors draw on, and the terminal a question goes to while commands own
// the standard streams. The program entry sets a factory for each; an empty
// factory means that there is no such terminal here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Harbex/host.h"
#include "Harbex/result.h"
#include "Harbex/screen/code.h"
#include "Harbex/screen/screen.h"

namespace harbex::term {

// The code a key terminal gives for Shift+Tab (back-tab), where the
// terminal sends it apart from Tab.
constexpr screen::Code kCodeBackTab = screen::kCodeTab | 0x20000000;

// The console as a source of key codes for the line editor.
class KeyTerminal {
 public:
  virtual ~KeyTerminal() = default;
  virtual Status pause() = 0;
  virtual Result<screen::Code> readKey() = 0;
  virtual Status resume() = 0;
  virtual std::pair<int, int> size() = 0;  // columns, rows
  virtual Result<size_t> write(std::string_view data) = 0;
  // The text of a bracketed paste whose code (keyCode(KeyPaste)) readKey
  // gave, oldest first; empty when there is none.
  virtual std::string takePaste() { return {}; }
  // Gives the terminal back; later reads fail.
  virtual Status close() { return {}; }
};

using KeysOpener = std::function<Result<std::shared_ptr<KeyTerminal>>()>;
using ScreenFactory = std::function<Result<std::shared_ptr<screen::Terminal>>()>;
// Opens the terminal a question asked while commands run goes to (the
// controlling terminal), as one stream to write the question on and read
// the answer from; an error when there is none.
using TerminalOpener = std::function<Result<std::shared_ptr<File>>()>;

struct Terminals {
  KeysOpener keys;          // a key terminal of its own (PAUSE, the prompt)
  ScreenFactory screen;     // the full-screen terminal
  TerminalOpener question;  // the terminal questions go to

  Result<std::shared_ptr<screen::Terminal>> openScreen() const {
    if (!screen) return makeError("no terminal to edit on here");
    return screen();
  }
  bool hasScreen() const { return static_cast<bool>(screen); }
};

}  // namespace harbex::term
