/*
 * Drives a whole editor through typed keys and compares the message row, the text and the
 * fixture's in-memory files. The cases follow a file from opening through writing, appending,
 * switching and quitting, then the recovery copies kept beside it. A typical test fills the file
 * map, opens a name, types, and looks at what was stored. Where quitting matters, keys are queued
 * on the screen and run() is called directly, since its result tells whether the editor ended.
 */
#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

TEST(Files, OpenShowsWhatItFound) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a\r\nb\r\n", "\"f.txt\" [dos] 2L, 6B"},
           {"a\nb", "\"f.txt\" [noeol] 2L, 3B"},
           {"", "\"f.txt\" 0L, 0B"},
           {"a\n\tb\nc\xff\n", "\"f.txt\" [ILLEGAL BYTE in line 3] 3L, 8B"},
       }) {
    EditorFixture f;
    f.files.files["f.txt"] = c.bytes;
    ASSERT_TRUE(f.ed.open("f.txt"));
    EXPECT_EQ(f.ed.message(), c.message);
    EXPECT_FALSE(f.ed.modified());
    f.type(":w<CR>");
    std::string written = c.bytes;
    // A write ends every line, so the expected bytes gain the missing end: "a\nb" becomes
    // "a\nb\n", and the empty file becomes "\n", because its buffer holds one empty line.
    if (written.empty() || written.back() != '\n') written += c.bytes.find('\r') != std::string::npos ? "\r\n" : "\n";
    // The invalid byte 0xff must come back as that single byte.
    EXPECT_EQ(f.files.files["f.txt"], written) << c.message;
  }
}

TEST(Files, NewFilesAndFailures) {
  EditorFixture f;
  ASSERT_TRUE(f.ed.open("new.txt"));
  EXPECT_EQ(f.ed.message(), "\"new.txt\" [New file]");
  EXPECT_FALSE(f.ed.modified());
  f.type(":q<CR>");  // only opened: nothing to lose
  EXPECT_EQ(f.ed.message(), "");
  // Any error other than "does not exist" makes load() return before it touches the name or the
  // text, so the buffer stays "new.txt".
  f.files.notRegular.insert("dev");
  auto s = f.ed.open("dev");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "open dev: not a regular file");
  EXPECT_EQ(f.ed.fileName(), "new.txt");
}

TEST(Files, WriteMessagesAndTheFormat) {
  EditorFixture f;
  f.files.files["u.txt"] = "one\ntwo\n";
  ASSERT_TRUE(f.ed.open("u.txt"));
  // Deleting the "o" leaves "ne\ntwo\n", 7 bytes; with two CRs added by the dos format, the next
  // write has 9.
  f.type("x:w<CR>");
  EXPECT_EQ(f.ed.message(), "\"u.txt\" 2L, 7B written");
  EXPECT_FALSE(f.ed.modified());
  f.type(":set ff=dos<CR>:w<CR>");
  EXPECT_EQ(f.ed.message(), "\"u.txt\" [dos] 2L, 9B written");
  EXPECT_EQ(f.files.files["u.txt"], "ne\r\ntwo\r\n");
  // Undo back to the written text: unmodified again.
  f.type("xu");
  EXPECT_FALSE(f.ed.modified());
  // Redo brings the deletion back, so the text differs from the written one again.
  f.type("<C-r>");
  EXPECT_TRUE(f.ed.modified());
}

TEST(Files, WriteAppends) {
  EditorFixture f;
  f.files.files["log"] = "old\n";
  f.files.files["b.txt"] = "one\ntwo\n";
  ASSERT_TRUE(f.ed.open("b.txt"));
  f.type("x:w >> log<CR>");
  EXPECT_EQ(f.files.files["log"], "old\nne\ntwo\n");
  EXPECT_EQ(f.ed.message(), "\"log\" 2L, 7B appended");
  // Appending to another file does not save this buffer: its own file still holds the old text.
  EXPECT_TRUE(f.ed.modified());
  f.type(":2w>>log<CR>:w >>new<CR>");
  EXPECT_EQ(f.files.files["log"], "old\nne\ntwo\ntwo\n");
  EXPECT_EQ(f.files.files["new"], "ne\ntwo\n");
  // Without a name the append goes to the buffer's own file, which still holds "one\ntwo\n" from
  // before the "x".
  f.type(":w >><CR>");
  EXPECT_EQ(f.files.files["b.txt"], "one\ntwo\nne\ntwo\n");
  // The ">>" must not end up as part of a file name.
  EXPECT_FALSE(f.files.files.count(">> log"));
  f.files.failWrite.insert("log");
  f.type(":w >> log<CR>");
  EXPECT_EQ(f.ed.message(), "E212: Can't open file for writing: log: permission denied");
  // Appending to the own file counts as writing it, so the option refuses this as well.
  f.type(":set ro<CR>:w >><CR>");
  EXPECT_EQ(f.ed.message(), "E45: 'readonly' option is set (add ! to override)");
}

