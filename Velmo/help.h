// The help viewer: topics of plain text in which "<name>" links to another
// topic, the generated Keyboard and Key Codes pages, and the About box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Velmo/settings.h"

namespace velmo {

class Editor;

// Shows the help topic over the editing screen until the user leaves it
// with Esc. A screen error ends it (the editing loop meets it again at its
// next flush or read).
void helpFor(Editor& ed, std::string_view topic);
// The About box.
void cmdAbout(Editor& ed);

// A link in a topic: on line y, from the "<" at x0 to just after the ">"
// at x1 (byte indexes; the topics are ASCII).
struct HelpLink {
  int y = 0;
  int x0 = 0;
  int x1 = 0;
  std::string name;

  bool operator==(const HelpLink&) const = default;
};

// The name a menu label or a dialog gives names: the first "&" and a final
// "..." dropped; the empty name is "Getting Started".
std::string topicName(std::string_view name);

struct HelpTopic {
  std::string title;
  std::string text;
};
// A topic's title and text; an unknown name shows Getting Started's text
// under that name.
HelpTopic topicText(std::string_view name, KeyMode keys);
// The text of a topic from the table; empty for an unknown name.
std::string_view tableTopic(std::string_view name);
// The names of the topics of the table.
std::vector<std::string_view> tableTopicNames();

// The Keyboard page for a key map.
std::string keyboardTopic(KeyMode keys);

// The links of a topic's lines: each "<" with a ">" later on its line; the
// scan goes on after that ">".
std::vector<HelpLink> links(const std::vector<std::string>& lines);

// A topic's lines wrapped at blanks to at most width characters (a link is
// never split); a wrapped line goes on indented as it began.
std::vector<std::string> wrapLines(const std::vector<std::string>& lines, int width);

// What the viewer shows and where it stands.
struct HelpView {
  static constexpr size_t kHistory = 20;

  std::string title;
  std::vector<std::string> text;   // the topic's lines as written
  int width = 0;                   // the lines are wrapped to it (0: not)
  std::vector<std::string> lines;  // as shown
  std::vector<HelpLink> refs;  // links of lines
  int top = 0;                 // first line shown
  int sel = -1;                // selected link, -1 without links
  std::vector<std::string> history;
  KeyMode keys = KeyMode::Modern;

  void show(std::string_view name);
  // Wraps the lines for a window width characters wide (the selected link
  // stays selected).
  void fit(int width);
  // Shows the link's topic, keeping the current one in the history.
  void follow(size_t link);
  // Shows the topic before this one; false when there is none.
  bool back();
  // Moves the selection to the next link (dir 1) or the previous one and
  // scrolls it into a window of height lines.
  void stepLink(int dir, int height);
  // Scrolls by n lines, kept inside the text for a window of height lines.
  void scroll(int n, int height);
  // Handles a key or a mouse event for a window of height lines (the text
  // starts on screen row 2, column 2); false for Esc.
  bool event(const harbex::screen::Event& ev, int height);
};

}  // namespace velmo
