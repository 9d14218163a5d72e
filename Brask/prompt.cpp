// The bottom-line prompt of ":", "/" and "?".
#include "Brask/editor.h"
#include "Brask/utf8.h"
#include "Brask/history.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using scr::ctrlCode;

// Removes one whole code point: the trailing bytes of the form 10xxxxxx first, then the lead byte,
// so C3 A9 goes as a unit. An empty string stays empty.
void dropLastChar(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

}  // namespace

std::optional<std::string> Editor::readLineWith(std::string_view prompt, std::string_view initial,
                                                const std::function<void(const std::string&)>& changed) {
  // The destructor clears the flag on every way out, so no return below has to.
  struct Active {
    bool& flag;
    explicit Active(bool& f) : flag(f) { flag = true; }
    ~Active() { flag = false; }
  } active(cmdActive_);
  std::string text(initial);
  // Both search prompts, "/" and "?", share one history.
  char kind = prompt == ":" ? ':' : '/';
  PromptHistory& history = kind == ':' ? cmdHistory_ : searchHistory_;
  std::optional<PromptHistory::Walk> walk;
  std::string shown = text;
  for (;;) {
    // Reported before the next key is read, and only when the text differs from the last round;
    // the initial text is not reported.
    if (changed && text != shown) changed(text);
    shown = text;
    cmdline_ = std::string(prompt) + text;
    Code k = key();
    if (k == scr::kCodeUp || k == scr::kCodeDown) {
      // A walk starts from the text typed so far and lasts while only Up and Down are pressed;
      // another key ends it.
      if (!walk) walk = history.begin(text);
      if (auto line = k == scr::kCodeUp ? history.older(*walk) : history.newer(*walk)) text = *line;
      continue;
    }
    walk.reset();
    switch (k) {
      case scr::kCodeEnter:
      case ctrlCode('j'): remember(kind, text); return text;
      case scr::kCodeBackspace:
      case ctrlCode('h'):
        // Backspace on an empty prompt cancels it, like Escape.
        if (text.empty()) return std::nullopt;
        dropLastChar(text);
        break;
      case scr::kCodeEscape:
      case ctrlCode('c'): return std::nullopt;
      case ctrlCode('u'): text.clear(); break;
      case ctrlCode('v'):
        // The next key is taken literally, bypassing the switch, so a control character can be
        // entered.
        if (auto c = scr::runeOf(key())) appendUtf8(text, *c);
        break;
      case ctrlCode('w'):
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && text.back() != ' ') text.pop_back();
        break;
      case kPasteCode:
        // The prompt holds one line: the paste up to its first line end,
        // without control characters.
        for (char c : pasted_.substr(0, pasted_.find_first_of("\r\n")))
          if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) text += c;
        pasted_.clear();
        break;
      default:
        if (k >= 0 && k <= 0x10FFFF) appendUtf8(text, static_cast<char32_t>(k));
    }
  }
}

}  // namespace brask