TEST(Files, AFileThatMayNotBeWrittenOpensReadOnly) {
  EditorFixture f;
  f.files.files["ro.txt"] = "x\n";
  f.files.files["rw.txt"] = "y\n";
  f.files.readOnly.insert("ro.txt");
  ASSERT_TRUE(f.ed.open("ro.txt"));
  EXPECT_EQ(f.ed.message(), "\"ro.txt\" [readonly] 1L, 2B");
  EXPECT_TRUE(f.ed.options().readOnly);
  f.type("x:w<CR>");
  EXPECT_EQ(f.ed.message(), "E45: 'readonly' option is set (add ! to override)");
  EXPECT_EQ(f.files.files["ro.txt"], "x\n");
  f.type(":w!<CR>");
  EXPECT_EQ(f.files.files["ro.txt"], "\n");
  // The next file decides for itself; a buffer read-only by choice stays so.
  f.type(":e rw.txt<CR>");
  EXPECT_EQ(f.ed.message(), "\"rw.txt\" 1L, 2B");
  EXPECT_FALSE(f.ed.options().readOnly);
  // With the option already set, load() does not mark it as caused by ro.txt, and therefore
  // opening rw.txt does not clear it.
  f.type(":set ro<CR>:e ro.txt<CR>:e rw.txt<CR>");
  EXPECT_TRUE(f.ed.options().readOnly);
}

TEST(Files, NamesAreShownWithSingleBackslashes) {
  EditorFixture f;
  f.files.files["C:\\dir\\a.txt"] = "x\n";
  ASSERT_TRUE(f.ed.open("C:\\dir\\a.txt"));
  // The doubled backslashes are C++ escapes; the message holds one for each in the name.
  EXPECT_EQ(f.ed.message(), "\"C:\\dir\\a.txt\" 1L, 2B");
}

TEST(Files, WritesThatWouldLoseDataAreRefused) {
  struct Case {
    const char* keys;
    const char* message;
    const char* own;    // the buffer's file afterwards
    const char* other;  // "other.txt" afterwards
  };
  // Each case starts from a fresh editor, so one case's writes or options can't reach the next. A
  // refused command must leave both files alone; "%" covers the whole buffer and so needs no "!",
  // unlike "1,2".
  for (const Case& c : std::initializer_list<Case>{
           {":w other.txt<CR>", "E13: File exists (add ! to override)", "1\n2\n3\n", "old\n"},
           {":w! other.txt<CR>", "\"other.txt\" 3L, 6B written", "1\n2\n3\n", "1\n2\n3\n"},
           {":1,2w<CR>", "E140: Use ! to write partial buffer", "1\n2\n3\n", "old\n"},
           {":1,2w!<CR>", "\"f.txt\" 2L, 4B written", "1\n2\n", "old\n"},
           {":%w<CR>", "\"f.txt\" 3L, 6B written", "1\n2\n3\n", "old\n"},
           {":set ro<CR>:w<CR>", "E45: 'readonly' option is set (add ! to override)", "1\n2\n3\n", "old\n"},
           {":set ro<CR>:w! other.txt<CR>", "\"other.txt\" 3L, 6B written", "1\n2\n3\n", "1\n2\n3\n"},
       }) {
    EditorFixture f;
    f.files.files["f.txt"] = "1\n2\n3\n";
    f.files.files["other.txt"] = "old\n";
    ASSERT_TRUE(f.ed.open("f.txt"));
    f.type(c.keys);
    EXPECT_EQ(f.ed.message(), c.message) << c.keys;
    EXPECT_EQ(f.files.files["f.txt"], c.own) << c.keys;
    EXPECT_EQ(f.files.files["other.txt"], c.other) << c.keys;
  }
}

TEST(Files, ChangedOnDiskSinceReading) {
  EditorFixture f;
  f.files.files["f.txt"] = "1\n";
  ASSERT_TRUE(f.ed.open("f.txt"));
  // Replaces the stored file behind the editor's back, after open() has taken its stamp.
  f.files.files["f.txt"] = "someone else\n";
  f.type("x:w<CR>");
  EXPECT_EQ(f.ed.message(), "WARNING: The file has been changed since reading it (add ! to override)");
  f.type(":w!<CR>");
  // The "x" emptied the only line, so the forced write leaves just its line end.
  EXPECT_EQ(f.files.files["f.txt"], "\n");
}

