// The styles of a screen captured with its attributes (capture-pane -e),
// character by character, for tests that check colours.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The style of each character of a screen captured with its attributes
// (capture-pane -e), as SGR parameters in a fixed order: bold, underline,
// foreground, background ("1;32", "4", "1;37;41"; empty for none).
struct StyledText {
  std::string text;
  std::vector<std::string> styles;  // one per byte of text

  explicit StyledText(std::string_view captured) {
    bool bold = false, underline = false;
    int fg = -1, bg = -1;
    for (size_t i = 0; i < captured.size();) {
      if (captured.compare(i, 2, "\x1b[") == 0) {
        size_t end = captured.find('m', i);
        std::stringstream params(std::string(captured.substr(i + 2, end - i - 2)));
        std::string p;
        bool any = false;
        while (std::getline(params, p, ';')) {
          any = true;
          int n = p.empty() ? 0 : std::stoi(p);
          if (n == 0) bold = underline = false, fg = bg = -1;
          else if (n == 1) bold = true;
          else if (n == 4) underline = true;
          else if (n == 22) bold = false;
          else if (n == 24) underline = false;
          else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) fg = n;
          else if (n == 39) fg = -1;
          else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) bg = n;
          else if (n == 49) bg = -1;
        }
        if (!any) bold = underline = false, fg = bg = -1;
        i = end + 1;
        continue;
      }
      std::string style;
      auto add = [&style](const std::string& part) { style += (style.empty() ? "" : ";") + part; };
      if (bold) add("1");
      if (underline) add("4");
      if (fg >= 0) add(std::to_string(fg));
      if (bg >= 0) add(std::to_string(bg));
      text += captured[i++];
      styles.push_back(style);
    }
  }

  // The style of the first place the piece shows, when all of it has that
  // one style; "mixed" otherwise, "missing" when it does not show.
  std::string of(std::string_view piece, size_t from = 0) const {
    size_t at = text.find(piece, from);
    if (at == std::string::npos) return "missing";
    for (size_t i = at; i < at + piece.size(); ++i) {
      if (styles[i] != styles[at]) return "mixed";
    }
    return styles[at];
  }
};

}  // namespace e2e
