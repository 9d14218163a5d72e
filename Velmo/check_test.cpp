// Search, Check Batch File over a checker that gives fixed findings.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::EditorRig;
using testing::key;

struct FakeChecker {
  std::vector<CheckFinding> findings;
  std::vector<std::pair<std::string, std::string>> calls;  // name and text

  Checker hook() {
    return [this](const std::string& name, std::string_view text) {
      calls.emplace_back(name, std::string(text));
      return findings;
    };
  }
};

// The second line starts with a tab: its column 4 (the t) is the display
// column 10.
constexpr std::string_view kText = "echo off\n\tgoto nowhere\nset x = 1";

const std::vector<CheckFinding> kTwo = {
    {2, 4, "unknown-label", "GOTO names the label :nowhere"},
    {3, 99, "odd", "past the line's end, with a text so long that the list's row cannot hold it & more"},
};

// Opens Search, Check Batch File from the menu bar, with the events that
// follow queued for the dialog.
void check(EditorRig& rig, std::initializer_list<Event> then) {
  rig.queue({runeEvent('c')});
  rig.queue(then);
  rig.press({alt('s')});
}

TEST(CheckTest, ListsTheFindingsAndGoesToTheOneChosen) {
  FakeChecker checker{kTwo, {}};
  Options opts;
  opts.check = checker.hook();
  opts.crlf = true;
  EditorRig rig(kText, opts, 80, 25);
  rig.screen->keepFrames = true;
  rig.at(0, 0).type(U"@");
  check(rig, {key(KeyEnter)});
  // The text as it is, not saved, with the line ends a new file gets.
  ASSERT_EQ(checker.calls.size(), 1u);
  EXPECT_EQ(checker.calls[0].first, "");
  EXPECT_EQ(checker.calls[0].second, "@echo off\r\n\tgoto nowhere\r\nset x = 1\r\n");
  EXPECT_TRUE(rig.everShown("Check Batch File"));
  EXPECT_TRUE(rig.everShown("2:4: GOTO names the label :nowhere [unknown-label]"));
  // A row too long for the list is cut there, and shown whole under it
  // when highlighted (an "&" as it is).
  EXPECT_TRUE(rig.everShown("│3:99: past the line's end, with a text so long that the list's row canno│"));
  EXPECT_FALSE(rig.everShown("[odd]"));
  EXPECT_EQ(rig.cursor(), (std::pair<int64_t, int64_t>{10, 1}));
  EXPECT_EQ(rig.text(), "@echo off\n\tgoto nowhere\nset x = 1") << "nothing changed";

  // Down picks the second; a column past the line's end goes to its end.
  check(rig, {key(KeyDown), key(KeyEnter)});
  EXPECT_TRUE(rig.everShown("│  3:99: past the line's end, with a text so long that the list's row"));
  EXPECT_TRUE(rig.everShown("│  cannot hold it & more [odd]  "));
  EXPECT_EQ(rig.cursor(), (std::pair<int64_t, int64_t>{9, 2}));
  // Esc stays where the cursor was.
  rig.at(0, 0);
  check(rig, {key(KeyDown), key(KeyEscape)});
  EXPECT_EQ(rig.cursor(), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(checker.calls.size(), 3u);
}

TEST(CheckTest, NoFindingsAndNoChecker) {
  {
    FakeChecker checker;
    Options opts;
    opts.check = checker.hook();
    EditorRig rig("echo fine", opts, 80, 25);
    rig.screen->keepFrames = true;
    check(rig, {key(KeyEnter)});
    EXPECT_TRUE(rig.everShown("No findings"));
    EXPECT_EQ(checker.calls.size(), 1u);
    EXPECT_EQ(checker.calls[0].second, "echo fine\n");
    EXPECT_TRUE(rig.screen->events.empty());
  }
  {
    // Without a checker the item is there, and disabled.
    EditorRig rig("goto nowhere", {}, 80, 25);
    rig.screen->keepFrames = true;
    check(rig, {key(KeyEscape)});
    EXPECT_TRUE(rig.everShown("Check Batch File..."));
    EXPECT_FALSE(rig.everShown("Findings"));
    EXPECT_FALSE(rig.everShown("No findings"));
  }
}

}  // namespace
}  // namespace velmo
