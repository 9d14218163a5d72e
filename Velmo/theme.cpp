#include "Velmo/theme.h"

namespace velmo {

using harbex::screen::Attr;
using harbex::screen::AttrBold;
using harbex::screen::AttrReverse;
using harbex::screen::AttrUnderline;
using harbex::screen::Color;

namespace {

// What each slot looks like without colours.
constexpr Attr kMono[kSlots] = {
    0,                                       // text
    AttrReverse,                             // selected
    0,                                       // frame
    AttrReverse,                             // title
    AttrReverse,                             // scroll bar
    0,                                       // thumb
    AttrReverse,                             // menu
    AttrReverse | AttrBold | AttrUnderline,  // menu hot letter
    0,                                       // highlighted menu item
    AttrBold | AttrUnderline,                // its hot letter
    AttrReverse,                             // disabled item
    0,                                       // highlighted disabled item
    AttrReverse,                             // status line
    AttrReverse,                             // dialog
    AttrReverse | AttrBold | AttrUnderline,  // dialog hot letter
    0,                                       // field
    AttrReverse,                             // selected field text
    AttrReverse,                             // button
    AttrReverse | AttrBold,                  // focused button
    0,                                       // shadow
    0,                                       // help text
    AttrBold,                                // help link
    AttrReverse,                             // selected help link
};

}  // namespace

Palette editPalette(Color t, Color b) {
  return {{
      {t, b}, {b, t}, {t, b}, {b, t},     // text, selected, frame, title
      {0, 7}, {0, 7},                     // scroll bar, thumb
      {0, 7}, {15, 7}, {7, 0}, {15, 0},   // menu, hot, highlighted, its hot
      {8, 7}, {8, 0},                     // disabled, highlighted disabled
      {0, 3},                             // status line
      {0, 7}, {15, 7}, {0, 7}, {7, 0},    // dialog, hot, field, selected field
      {0, 7}, {15, 7},                    // button, focused button
      {8, 0},                             // shadow
      {t, b}, {15, b}, {b, t},            // help text, link, selected link
  }};
}

harbex::screen::Cell styled(const Theme& theme, int slot, char32_t r) {
  harbex::screen::Cell c;
  c.rune = r;
  if (theme.colors <= 0) {
    // The terminal's own colours, readable whatever they are.
    c.fg = harbex::screen::ColorDefault;
    c.bg = harbex::screen::ColorDefault;
    c.attr = kMono[slot];
    return c;
  }
  Color fg = theme.pal[static_cast<size_t>(slot)].fg;
  Color bg = theme.pal[static_cast<size_t>(slot)].bg;
  if (theme.colors < 16) {
    if (fg > 7 && fg == bg + 8) c.attr = AttrBold;
    if (fg >= 8) fg = (fg == 8 && bg == 0) ? 7 : static_cast<Color>(fg - 8);
    bg = static_cast<Color>(bg & 7);
  }
  c.fg = fg;
  c.bg = bg;
  return c;
}

}  // namespace velmo