TEST(Files, QuittingWritesAreWholeAndSuccessful) {
  {
    EditorFixture f;  // a failed write keeps the editor open
    f.files.files["f.txt"] = "1\n";
    f.files.failWrite.insert("f.txt");
    ASSERT_TRUE(f.ed.open("f.txt"));
    // If the write fails, the quit half of ":wq" must not happen, or the change would be lost.
    f.screen.type("x:wq<CR>");
    EXPECT_FALSE(f.ed.run());
    EXPECT_EQ(f.ed.message(), "E212: Can't open file for writing: f.txt: permission denied");
  }
  {
    EditorFixture f;  // a partial write of a changed buffer does not quit
    f.files.files["f.txt"] = "1\n2\n";
    ASSERT_TRUE(f.ed.open("f.txt"));
    f.screen.type("x:1wq part.txt<CR>");
    EXPECT_FALSE(f.ed.run());
    EXPECT_EQ(f.files.files["part.txt"], "\n");
    EXPECT_EQ(f.ed.message(), "E37: No write since last change (add ! to override)");
  }
  {
    EditorFixture f;  // :x without changes writes nothing
    // The missing line end serves as a probe: any write would add one, so finding "1" unchanged
    // proves that nothing was written.
    f.files.files["f.txt"] = "1";
    ASSERT_TRUE(f.ed.open("f.txt"));
    f.screen.type(":x<CR>");
    EXPECT_TRUE(f.ed.run());
    EXPECT_EQ(f.files.files["f.txt"], "1");
  }
  {
    EditorFixture f;
    f.files.files["f.txt"] = "1";
    ASSERT_TRUE(f.ed.open("f.txt"));
    // From the same start, one change is enough to make ":x" write: the emptied line and its end.
    f.screen.type("x:x<CR>");
    EXPECT_TRUE(f.ed.run());
    EXPECT_EQ(f.files.files["f.txt"], "\n");
  }
  {
    EditorFixture f;  // an unnamed buffer takes the name it is written to
    f.screen.type("ihi<Esc>ZZ");
    EXPECT_FALSE(f.ed.run());
    EXPECT_EQ(f.ed.message(), "E32: No file name");
    // The same editor runs on after the refused quit, with its text intact.
    f.screen.type(":wq new.txt<CR>");
    EXPECT_TRUE(f.ed.run());
    EXPECT_EQ(f.files.files["new.txt"], "hi\n");
    EXPECT_EQ(f.ed.fileName(), "new.txt");
  }
}

TEST(Files, EditAnotherFile) {
  EditorFixture f;
  f.files.files["a"] = "A\n";
  f.files.files["b"] = "B\n";
  f.type(":e #<CR>");
  EXPECT_EQ(f.ed.message(), "E23: No alternate file");
  ASSERT_TRUE(f.ed.open("a"));
  f.type(":e b<CR>");
  EXPECT_EQ(f.text(), "B");
  f.type("<C-^>");
  EXPECT_EQ(f.text(), "A");
  EXPECT_EQ(f.ed.fileName(), "a");
  // ":e #" is the same switch as Ctrl-^.
  f.type(":e #<CR>");
  EXPECT_EQ(f.text(), "B");
  f.type(":e #<CR>");
  EXPECT_EQ(f.text(), "A");
  f.type("x:e b<CR>");
  EXPECT_EQ(f.ed.message(), "E37: No write since last change (add ! to override)");
  // A failed :e keeps the buffer and its name.
  f.files.notRegular.insert("dev");
  // The "!" gets past the check for unsaved changes, but the load then fails. The text is empty
  // because of the earlier "x", not because of the failed switch.
  f.type(":e! dev<CR>");
  EXPECT_EQ(f.ed.message(), "open dev: not a regular file");
  EXPECT_EQ(f.ed.fileName(), "a");
  EXPECT_EQ(f.text(), "");
  // Without a name, ":e!" reads the current file again and drops the deletion.
  f.type(":e!<CR>");
  EXPECT_EQ(f.text(), "A");
}

TEST(Recovery, CopiesComeAndGo) {
  EditorFixture f;
  f.files.files["f.txt"] = "text\r\n";
  ASSERT_TRUE(f.ed.open("f.txt"));
  f.type("x");  // input ends: a last copy is forced
  // The copy is encoded in the buffer's format, hence the CR LF.
  EXPECT_EQ(f.files.copyOf("f.txt"), "ext\r\n");
  f.type(":w<CR>");
  EXPECT_EQ(f.files.copyOf("f.txt"), std::nullopt);
  f.type("x");
  EXPECT_TRUE(f.files.copyOf("f.txt"));
  // Giving up the changes on purpose removes the copy as well; otherwise the next open would offer
  // them again.
  f.screen.type(":q!<CR>");
  EXPECT_TRUE(f.ed.run());
  EXPECT_EQ(f.files.copyOf("f.txt"), std::nullopt);
}

