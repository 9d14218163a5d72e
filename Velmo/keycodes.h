// The key-code reference: what each key sends on a terminal, in the
// Windows console and in a browser, and the Key Codes help page built
// from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/screen/screen.h"

namespace velmo {

struct KeyCodeRow {
  std::string name;
  harbex::screen::Event event;  // what the terminal layer delivers
  std::string seq;              // the bytes a terminal sends; empty: none
  uint16_t vk = 0;              // Windows virtual-key code; 0: none
  char32_t ch = 0;              // the character the Windows console reports
  std::string web;              // the browser's key name; empty: none
  std::string webCode;          // the browser's physical key code
  std::string note;
};

// The 84 rows of the reference.
std::vector<KeyCodeRow> keyCodes();
// Bytes as the reference shows them: "ESC [ A", "^A", "-" for none.
std::string showSeq(std::string_view bytes);
// The Key Codes help page.
std::string keyCodesTopic();

}  // namespace velmo
