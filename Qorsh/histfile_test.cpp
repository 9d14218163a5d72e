/*
 * Tests the history file on a fake disk, where a test can plant any content and make a chosen
 * write fail. Most cases write a file, load or append through HistoryFile, then compare both the
 * lines returned and the bytes left behind, since a trim must change the two alike. Small limits
 * make trims happen after a few lines.
 */
#include "Qorsh/histfile.h"

#include <gtest/gtest.h>

#include "Harbex/fakefiles.h"

namespace qorsh {
namespace {

std::vector<std::string> lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

// A history file on a fake disk, and what it holds.
struct Store {
  std::shared_ptr<harbex::FakeFiles> files = std::make_shared<harbex::FakeFiles>();
  std::string path = "/s/history";

  Store() { files->addDir("/s"); }
  HistoryFile open(HistoryLimits limits = {}) { return HistoryFile(files, path, limits); }
  std::vector<std::string> load() {
    auto got = open().load();
    EXPECT_TRUE(got) << got.error().message;
    return got ? *got : std::vector<std::string>{};
  }
  std::string text() { return files->content(path).value_or(""); }
  void write(std::string text) { files->addFile(path, std::move(text)); }
};

TEST(HistoryFile, KeepsOnlyLinesThatAreOneRecord) {
  struct Case {
    std::string line;
    bool kept;
  } cases[] = {
      {"dir", true},        {"", false},           {" dir", false},
      {"\tdir", false},     {"echo a\nb", false},  {"echo a\rb", false},
      {std::string("a\0b", 3), false},             {"echo \x1a^Z", true},
      {"dir ", true},       {"cd C:\\x y", true},
  };
  for (const auto& c : cases) EXPECT_EQ(keepsInHistory(c.line), c.kept) << c.line;
}

// A line over the longest kept is dropped on load (and never held whole),
// and the file is cut back without it; a file past the byte limit keeps its
// newest lines within keepBytes.
TEST(HistoryFile, DropsOverlongLinesAndKeepsWithinTheByteLimit) {
  Store s;
  s.write("one\n" + std::string(kMaxHistoryLine + 1, 'x') + "\ntwo\n" +
          std::string(kMaxHistoryLine, 'y'));
  // The x line is one byte too long and goes; the y line is exactly at the limit and stays, even
  // without a line feed.
  EXPECT_EQ(s.load(), (std::vector<std::string>{"one", "two", std::string(kMaxHistoryLine, 'y')}));
  EXPECT_FALSE(keepsInHistory(std::string(kMaxHistoryLine + 1, 'x')));

  // Longer than one read block, so the skipping has to carry on from block to block up to the end
  // of the file.
  s.write("one\n" + std::string(3 * kMaxHistoryLine, 'x'));
  EXPECT_EQ(s.load(), lines({"one"}));
  EXPECT_EQ(s.text(), "one\n");

  {
    std::string text;
    for (int i = 1; i <= 9; ++i) text += "c" + std::to_string(i) + "\n";  // 27 bytes
    s.write(text);
  }
  HistoryLimits limits{.keep = 100, .trimAt = 100, .keepBytes = 10, .trimAtBytes = 20};
  HistoryFile h = s.open(limits);
  auto got = h.load();
  ASSERT_TRUE(got);
  // Within 20 bytes the reader holds six records, 18 bytes; dropping the oldest until at most 10
  // remain leaves three, 9 bytes.
  EXPECT_EQ(*got, lines({"c7", "c8", "c9"}));
  EXPECT_EQ(s.text(), "c7\nc8\nc9\n");
  // The count goes from 9 to 13, 17 and 21, so only c12 sets off a trim, which leaves 8 bytes.
  for (const char* line : {"c10", "c11", "c12"}) ASSERT_TRUE(h.append(line));  // 21 bytes
  EXPECT_EQ(s.text(), "c11\nc12\n");
}

TEST(HistoryFile, ReadsFilesWrittenElsewhereAndSkipsEmptyRecords) {
  Store s;
  s.write("one\r\n\n\ntwo\nthree");
  EXPECT_EQ(s.load(), lines({"one", "two", "three"}));
}

TEST(HistoryFile, GoesOnWithoutLocksAndKeepsTheFileWholeWhenTheDiskIsFull) {
  auto fs = std::make_shared<harbex::FakeFiles>();
  fs->addDir("/s");
  HistoryFile h(fs, "/s/history", {.keep = 2, .trimAt = 3});
  ASSERT_TRUE(h.load());
  for (const char* line : {"a", "b", "c", "d"}) ASSERT_TRUE(h.append(line));
  // The fourth line passes trimAt 3, and the file is cut to the newest two.
  EXPECT_EQ(fs->content("/s/history"), "c\nd\n");
  fs->failWrite(1);
  auto full = h.append("e");
  ASSERT_FALSE(full);
  EXPECT_TRUE(full.error().is(harbex::ErrKind::NoSpace));
  // The failed line was not counted, so this makes three and no trim is due.
  ASSERT_TRUE(h.append("e"));
  fs->failWrite(2);  // the line goes in, the trimmed copy does not
  EXPECT_FALSE(h.append("f"));
  // The failed trim leaves the old file as it was, with the new line in it.
  EXPECT_EQ(fs->content("/s/history"), "c\nd\ne\nf\n");
  EXPECT_EQ(fs->openCount(), 0);
}

TEST(HistoryFile, LoadTrimsAFileThatGrewTooLong) {
  Store s;
  {
    std::string text;
    for (int i = 1; i <= 12; ++i) text += "c" + std::to_string(i) + "\n";
    s.write(text);
  }
  auto got = s.open({.keep = 3, .trimAt = 10}).load();
  ASSERT_TRUE(got);
  // The reader holds c3 to c12, the newest ten, and keep 3 then drops seven of them.
  EXPECT_EQ(*got, lines({"c10", "c11", "c12"}));
  EXPECT_EQ(s.text(), "c10\nc11\nc12\n");
}

}  // namespace
}  // namespace qorsh
