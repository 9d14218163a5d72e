// Fuzz target: the prompt's line editor driven by keys and bracketed pastes,
// with colours, lines that continue an entry and the menu of completions,
// on a terminal whose width changes between keys: nothing may crash or hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/term/terminals.h"
#include "Qorsh/lineedit.h"
#include "Qorsh/promptlines.h"

namespace {

using namespace harbex::screen;

class FuzzKeys : public harbex::term::KeyTerminal {
 public:
  harbex::Status pause() override { return {}; }
  harbex::Status resume() override { return {}; }
  harbex::Result<Code> readKey() override {
    if (keys.empty()) return harbex::makeError("no more keys", harbex::ErrKind::Eof);
    Code c = keys.front();
    keys.pop_front();
    return c;
  }
  std::pair<int, int> size() override { return {cols, rows}; }
  harbex::Result<size_t> write(std::string_view data) override { return data.size(); }
  std::string takePaste() override {
    if (pastes.empty()) return {};
    std::string text = std::move(pastes.front());
    pastes.pop_front();
    return text;
  }

  std::deque<Code> keys;
  std::deque<std::string> pastes;
  int cols = 80, rows = 24;
};

const Code kKeys[] = {
    kCodeEnter, kCodeTab, kCodeBackspace, kCodeEscape, kCodeUp, kCodeDown, kCodeLeft, kCodeRight,
    kCodeHome, kCodeEnd, kCodePgUp, kCodePgDn, kCodeInsert, kCodeDelete, harbex::term::kCodeBackTab,
    keyCode(KeyF1), keyCode(KeyF2), keyCode(KeyF3), keyCode(KeyF4), keyCode(KeyF5), keyCode(KeyF7),
    keyCode(KeyF8), keyCode(KeyF9), ctrlCode('c'), ctrlCode('r'), ctrlCode('g'), ctrlCode('z'),
    ctrlCode(kCodeLeft), ctrlCode(kCodeRight),
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto t = std::make_shared<FuzzKeys>();
  // 0xF0 and up: a key of the table (by the next byte); 0xEF: a paste of
  // the next byte's count of bytes; 0xEE: a new width; others: a character.
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b >= 0xF0 && i + 1 < size) {
      t->keys.push_back(kKeys[data[++i] % (sizeof kKeys / sizeof kKeys[0])]);
    } else if (b == 0xEF && i + 1 < size) {
      ++i;
      size_t n = std::min<size_t>(data[i], size - i - 1);
      t->pastes.emplace_back(reinterpret_cast<const char*>(data + i + 1), n);
      t->keys.push_back(keyCode(KeyPaste));
      i += n;
    } else if (b == 0xEE && i + 1 < size) {
      t->cols = 1 + data[++i] % 100;
      t->rows = 1 + data[i] % 7;
    } else {
      t->keys.push_back(b);
    }
  }
  qorsh::LineEditor ed(t);
  ed.setContinuation(qorsh::entryContinues, "More? ");
  ed.takePastes(true);
  ed.setMenuCompleter([](std::string_view before) {
    qorsh::CompletionSet set;
    set.commonFirst = before.size() % 2 == 0;
    for (std::string_view w : {"alpha", "alphabet", "\xE4\xB8\xAD\xE6\x96\x87", "a\xCC\x81x"}) {
      set.items.push_back({std::string(before) + std::string(w), std::string(w), "note"});
    }
    return set;
  });
  ed.setPainter([](std::string_view text) {
    std::vector<qorsh::Paint> paints(text.size());
    for (size_t i = 0; i < text.size(); ++i) paints[i] = static_cast<qorsh::Paint>(text[i] & 7);
    return paints;
  });
  // Each line read takes a key at least; an end of the keys ends them.
  for (size_t lines = 0; lines <= size; ++lines) {
    auto got = ed.readLine("C:\\>");
    if (!got && got.error().is(harbex::ErrKind::Eof)) break;
    if (got) ed.remember({*got});
  }
  return 0;
}
