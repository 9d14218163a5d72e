/*
 * Shows plain-text help over the editing screen and moves between topics through the links in
 * their text. helpFor runs the loop: each pass draws the editor, fits the view to the window,
 * draws the view on top and hands one event to HelpView::event, until that returns false or the
 * screen fails. A topic goes from topicText through splitLines and wrapLines to links, whose
 * positions refer to the wrapped lines, so refs must be rebuilt whenever lines changes. Drawing
 * and mouse hits share one mapping: screen row y shows line top + y - 2. follow and back keep the
 * history around show, which leaves it alone.
 */
#include "Velmo/help.h"

#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/keycodes.h"

namespace velmo {

using namespace harbex::screen;

namespace {

constexpr const char* kHelpHint = "F1=Help  Enter=Display  Esc=Cancel  Tab=Next Topic  Alt+F1=Back";
constexpr std::string_view kGettingStarted = "Getting Started";

// The result has at least one line: empty text gives one empty line, and a final newline gives an
// empty last line.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    size_t nl = text.find('\n');
    lines.emplace_back(text.substr(0, nl));
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

void drawHelp(Editor& ed, const HelpView& v) {
  int cols = ed.ui.cols, rows = ed.ui.rows;
  ed.fill(0, 1, cols, rows - 2, ' ', SlotHelp);
  ed.box(0, 1, cols, rows - 2, "HELP: " + v.title, SlotHelp, SlotTitle);
  int end = cols - 1;  // the text fills columns 2 to cols - 2
  for (int y = 2; y <= rows - 3; ++y) {
    int i = v.top + y - 2;
    if (i >= static_cast<int>(v.lines.size())) break;
    ed.put(2, y, v.lines[static_cast<size_t>(i)], SlotHelp, end);
  }
  for (size_t k = 0; k < v.refs.size(); ++k) {
    const HelpLink& l = v.refs[k];
    int y = l.y - v.top + 2;
    if (y < 2 || y > rows - 3) continue;
    ed.put(l.x0 + 2, y, "<" + l.name + ">", static_cast<int>(k) == v.sel ? SlotHelpLinkLit : SlotHelpLink,
           end);
  }
}

}  // namespace

std::string topicName(std::string_view name) {
  std::string out(name);
  if (size_t amp = out.find('&'); amp != std::string::npos) out.erase(amp, 1);
  if (out.size() >= 3 && out.compare(out.size() - 3, 3, "...") == 0) out.resize(out.size() - 3);
  if (out.empty()) return std::string(kGettingStarted);
  return out;
}

HelpTopic topicText(std::string_view name, KeyMode keys) {
  if (name == "Keyboard") return {std::string(name), keyboardTopic(keys)};
  if (name == "Key Codes") return {std::string(name), keyCodesTopic()};
  std::string_view text = tableTopic(name);
  // An empty text means an unknown name here, which is why the two generated pages, absent from
  // the table, are tested first.
  if (text.empty()) text = tableTopic(kGettingStarted);
  return {std::string(name), std::string(text)};
}

std::vector<HelpLink> links(const std::vector<std::string>& lines) {
  std::vector<HelpLink> out;
  for (size_t y = 0; y < lines.size(); ++y) {
    const std::string& l = lines[y];
    for (size_t open = l.find('<'); open != std::string::npos; open = l.find('<', open)) {
      size_t close = l.find('>', open + 1);
      // Without a ">" after this "<", no later "<" on the line can have one either, so the scan of
      // the line ends.
      if (close == std::string::npos) break;
      out.push_back({static_cast<int>(y), static_cast<int>(open), static_cast<int>(close + 1),
                     l.substr(open + 1, close - open - 1)});
      open = close + 1;
    }
  }
  return out;
}

std::vector<std::string> wrapLines(const std::vector<std::string>& lines, int width) {
  if (width <= 0) return lines;
  auto w = static_cast<size_t>(width);
  std::vector<std::string> out;
  for (const std::string& whole : lines) {
    // A wrapped line goes on under its text: after the line's indent, or
    // in a table (two blanks or more between the columns) under its last
    // column.
    size_t lead = whole.find_first_not_of(' ');
    if (lead == std::string::npos) lead = 0;
    // Only a line with a single wide gap counts as a table row; a second gap after col leaves lead
    // at the line's indent.
    if (size_t gap = whole.find("  ", lead); gap != std::string::npos) {
      size_t col = whole.find_first_not_of(' ', gap);
      if (col != std::string::npos && whole.find("  ", col) == std::string::npos) lead = col;
    }
    // With an indent of at most half the width, every cut below falls past the indent, so each
    // pass makes l shorter and the loop ends. In 24 columns an indent of 12 stays; in 17 it is
    // dropped.
    std::string indent(lead > w / 2 ? 0 : lead, ' ');
    std::string l = whole;
    while (l.size() > w) {
      // Links on the line, as [start, end) spans.
      std::vector<std::pair<size_t, size_t>> spans;
      for (const HelpLink& k : links({l})) spans.emplace_back(k.x0, k.x1);
      auto inLink = [&](size_t p) {
        for (auto [a, b] : spans) {
          if (p > a && p < b) return true;
        }
        return false;
      };
      size_t cut = std::string::npos;
      // A blank at index w itself will do, since the head then has exactly w characters.
      for (size_t p = w; p > indent.size(); --p) {
        if (l[p] == ' ' && !inLink(p)) {
          cut = p;
          break;
        }
      }
      size_t next = cut;
      if (cut == std::string::npos) {
        // No blank to break at: cut the word (a link is moved down whole
        // when it can be).
        cut = w;
        for (auto [a, b] : spans) {
          // A link that starts past the indent moves down whole; one already at the start goes out
          // whole even if it is too wide. "<File menu>" in 5 columns has a = 0 and b = 11, so cut
          // becomes 11.
          if (cut > a && cut < b) cut = a > indent.size() ? a : std::min(b, l.size());
        }
        next = cut;
      } else {
        while (next < l.size() && l[next] == ' ') ++next;
      }
      std::string head = l.substr(0, cut);
      while (!head.empty() && head.back() == ' ') head.pop_back();
      out.push_back(head);
      // Nothing but blanks was left after the cut; clearing l keeps a line of mere indent from
      // being added.
      if (next >= l.size()) {
        l.clear();
        break;
      }
      l = indent + l.substr(next);
    }
    if (!l.empty() || whole.empty()) out.push_back(l);
  }
  return out;
}

void HelpView::show(std::string_view name) {
  HelpTopic t = topicText(topicName(name), keys);
  title = std::move(t.title);
  text = splitLines(t.text);
  lines = wrapLines(text, width);
  refs = links(lines);
  top = 0;
  sel = refs.empty() ? -1 : 0;
}

void HelpView::fit(int w) {
  if (w == width) return;
  width = w;
  lines = wrapLines(text, width);
  refs = links(lines);
  // Wrapping keeps links whole and in order, so the same index still names the same link.
  if (sel >= static_cast<int>(refs.size())) sel = refs.empty() ? -1 : 0;
  top = std::clamp(top, 0, std::max(static_cast<int>(lines.size()) - 1, 0));
}

void HelpView::follow(size_t link) {
  if (link >= refs.size()) return;
  history.push_back(title);
  if (history.size() > kHistory) history.erase(history.begin());
  // A copy, because show replaces refs, which holds the original.
  std::string name = refs[link].name;
  show(name);
}

bool HelpView::back() {
  if (history.empty()) return false;
  std::string name = std::move(history.back());
  history.pop_back();
  show(name);
  return true;
}

void HelpView::stepLink(int dir, int height) {
  if (refs.empty()) return;
  int n = static_cast<int>(refs.size());
  // In C++ % keeps the sign, so n is added before the second %: from link 0 of 3, dir -1 gives -1,
  // then 2.
  sel = ((sel + dir) % n + n) % n;
  int y = refs[static_cast<size_t>(sel)].y;
  if (y < top || y >= top + height) top = std::max(y - height / 2, 0);
}

void HelpView::scroll(int n, int height) {
  if (n < 0) {
    top = std::max(top + n, 0);
    return;
  }
  // Down stops where the last line reaches the window's bottom (a link
  // followed by Tab may already show the text further down).
  int bottom = std::max(static_cast<int>(lines.size()) - height, 0);
  // With 70 lines and a height of 20, bottom is 50; a top of 59 stays at 59 instead of jumping
  // back.
  top = std::max(top, std::min(top + n, bottom));
}

bool HelpView::event(const Event& ev, int height) {
  if (ev.key == KeyMouse) {
    if (ev.mouse == MouseWheelUp || ev.mouse == MouseWheelDown) {
      scroll(ev.mouse == MouseWheelUp ? -3 : 3, height);
      return true;
    }
    if (ev.mouse != MousePress) return true;
    for (size_t k = 0; k < refs.size(); ++k) {
      const HelpLink& l = refs[k];
      if (ev.y == l.y - top + 2 && ev.x >= l.x0 + 2 && ev.x < l.x1 + 2 && ev.y >= 2 && ev.y < height + 2) {
        sel = static_cast<int>(k);
        follow(k);
        // follow has replaced refs, so neither l nor the loop over refs may be used after it.
        return true;
      }
    }
    return true;
  }
  switch (ev.key) {
    case KeyEscape: return false;
    case KeyF1:
      if (ev.mod & ModAlt) {
        back();
      } else if (sel >= 0) {
        follow(static_cast<size_t>(sel));
      }
      return true;
    case KeyBackspace: back(); return true;
    case KeyTab: stepLink(ev.mod & ModShift ? -1 : 1, height); return true;
    case KeyEnter:
      if (sel >= 0) follow(static_cast<size_t>(sel));
      return true;
    case KeyUp: scroll(-1, height); return true;
    case KeyDown: scroll(1, height); return true;
    case KeyPgUp: scroll(-height, height); return true;
    case KeyPgDn: scroll(height, height); return true;
    default: return true;
  }
}

void helpFor(Editor& ed, std::string_view topic) {
  if (!ed.scr) return;
  HelpView v;
  v.keys = ed.settings.keys;
  v.show(topic);
  for (;;) {
    ed.draw();
    // The text fills columns 2 to cols - 2.
    v.fit(ed.ui.cols - 3);
    drawHelp(ed, v);
    ed.drawRef(kHelpHint, false);
    ed.scr->showCursor(0, 0, CursorHidden);
    if (!ed.scr->flush()) return;
    auto ev = ed.scr->pollEvent();
    if (!ev) return;
    if (ev->resize) continue;
    // Text fills rows 2 to rows - 3, which makes rows - 4 lines, the same range that drawHelp
    // fills.
    if (!v.event(*ev, ed.ui.rows - 4)) return;
  }
}

void cmdAbout(Editor& ed) {
  ed.msgBox("About", {"Velmo", "Version 0.1.0", "", "An editor in the manner of the old", "text-mode EDIT."},
            {"OK"});
}

}  // namespace velmo
