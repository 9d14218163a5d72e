/*
 * Types keys into an editor over files held in memory and compares what the user would then see:
 * file name, message, text, cursor and buffer list. Separate scenarios get a fixture of their own,
 * since buffer numbers, the argument list and the warning about more files carry over from one
 * command to the next. Messages are compared word for word, so new wording in the editor has to be
 * matched here.
 */
#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

struct BuffersFixture : EditorFixture {
  BuffersFixture() {
    files.files = {{"a", "a1\na2\n"}, {"b", "b1\n"}, {"c", "c1\n"}};
    // setArgs goes back to the first name of the list, so "a" must be the file opened next for :n
    // and :N to step from the right place.
    ed.setArgs({"a", "b", "c"});
    EXPECT_TRUE(ed.open("a"));
  }
  std::string ex(const std::string& line) {
    type(":" + line + "<CR>");
    return ed.message();
  }
};

TEST(Buffers, TheArgumentList) {
  struct Case {
    const char* keys;
    const char* file;
    const char* message;
  };
  for (const Case& c : {
           Case{":n<CR>", "b", "\"b\" 1L, 3B"},
           Case{":n<CR>:n<CR>", "c", "\"c\" 1L, 3B"},
           Case{":n<CR>:n<CR>:n<CR>", "c", "E165: Cannot go beyond last file"},
           Case{":N<CR>", "a", "E164: Cannot go before first file"},
           Case{":n<CR>:N<CR>", "a", "\"a\" 2L, 6B"},
           Case{":n<CR>:prev<CR>", "a", "\"a\" 2L, 6B"},
           Case{":n<CR>:args<CR>", "b", "a [b] c"},
           Case{"x:n<CR>", "a", "E37: No write since last change (add ! to override)"},
           Case{"x:n!<CR>", "b", "\"b\" 1L, 3B"},
           Case{":q<CR>", "a", "E173: 2 more files to edit"},
           Case{":n c<CR>:args<CR>", "c", "[c]"},
       }) {
    BuffersFixture f;
    f.type(c.keys);
    EXPECT_EQ(f.ed.fileName(), c.file) << c.keys;
    EXPECT_EQ(f.ed.message(), c.message) << c.keys;
  }
  BuffersFixture f;
  // The first :q sets moreFilesWarned_, which lets the second one through.
  f.type(":q<CR>:q<CR>");
  EXPECT_TRUE(f.ed.message().empty()) << "a second :q quits";
}

TEST(Buffers, KeptWithTheirUndoAndCursor) {
  BuffersFixture f;
  // The :w matters: only a buffer without unwritten changes is kept with its text, cursor and
  // undo.
  f.type("jx:w<CR>:e b<CR>");
  EXPECT_EQ(f.text(), "b1");
  f.type("<C-^>");
  EXPECT_EQ(f.ed.fileName(), "a");
  EXPECT_EQ(f.text(), "a1\n2");
  EXPECT_EQ(f.cursor(), (Pos{1, 0}));
  EXPECT_FALSE(f.ed.modified());
  f.type("u");
  EXPECT_EQ(f.text(), "a1\na2") << "the undo of a buffer left and taken again";
  EXPECT_TRUE(f.ed.modified());
  EXPECT_EQ(f.ex("e b"), "E37: No write since last change (add ! to override)");
  // Given up with "!": only its name stays; it is read again.
  f.type(":e! b<CR>");
  EXPECT_EQ(f.text(), "b1");
  f.type(":e c<CR>");
  f.ex("ls");
  // Buffer 1 was given up, so "a" is read again as :w left it: "a1\n2\n", 5 bytes instead of 6.
  EXPECT_EQ(f.ex("b 1"), "\"a\" 2L, 5B");
  EXPECT_EQ(f.text(), "a1\n2");
  EXPECT_EQ(f.ex("b 2"), "\"b\" 1L, 3B");
  EXPECT_EQ(f.ex("b 9"), "E86: Buffer 9 does not exist");
  EXPECT_EQ(f.ex("b x"), "E94: No matching buffer for x");
}

TEST(Buffers, ARecoveryCopyGoesWithTheChangesLeft) {
  // To a new buffer and to a kept one.
  for (const char* keys : {"x:e! b<CR>", "xu:e b<CR>", ":e b<CR>:e a<CR>xu:e b<CR>", ":e b<CR>:e a<CR>x:e! b<CR>"}) {
    // f shows that x alone makes a copy; without this, the check on g would also pass if copies
    // were never made.
    BuffersFixture f;
    f.type("x");
    ASSERT_TRUE(f.files.copyOf("a")) << keys;
    BuffersFixture g;
    g.type(keys);
    EXPECT_EQ(g.ed.fileName(), "b") << keys;
    EXPECT_FALSE(g.files.copyOf("a")) << keys;
  }
}

TEST(Buffers, ListedWriteAllAndQuitAll) {
  BuffersFixture f;
  f.type(":e b<CR>:e c<CR>x");
  // The lines of the list, joined as a message.
  ASSERT_TRUE(f.ed.exCommand("ls"));
  // The number is padded to three places; "#" marks the file edited before this one, "h" a kept
  // buffer, "%a" the current one and "+" its unwritten x.
  EXPECT_EQ(f.ed.message(), "  1  h  \"a\" line 1   2 #h  \"b\" line 1   3 %a+ \"c\" line 1");
  BuffersFixture g;
  g.type("x:qa<CR>");
  EXPECT_EQ(g.ed.message(), "E37: No write since last change (add ! to override)");
  g.type(":wa<CR>");
  EXPECT_EQ(g.files.files["a"], "1\na2\n");
  // Unlike :q, :qa does not stop for the two files of the argument list not yet edited.
  g.type(":qa<CR>");
  EXPECT_EQ(g.ed.message(), "");
  BuffersFixture h;
  h.type("x:wqa<CR>");
  EXPECT_EQ(h.files.files["a"], "1\na2\n");
  BuffersFixture u;
  u.type("x:e! c<CR>:e missing<CR>");
  EXPECT_EQ(u.ed.message(), "\"missing\" [New file]");
  u.files.notRegular.insert("bad");
  EXPECT_EQ(u.ex("e bad"), "open bad: not a regular file");
  EXPECT_EQ(u.ed.fileName(), "missing") << "a file that cannot be read leaves the buffer as it was";
}

}  // namespace
}  // namespace brask
