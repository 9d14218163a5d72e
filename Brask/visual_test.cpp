#include <gtest/gtest.h>

#include "Brask/keytable_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;
using tests::expectKeys;

TEST(Visual, CharacterSelection) {
  expectKeys({
      {"one two three", {0, 4}, "vey", "one two three", {0, 4}, "two"},
      {"one two three", {0, 4}, "ved", "one  three", {0, 4}, "two"},
      {"one two three", {0, 6}, "vbd", "one  three", {0, 4}, "two"},
      {"one two three", {0, 4}, "vex", "one  three", {0, 4}, "two"},
      // Past the line end the line break is taken too.
      {"ab|cd", {0, 1}, "vjd", "a", {0, 0}, "b|cd"},
      {"ab|cd", {0, 1}, "vjhd", "ad", {0, 1}, "b|c"},
      {"ab|cd", {0, 0}, "v$d", "cd", {0, 0}, "ab|"},
      {"ab|cd|ef", {0, 1}, "v$jd", "aef", {0, 1}, "b|cd|"},
      {"ab|cd|ef", {0, 1}, "v$jhd", "a|ef", {0, 0}, "b|cd"},
      {"ab|cd|ef", {0, 1}, "vjy", "ab|cd|ef", {0, 1}, "b|cd"},
      {"one two", {0, 0}, "vecX<Esc>", "X two", {0, 0}, "one"},
      {"abc def", {0, 0}, "vl~", "ABc def", {0, 0}},
      {"abc def", {0, 0}, "v$U", "ABC DEF", {0, 0}},
      {"ABC DEF", {0, 4}, "v$u", "ABC def", {0, 4}},
      {"abcdef", {0, 1}, "vllrx", "axxxef", {0, 1}},
      {"abcdef", {0, 1}, "vll<Esc>", "abcdef", {0, 3}},
      {"a|b|c|d", {0, 0}, "vjjJ", "a b c|d", {0, 3}},
      {"a|b", {0, 0}, "vJ", "a b", {0, 1}},
      // o moves the other end; the selection keeps both.
      {"abcdef", {0, 2}, "vlohd", "aef", {0, 1}, "bcd"},
      // v again, or Esc, leaves without a change.
      {"abc", {0, 0}, "vlv", "abc", {0, 1}},
      // Switching kinds keeps the ends.
      {"ab|cd|ef", {0, 1}, "vjVd", "ef", {0, 0}, "ab|cd|"},
      {"x 1 y", {0, 0}, "vll\"ay\"ap", "xx 1 1 y", {0, 3}},
  });
}

TEST(Visual, LineSelection) {
  expectKeys({
      {"a|b|c|d", {1, 0}, "Vjd", "a|d", {1, 0}, "b|c|"},
      {"a|b|c|d", {1, 0}, "Vy", "a|b|c|d", {1, 0}, "b|"},
      {"a|  b|c", {0, 0}, "Vj>", "\ta|\t  b|c", {0, 1}},
      {"\ta|\tb|c", {1, 0}, "Vk<lt>", "a|b|c", {0, 0}},
      {"\ta|\tb|c", {0, 0}, "Vj3>", "\t\t\t\ta|\t\t\t\tb|c", {0, 4}},
      {"a|b|c", {0, 0}, "VjcX<Esc>", "X|c", {0, 0}, "a|b|"},
      {"ab|cd", {0, 0}, "Vj~", "AB|CD", {0, 0}},
      {"a|b|c", {0, 0}, "VjJ", "a b|c", {0, 1}},
      {"a|b|c|d", {1, 0}, "VjD", "a|d", {1, 0}},
      {"abc def", {0, 4}, "VC!<Esc>", "!", {0, 0}},
  });
}

