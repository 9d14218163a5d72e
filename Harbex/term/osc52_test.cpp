/*
 * Checks when the OSC 52 clipboard sequence is used, which depends on the terminal's names and a
 * setting that can overrule them, and which exact bytes it consists of.
 */
#include "Harbex/term/osc52.h"

#include <gtest/gtest.h>

namespace harbex::term {
namespace {

TEST(Osc52Test, KnownTerminalsAndTheSetting) {
  struct Case {
    const char *term, *program, *setting;
    bool want;
  };
  const Case cases[] = {
      {"xterm-kitty", nullptr, nullptr, true},
      {"alacritty", "", "", true},
      {"foot-extra", nullptr, nullptr, true},
      {"footer", nullptr, nullptr, false},  // a name that only begins like one
      {"xterm-256color", "iTerm.app", nullptr, true},
      {"xterm-256color", nullptr, nullptr, false},
      {"screen", nullptr, nullptr, false},
      {"tmux-256color", nullptr, "on", true},
      {"xterm-kitty", nullptr, "off", false},
      {"xterm-kitty", nullptr, "yes", true},  // other values leave the choice to the terminal
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceptsOsc52(c.term, c.program, c.setting), c.want)
        << (c.term ? c.term : "-") << " " << (c.program ? c.program : "-") << " "
        << (c.setting ? c.setting : "-");
  }
}

TEST(Osc52Test, TheSequenceCarriesTheTextInBase64) {
  EXPECT_EQ(osc52(""), "\x1b]52;c;\a");
  EXPECT_EQ(osc52("a"), "\x1b]52;c;YQ==\a");
  EXPECT_EQ(osc52("ab"), "\x1b]52;c;YWI=\a");
  EXPECT_EQ(osc52("abc\n"), "\x1b]52;c;YWJjCg==\a");
  // These bytes are not valid UTF-8, yet they are encoded unchanged.
  EXPECT_EQ(osc52("\xff\xfe\xfd"), "\x1b]52;c;//79\a");
  // Over 1 MiB: cut before the character that crosses it.
  std::string big(1 << 20, 'x');
  big[(1 << 20) - 1] = '\xc3';
  big += "\xa9";
  std::string seq = osc52(big);
  // The text is 1048577 bytes, and its last character straddles the limit, so 1048575 bytes stay.
  // They encode to 349525 * 4 = 1398100 characters, between a 7-byte prefix and the closing BEL.
  // Keeping the lone \xc3 would add four more.
  EXPECT_EQ(seq.size(), 7 + ((1u << 20) - 1 + 2) / 3 * 4 + 1);
}

}  // namespace
}  // namespace harbex::term
