// The user's settings and their small ini-style file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Harbex/screen/screen.h"

namespace velmo {

enum class KeyMode : uint8_t { Modern = 0, WordStar = 1 };

// "wordstar" or "modern".
std::string_view keyModeName(KeyMode k);

struct Settings {
  harbex::screen::Color text = 7;  // White
  harbex::screen::Color back = 1;  // Blue
  bool scrollBars = true;
  int tabStops = 8;  // 1 to 99
  KeyMode keys = KeyMode::Modern;
  bool wrap = false;         // long lines go on in the rows below
  bool lineNumbers = false;  // a column of line numbers left of the text

  bool operator==(const Settings&) const = default;
};

// The colour names, 0 to 15.
extern const char* const kColorNames[16];

// Settings from the file's bytes; anything unreadable keeps its default.
Settings parseSettings(std::string_view data);
// The file's bytes.
std::string encodeSettings(const Settings& s);

}  // namespace velmo
