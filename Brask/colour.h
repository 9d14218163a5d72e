// The host's colouring of the text being edited: for a line of a buffer
// with a given name, the runs of characters and how each is drawn. The
// editor asks only for the lines it draws, and draws a marked character
// (the visual selection, a match of a search) as marked, without colour.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/screen/screen.h"

namespace brask {

struct ColourRun {
  std::int64_t start = 0;   // from 0, in characters of the line
  std::int64_t length = 0;  // in characters
  harbex::screen::Color fg = harbex::screen::ColorDefault;
  harbex::screen::Color bg = harbex::screen::ColorDefault;
  harbex::screen::Attr attr = 0;
};

// The runs of one line of a buffer named name (empty for a buffer without
// one), in order and not overlapping; none for a text it does not colour.
using Colourer = std::function<std::vector<ColourRun>(const std::string& name, std::u32string_view line)>;

// Lines longer than this are drawn without colour.
constexpr std::int64_t kMaxColouredLine = 10000;

}  // namespace brask
