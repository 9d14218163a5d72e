// Colours: the palette slots every part of the screen is drawn in, their
// default colours, and how a slot looks on colour, 8-colour and monochrome
// terminals.
#pragma once

#include <array>

#include "Harbex/screen/screen.h"

namespace velmo {

enum PaletteSlot : int {
  SlotText = 0,
  SlotSelected = 1,
  SlotFrame = 2,
  SlotTitle = 3,
  SlotScrollBar = 4,
  SlotThumb = 5,
  SlotMenu = 6,
  SlotMenuHot = 7,
  SlotMenuLit = 8,
  SlotMenuLitHot = 9,
  SlotMenuDisabled = 10,
  SlotMenuLitDisabled = 11,
  SlotStatus = 12,
  SlotDialog = 13,
  SlotDialogHot = 14,
  SlotField = 15,
  SlotFieldLit = 16,
  SlotButton = 17,
  SlotButtonLit = 18,
  SlotShadow = 19,
  SlotHelp = 20,
  SlotHelpLink = 21,
  SlotHelpLinkLit = 22,
  kSlots = 23,
};

struct SlotColors {
  harbex::screen::Color fg = 0;
  harbex::screen::Color bg = 0;
};
using Palette = std::array<SlotColors, kSlots>;

// The default palette for a text colour and a background colour.
Palette editPalette(harbex::screen::Color text, harbex::screen::Color back);

struct Theme {
  int colors = 0;  // 0: monochrome, in the terminal's own colours; below 16: eight colours
  Palette pal = editPalette(7, 1);
};

// A cell of character r drawn in a slot.
harbex::screen::Cell styled(const Theme& theme, int slot, char32_t r);

}  // namespace velmo
