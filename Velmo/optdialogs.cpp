// The Options menu's dialogs: Display (colours, scroll bars, tab stops) and
// Keys (the modern or the WordStar key map). Both keep what they set in the
// settings file.
#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/help.h"

namespace velmo {

namespace {

std::vector<std::string> colorNames() { return {std::begin(kColorNames), std::end(kColorNames)}; }

// The tab stops typed: a decimal number from 1 to 99, else 0.
int tabStopsOf(std::string_view s) {
  int64_t v = decimal(trimmed(s));
  return v >= 1 && v <= 99 ? static_cast<int>(v) : 0;
}

}  // namespace

void Editor::displayDialog() {
  Dialog d;
  d.title = "Display";
  d.w = 60;
  d.h = 20;
  d.addLabel(2, 1, "Colors");
  d.addLabel(4, 3, "Normal Text");
  d.addLabel(24, 2, "&Foreground");
  d.addList("fg", 24, 4, 10, 5, colorNames(), settings.text);
  d.addLabel(40, 2, "&Background");
  d.addList("bg", 40, 4, 10, 5, colorNames(), settings.back);
  d.addLabel(2, 10, "Display Options");
  d.addCheck("scroll", 4, 12, "&Scroll Bars", settings.scrollBars);
  d.addLabel(28, 12, "&Tab Stops:");
  d.addField("tabs", 40, 12, 3, 2, std::to_string(settings.tabStops));
  d.addCheck("wrap", 4, 14, "&Wrap long lines", settings.wrap);
  d.addCheck("numbers", 28, 14, "&Line numbers", settings.lineNumbers);
  addButtons(d, {"OK", "Cancel", "&Help"});
  int tabs = 0;
  for (;;) {
    if (auto id = runDialogWithHelp(d); !id || *id != "ok") return;
    tabs = tabStopsOf(d.find("tabs")->textUtf8());
    if (tabs > 0) break;
    msgBox("", {"Tab Stops must be a number from 1 to 99"}, kOkHelp);
  }
  // The cursor and the anchor stay on their characters when the tab stops
  // change.
  size_t cursorIndex = colIndex(cy, cx).index, anchorIndex = colIndex(ay, ax).index;
  int64_t cursorPast = cx - indexCol(cy, cursorIndex);
  settings.text = static_cast<harbex::screen::Color>(d.find("fg")->pick);
  settings.back = static_cast<harbex::screen::Color>(d.find("bg")->pick);
  settings.scrollBars = d.find("scroll")->checked;
  settings.tabStops = tabs;
  settings.wrap = d.find("wrap")->checked;
  settings.lineNumbers = d.find("numbers")->checked;
  applySettings();
  cx = want = indexCol(cy, cursorIndex) + cursorPast;
  ax = indexCol(ay, anchorIndex);
  layout();
  show();
  saveSettings();
}

void Editor::keysDialog() {
  Dialog d;
  d.title = "Keys";
  // Wide enough for the modern map's line inside the frame.
  d.w = 64;
  d.h = 12;
  d.addLabel(2, 1, "Shortcut keys");
  d.addOptions("keys", 4, 3,
               {"&Modern: Ctrl+N, Ctrl+S, Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V",
                "&WordStar: Ctrl+Q,F finds, Ctrl+Y deletes a line"},
               settings.keys == KeyMode::WordStar ? 1 : 0);
  addButtons(d, {"OK", "Cancel", "&Help"});
  if (auto id = runDialogWithHelp(d); !id || *id != "ok") return;
  settings.keys = d.find("keys")->choice == 1 ? KeyMode::WordStar : KeyMode::Modern;
  prefix = 0;
  saveSettings();
}

}  // namespace velmo
