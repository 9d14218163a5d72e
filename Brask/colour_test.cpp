#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;
namespace scr = harbex::screen;

// Colours every run of digits red and bold, and keeps the lines it was
// asked about.
struct DigitColours {
  std::shared_ptr<std::vector<std::u32string>> asked = std::make_shared<std::vector<std::u32string>>();
  Colourer hook() const {
    return [asked = asked](const std::string&, std::u32string_view line) {
      asked->emplace_back(line);
      std::vector<ColourRun> runs;
      for (size_t i = 0; i < line.size();) {
        size_t e = i;
        while (e < line.size() && line[e] >= U'0' && line[e] <= U'9') ++e;
        if (e > i) {
          runs.push_back(ColourRun{static_cast<std::int64_t>(i), static_cast<std::int64_t>(e - i), scr::ColorRed,
                                   scr::ColorDefault, scr::AttrBold});
        }
        i = e == i ? i + 1 : e;
      }
      return runs;
    };
  }
};

// Each cell of a row as "r" (red and bold), "." (plain) or "?" (other).
std::string colours(const tests::FakeScreen& s, int row, int width) {
  std::string out;
  for (int x = 0; x < width; ++x) {
    const scr::Cell& c = s.cell(x, row);
    bool plain = c.fg == scr::ColorDefault && c.bg == scr::ColorDefault && c.attr == 0;
    bool red = c.fg == scr::ColorRed && c.bg == scr::ColorDefault && c.attr == scr::AttrBold;
    out += plain ? '.' : red ? 'r' : '?';
  }
  return out;
}

TEST(Colour, RunsColourTheCharactersWrappedAndScrolledSideways) {
  EditorFixture f;  // 40 columns
  DigitColours d;
  f.ed.setColourer(d.hook());
  // A tab and a wide character before the digits: runs count characters,
  // not cells; the second line wraps.
  f.load("a\t12 \u4e2d3\n" + std::string(38, 'x') + "4567\nplain");
  f.type("");
  EXPECT_EQ(colours(f.screen, 0, 14), "........rr...r");
  EXPECT_EQ(colours(f.screen, 1, 40), std::string(38, '.') + "rr");
  EXPECT_EQ(colours(f.screen, 2, 3), "rr.");
  EXPECT_EQ(colours(f.screen, 3, 5), ".....");
  f.type(":set nowrap<CR>2G$");
  EXPECT_EQ(f.screen.row(1).substr(36), "4567");
  EXPECT_EQ(colours(f.screen, 1, 40), std::string(36, '.') + "rrrr");

  // Only the lines drawn are asked about.
  EditorFixture g;
  DigitColours many;
  g.ed.setColourer(many.hook());
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
  g.load(text);
  g.type("");
  many.asked->clear();
  g.type("500G");
  // The frames drawn while the count is typed show the top lines, the
  // last one those around the cursor's; nothing else is coloured.
  for (const std::u32string& l : *many.asked) {
    int n = std::stoi(std::string(l.begin() + 5, l.end()));
    EXPECT_TRUE(n < 9 || (n >= 490 && n < 510)) << n;
  }
  EXPECT_NE(std::find(many.asked->begin(), many.asked->end(), U"line 499"), many.asked->end());
}

TEST(Colour, MarksWinAndNosyntaxOrLongLinesDrawPlain) {
  EditorFixture f;
  DigitColours d;
  f.ed.setColourer(d.hook());
  f.load("ab 123 cd 45");
  f.type("4|vl");
  // The selection shows in reverse video alone, the rest keeps its colour.
  EXPECT_EQ(colours(f.screen, 0, 12), "...??r....rr");
  EXPECT_EQ(f.screen.cell(3, 0).attr, scr::AttrReverse);
  EXPECT_EQ(f.screen.cell(3, 0).fg, scr::ColorDefault);
  f.type("<Esc>:set hls<CR>/45<CR>");
  EXPECT_EQ(colours(f.screen, 0, 12), "...rrr....??");
  EXPECT_EQ(f.screen.cell(10, 0).attr, scr::AttrUnderline | scr::AttrBold);
  EXPECT_EQ(f.screen.cell(10, 0).fg, scr::ColorDefault);
  f.type(":noh<CR>:set nosyntax<CR>");
  EXPECT_EQ(colours(f.screen, 0, 12), "............");
  f.type(":set syn<CR>");
  EXPECT_EQ(colours(f.screen, 0, 12), "...rrr....rr");

  EditorFixture g;
  DigitColours long_;
  g.ed.setColourer(long_.hook());
  g.load("1" + std::string(kMaxColouredLine, 'x') + "\n2");
  g.type("");
  EXPECT_EQ(colours(g.screen, 0, 2), "..");
  for (const std::u32string& l : *long_.asked) EXPECT_LE(static_cast<std::int64_t>(l.size()), kMaxColouredLine);
}

}  // namespace
}  // namespace brask
