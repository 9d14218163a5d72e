// The Display and Keys dialogs and the settings file they write.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::EditorRig;
using testing::key;

// Keeps the settings in memory: empty data acts as a file that does not exist, and saves lets a
// test prove that nothing was written.
struct MemoryConfig : Config {
  harbex::Result<std::string> load() override {
    if (data.empty()) return harbex::makeError("no settings", harbex::ErrKind::NotExist);
    return data;
  }
  harbex::Status save(std::string_view d) override {
    data = std::string(d);
    ++saves;
    return {};
  }
  std::string data;
  int saves = 0;
};

class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Options opts;
    opts.config = config;
    rig = std::make_unique<EditorRig>("a\tb", opts, 80, 25);
    // Dialogs and message boxes are over once the call returns, so everShown() needs the frames
    // drawn meanwhile.
    rig->screen->keepFrames = true;
  }

  std::shared_ptr<MemoryConfig> config = std::make_shared<MemoryConfig>();
  std::unique_ptr<EditorRig> rig;
};

TEST_F(OptionsDialogTest, DisplayChangesAndSavesTheSettings) {
  Editor& ed = *rig->ed;
  // With tab stops of 8 the a is in column 0, the tab fills 1 to 7 and the b is in 8; with 4 the b
  // moves to 4.
  ed.move(8, 0, false);  // on the b, after the tab
  // Foreground: Yellow (typed y); Background: Black (Home); scroll bars off;
  // tab stops 4.
  rig->queue({alt('f'), runeEvent('y'), alt('b'), key(KeyHome), alt('s'), alt('t'), runeEvent('4'),
              key(KeyEnter)});
  // Reads the queued keys until the dialog closes, so they must be queued first.
  ed.displayDialog();
  EXPECT_EQ(config->data,
            "[Velmo]\nTextColor=14\nBackColor=0\nScrollBars=0\nTabStops=4\nKeys=modern\n");
  EXPECT_EQ(ed.tabStop, 4);
  EXPECT_EQ(ed.cx, 4) << "the cursor stays on the b";
  EXPECT_EQ(ed.ui.theme.pal[SlotText].fg, editPalette(14, 0)[SlotText].fg);
  EXPECT_EQ(ed.ui.theme.pal[SlotText].bg, editPalette(14, 0)[SlotText].bg);
  EXPECT_FALSE(ed.settings.scrollBars);
}

TEST_F(OptionsDialogTest, DisplayWantsTabStopsFrom1To99) {
  for (const char* typed : {"0", "", "x"}) {
    config->data.clear();
    rig->screen->frames.clear();
    rig->queue({alt('t')});
    rig->queueText(typed);
    // The field starts out holding 8, which Backspace has to remove for the empty case.
    if (!*typed) rig->queue({key(KeyBackspace)});
    rig->queue({key(KeyEnter), key(KeyEnter), key(KeyEscape)});  // the box's OK, then Cancel
    rig->ed->displayDialog();
    EXPECT_TRUE(rig->everShown("Tab Stops must be a number from 1 to 99")) << typed;
    EXPECT_EQ(config->saves, 0) << typed;
    EXPECT_EQ(rig->ed->tabStop, 8) << typed;
  }
  // The list starts scrolled to the colour in use.
  rig->ed->settings.text = 14;
  // Drops the earlier frames, so that the names must come from this opening of the dialog.
  rig->screen->frames.clear();
  rig->queue({key(KeyEscape)});
  rig->ed->displayDialog();
  EXPECT_TRUE(rig->everShown("Yellow"));
  EXPECT_TRUE(rig->everShown("BrGreen"));
}

TEST_F(OptionsDialogTest, KeysChoosesTheKeyMapAndSavesIt) {
  rig->queue({alt('w'), key(KeyEnter)});
  rig->ed->keysDialog();
  EXPECT_EQ(rig->ed->settings.keys, KeyMode::WordStar);
  // The file is written whole: the four settings this dialog does not touch appear with their
  // present values.
  EXPECT_EQ(config->data,
            "[Velmo]\nTextColor=7\nBackColor=1\nScrollBars=1\nTabStops=8\nKeys=wordstar\n");
  rig->queue({alt('m'), key(KeyEscape)});
  rig->ed->keysDialog();
  EXPECT_EQ(rig->ed->settings.keys, KeyMode::WordStar) << "Cancel keeps the map";
  // Still the one save from the first dialog: Escape returns before anything is stored.
  EXPECT_EQ(config->saves, 1);
}

}  // namespace
}  // namespace velmo
