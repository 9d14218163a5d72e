/*
 * Turns the bytes of the settings file into a Settings value and back. Parsing starts from the
 * defaults and overwrites a field only when a line holds a usable value, so one bad line doesn't
 * spoil the rest. Key names and key mode words must match in both directions, or saved settings
 * would not read back.
 */
#include "Velmo/settings.h"

#include <charconv>

#include "Harbex/strings.h"

namespace velmo {

namespace {

std::string_view trim(std::string_view s) {
  // '\r' is in the set so that lines ending in CRLF parse like the others.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// std::from_chars takes no leading '+', so it is stripped here; "+-2" is refused because the rest
// would read as -2. The whole text must be a number that fits a long, so "4x" and an empty value
// fail.
bool parseInt(std::string_view s, long& v) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return false;
  }
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

const char* const kColorNames[16] = {"Black", "Blue",    "Green",   "Cyan",  "Red",   "Magenta",
                                     "Brown", "White",   "Gray",    "BrBlue", "BrGreen",
                                     "BrCyan", "BrRed",  "Pink",    "Yellow", "BrWhite"};

std::string_view keyModeName(KeyMode k) { return k == KeyMode::WordStar ? "wordstar" : "modern"; }

Settings parseSettings(std::string_view data) {
  Settings s;
  for (std::string_view line : harbex::splitOn(data, '\n')) {
    line = trim(line);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    // The value of Keys is a word, so it must be handled before parseInt turns the line away.
    if (key == "Keys") {
      std::string v = lowerAscii(value);
      if (v == "modern") s.keys = KeyMode::Modern;
      if (v == "wordstar") s.keys = KeyMode::WordStar;
      continue;
    }
    long v = 0;
    if (!parseInt(value, v)) continue;
    // The range is checked on the long, before the cast could cut it down. When a key repeats, the
    // last usable value wins.
    if (key == "TextColor" && v >= 0 && v <= 15) s.text = static_cast<harbex::screen::Color>(v);
    if (key == "BackColor" && v >= 0 && v <= 15) s.back = static_cast<harbex::screen::Color>(v);
    if (key == "TabStops" && v >= 1 && v <= 99) s.tabStops = static_cast<int>(v);
    if (key == "ScrollBars") s.scrollBars = v != 0;
    if (key == "WrapLines") s.wrap = v != 0;
    if (key == "LineNumbers") s.lineNumbers = v != 0;
  }
  return s;
}

std::string encodeSettings(const Settings& s) {
  return "[Velmo]\nTextColor=" + std::to_string(s.text) + "\nBackColor=" + std::to_string(s.back) +
         "\nScrollBars=" + (s.scrollBars ? "1" : "0") + "\nTabStops=" + std::to_string(s.tabStops) +
         "\nKeys=" + std::string(keyModeName(s.keys)) + "\n" +
         // Written only when on, so that a file without them reads the same.
         (s.wrap ? "WrapLines=1\n" : "") + (s.lineNumbers ? "LineNumbers=1\n" : "");
}

}  // namespace velmo