TEST(Visual, BlockSelection) {
  expectKeys({
      {"abcd|efgh|ijkl", {0, 1}, "<C-v>jld", "ad|eh|ijkl", {0, 1}, "bc|fg"},
      {"abcd|efgh|ijkl", {0, 1}, "<C-v>jly", "abcd|efgh|ijkl", {0, 1}, "bc|fg"},
      {"abcd|efgh", {0, 1}, "<C-v>j$d", "a|e", {0, 0}},
      {"abcd|e|ijkl", {0, 1}, "<C-v>jjld", "ad|e|il", {0, 1}},
      {"abcd|efgh", {0, 1}, "<C-v>jlcX<Esc>", "aXd|eXh", {0, 1}},
      {"abcd|efgh", {0, 1}, "<C-v>jIX<Esc>", "aXbcd|eXfgh", {0, 1}},
      {"abcd|efgh", {0, 1}, "<C-v>jAX<Esc>", "abXcd|efXgh", {0, 2}},
      // A short line is left out by I, padded by A.
      {"abcd|a|abcd", {0, 2}, "<C-v>jjIX<Esc>", "abXcd|a|abXcd", {0, 2}},
      {"abcd|a|abcd", {0, 2}, "<C-v>jjAX<Esc>", "abcXd|a  X|abcXd", {0, 3}},
      {"ab|abcd", {0, 0}, "<C-v>j$AX<Esc>", "abX|abcdX", {0, 2}},
      {"abcd|efgh", {0, 1}, "<C-v>jl~", "aBCd|eFGh", {0, 1}},
      {"abcd|efgh", {0, 1}, "<C-v>jlr-", "a--d|e--h", {0, 1}},
      // O goes to the other corner on the same line.
      {"abcd|efgh", {0, 1}, "<C-v>jlOd", "ad|eh", {0, 1}},
      // A block put goes in column by column.
      {"abcd|efgh|ijkl", {0, 0}, "<C-v>jyjjp", "abcd|efgh|iajkl| e", {2, 1}},
      {"ab|cd|xy", {0, 0}, "<C-v>jyG$P", "ab|cd|xay| c", {2, 1}},
      {"ab|cd", {0, 0}, "<C-v>jy$P", "aab|ccd", {0, 1}},
  });
}

// A register named before d, y or c on a block gets the block, and so do
// the unnamed one and (c and d) "1" or "-", as for any other cut.
TEST(Visual, BlockCutGoesToTheNamedRegister) {
  for (const char* keys : {"<C-v>jl\"ad", "<C-v>jl\"ay", "<C-v>jl\"acX<Esc>"}) {
    EditorFixture f;
    f.load("abcd\nefgh");
    f.ed.setCursor({0, 1});
    f.type(keys);
    auto a = f.ed.reg(U'a');
    ASSERT_TRUE(a) << keys;
    EXPECT_EQ(a->text, "bc\nfg") << keys;
    EXPECT_TRUE(a->block) << keys;
    auto unnamed = f.ed.reg(U'"');
    ASSERT_TRUE(unnamed) << keys;
    EXPECT_EQ(unnamed->text, "bc\nfg") << keys;
  }
}

TEST(Visual, ReplaceReselectAndUndo) {
  expectKeys({
      // p replaces the selection; the replaced text is in the register after.
      {"one two", {0, 0}, "yiwwviwp", "one one", {0, 6}, "two"},
      {"a|b|c", {0, 0}, "yyjVp", "a|a|c", {1, 0}, "b|"},
      {"a|b", {0, 0}, "yyVjp", "a", {0, 0}},
      {"a|b", {1, 0}, "yykvp", "|b||b", {1, 0}},
      // gv reselects the last area, also after a change.
      {"abcdef", {0, 1}, "vl<Esc>0gvd", "adef", {0, 1}, "bc"},
      {"a|b|c", {0, 0}, "Vj<Esc>Ggvd", "c", {0, 0}},
      // One undo step per operation, however many lines it changed.
      {"abcd|efgh|ijkl", {0, 0}, "<C-v>jjIX<Esc>u", "abcd|efgh|ijkl", {0, 0}},
      {"a|b|c", {0, 0}, "Vjdxuu", "a|b|c", {0, 0}},
      // "." repeats the visual change at the cursor.
      {"aaaa|bbbb", {0, 0}, "vlrxj.", "xxaa|xxbb", {1, 0}},
  });
}

TEST(Visual, SelectionIsDrawnReversed) {
  EditorFixture f;
  f.load("abcd\nefgh\nijkl");
  f.ed.setCursor({0, 1});
  f.screen.type("<C-v>jl");
  f.screen.keepFrames = true;
  (void)f.ed.run();
  ASSERT_FALSE(f.screen.frames.empty());
  auto reversed = [&](int x, int y) { return (f.screen.cell(x, y).attr & harbex::screen::AttrReverse) != 0; };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(reversed(x, y), y < 2 && (x == 1 || x == 2)) << x << "," << y;
  EXPECT_EQ(f.screen.row(9), "-- VISUAL BLOCK --");
}

}  // namespace
}  // namespace brask
