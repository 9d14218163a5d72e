#include "Qorsh/promptlines.h"

#include <gtest/gtest.h>

namespace qorsh {
namespace {

TEST(EntryContinuesTest, Table) {
  struct Case {
    const char* entry;
    bool more;
  };
  const Case cases[] = {
      {"echo a", false},
      {"", false},
      // Blocks left open, also after lines of the block and nested ones.
      {"if 1==1 (", true},
      {"(echo a", true},
      {"(echo a\necho b", true},
      {"(echo a\n)", false},
      {"if 1==1 (\necho a\n) else (", true},
      {"((echo a)\n", true},
      {"for %a in (x) do (", true},
      {"echo (", false},
      {"rem (", false},
      {"echo \"(\"", false},
      // Carets: an odd run outside quotes escapes the line end.
      {"echo a^", true},
      {"echo a^^", false},
      {"echo a^^^", true},
      {"echo \"a^\"", false},
      {"echo \"a^", false},
      // The first character of a joined line is escaped, so a caret there
      // is a character, not a line end.
      {"echo a^\nb", false},
      {"echo a^\n^", false},
      {"echo a^\nb^", true},
      // An empty joined line brings the next one too, empty or not.
      {"echo a^\n", true},
      {"echo a^\n\n", false},
      {"echo a^\n\nb", false},
      // A caret inside a block line.
      {"(echo a^", true},
      {"(echo a^\nb)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(entryContinues(c.entry), c.more) << c.entry;
}

}  // namespace
}  // namespace qorsh