TEST(Recovery, AnotherSessionsCopyIsKeptAndRecovered) {
  EditorFixture f;
  f.files.files["f.txt"] = "old\n";
  // Copies are keyed by file name and session. This session's owner is neither found running nor
  // known to have ended, so the warning below names no editor.
  f.files.copies[{"f.txt", "crashed"}] = "changed\n";
  ASSERT_TRUE(f.ed.open("f.txt"));
  EXPECT_EQ(f.ed.message(), "E325: ATTENTION: \"f.txt\" has a recovery copy of changes not written; vi -r f.txt gets them back");
  f.type("x");
  EXPECT_EQ(f.files.copyOf("f.txt", "crashed"), "changed\n");
  // A copy of its own beside the other, which stays as it was.
  EXPECT_EQ(f.files.copyOf("f.txt"), "ld\n");
  // Quitting removes this session's copy only; the other one must survive, since its changes were
  // never recovered.
  f.screen.type(":q!<CR>");
  EXPECT_TRUE(f.ed.run());
  EXPECT_EQ(f.files.copyOf("f.txt"), std::nullopt);
  EXPECT_EQ(f.files.copyOf("f.txt", "crashed"), "changed\n");

  EditorFixture g;
  g.files.files["f.txt"] = "old\n";
  g.files.copies[{"f.txt", "crashed"}] = "changed\n";
  ASSERT_TRUE(g.ed.recover("f.txt"));
  EXPECT_EQ(g.text(), "changed");
  EXPECT_TRUE(g.ed.modified());
  EXPECT_EQ(g.ed.message(), "Recovered \"f.txt\": check the text, then :w writes it, or :q! gives it up");
  // Giving the recovered text up is asked once more.
  g.screen.type(":q!<CR>");
  EXPECT_FALSE(g.ed.run());
  EXPECT_EQ(g.ed.message(), "E37: The recovered text is not written: :q! again gives it up, :w keeps it");
  // Input ended there: this session's copy now holds the recovered text,
  // and the copy it came from went, so it is not offered twice.
  EXPECT_EQ(g.files.copyOf("f.txt"), "changed\n");
  // saveRecovery() discards the source only after the new copy is flushed without an error, so at
  // least one copy of the text remains at each step.
  EXPECT_EQ(g.files.copyOf("f.txt", "crashed"), std::nullopt);

  // Written, the copy it was recovered from goes.
  EditorFixture h;
  h.files.files["f.txt"] = "old\n";
  h.files.copies[{"f.txt", "crashed"}] = "changed\n";
  ASSERT_TRUE(h.ed.recover("f.txt"));
  // A plain ":w" is enough: recover() puts the disk stamp back after resetting the buffer, so the
  // write is not taken for one over a file changed since reading.
  h.type(":w<CR>");
  EXPECT_EQ(h.files.files["f.txt"], "changed\n");
  EXPECT_EQ(h.files.copyOf("f.txt", "crashed"), std::nullopt);
  EXPECT_EQ(h.files.copyOf("f.txt"), std::nullopt);
}

TEST(Recovery, Failures) {
  EditorFixture f;
  f.files.files["f.txt"] = "x\n";
  auto s = f.ed.recover("f.txt");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "E305: No recovery file found for f.txt");
  // Without a recovery store the same call fails with a longer message, which tells "no copy" from
  // "no copies kept".
  f.files.keepsRecovery = false;
  s = f.ed.recover("f.txt");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "E305: No recovery file found for f.txt: this editor keeps none");
  EditorFixture g;
  g.files.files["f.txt"] = "x\n";
  g.files.failRecovery = true;
  // Opening succeeds although the store is set to fail; the error turns up as a message once a
  // change needs a copy.
  ASSERT_TRUE(g.ed.open("f.txt"));
  g.type("x");
  EXPECT_EQ(g.ed.message(), "Can't keep a recovery copy of the changes: no space left on device");
}

}  // namespace
}  // namespace brask

namespace brask {
namespace {

TEST(Files, ANewFileInTheDosFormatIsNotAChange) {
  tests::EditorFixture f;
  ASSERT_TRUE(f.ed.open("new.txt"));
  // Set after opening, the format still reaches the buffer, since the file doesn't exist yet; the
  // switch alone must not count as an edit, but the later write has to use it.
  f.ed.setNewFileFormat("dos");
  EXPECT_FALSE(f.ed.modified());
  f.screen.type("ione<Esc>:wq<CR>");
  EXPECT_TRUE(f.ed.run());
  EXPECT_EQ(f.files.files["new.txt"], "one\r\n");
}

}  // namespace
}  // namespace brask
