#include "Qorsh/readline.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "Harbex/osfiles.h"

#include <string>
#include <vector>

namespace qorsh {
namespace {

// Gives its text one chunk per read, then fails; counts the bytes asked for.
class ChunkReader : public harbex::Reader {
 public:
  explicit ChunkReader(std::string text) : text_(std::move(text)) {}
  harbex::Result<size_t> read(char* buf, size_t len) override {
    maxAsked = std::max(maxAsked, len);
    if (pos_ == text_.size()) return harbex::makeError("broken");
    // One byte per read whatever len is, so a line has to be put together from several reads.
    buf[0] = text_[pos_++];
    return size_t{1};
  }
  size_t maxAsked = 0;

 private:
  std::string text_;
  size_t pos_ = 0;
};

std::vector<std::string> allLines(std::string text) {
  harbex::StringReader r(std::move(text));
  std::vector<std::string> out;
  for (;;) {
    LineRead got = readLineFrom(r);
    // Text without a final line feed still yields its line first: "last" comes back with an Eof
    // error and gotBytes set, and only the call after that has no line.
    if (!got.hasLine()) {
      EXPECT_TRUE(got.error->is(harbex::ErrKind::Eof));
      return out;
    }
    out.push_back(got.line);
  }
}

TEST(ReadLineFrom, SplitsLinesAndDropsOneCarriageReturn) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\n", {"a", "b"}},
      {"last", {"last"}},
      {"a\r", {"a"}},
      {"\n\n", {"", ""}},
      {"x\r\r\n", {"x\r"}},
      {"mid\rdle\n", {"mid\rdle"}},
  };
  for (const auto& c : cases) EXPECT_EQ(allLines(c.input), c.lines) << c.input;
}

TEST(ReadLineFrom, TakesNothingAfterTheLine) {
  harbex::StringReader r("one\ntwo\nthree");
  EXPECT_EQ(readLineFrom(r).line, "one");
  EXPECT_EQ(*harbex::readAll(r), "two\nthree");
}

// From a file the line is read in blocks, and the file is left just after
// it for the next reader (a program started next shares the offset).
TEST(ReadLineFrom, FileIsLeftJustAfterTheLine) {
  char path[] = "/tmp/readline_test.XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  // Longer than the 64 KiB buffer in readLineFrom: with its line feed the line is 200001 bytes,
  // which takes at least four reads.
  std::string longLine(200000, 'x');
  std::string text = "one\r\n" + longLine + "\nthree\nrest";
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  harbex::OSFile f(fd);
  EXPECT_EQ(readLineFrom(f).line, "one");
  EXPECT_EQ(readLineFrom(f).line, longLine);
  EXPECT_EQ(readLineFrom(f).line, "three");
  EXPECT_EQ(*harbex::readAll(f), "rest");
}

TEST(ReadLineFrom, ReadErrorReturnsWhatCameBefore) {
  // The CR is dropped although the stream broke before a line feed could follow it.
  ChunkReader r("ab\r");
  LineRead got = readLineFrom(r);
  EXPECT_EQ(got.line, "ab");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->message, "broken");
  EXPECT_TRUE(got.gotBytes);
  EXPECT_TRUE(got.hasLine());
  EXPECT_EQ(r.maxAsked, 1u);

  // The text is used up, so the very first read fails and no byte arrives.
  LineRead none = readLineFrom(r);
  EXPECT_FALSE(none.hasLine());
}

TEST(ReadLineFrom, EndOfInputIsReportedEveryTime) {
  harbex::EmptyReader r;
  for (int i = 0; i < 3; ++i) {
    LineRead got = readLineFrom(r);
    EXPECT_FALSE(got.hasLine());
    EXPECT_TRUE(got.error->is(harbex::ErrKind::Eof));
  }
}

}  // namespace
}  // namespace qorsh

namespace qorsh {
namespace {

// A line may hold up to the limit; one byte more is refused, with the rest
// of the line left unread for whoever reads next.
TEST(ReadLineFrom, RefusesALineOverTheLimit) {
  harbex::StringReader fits("12345\nnext\n");
  LineRead got = readLineFrom(fits, 5);
  EXPECT_FALSE(got.tooLong);
  EXPECT_EQ(got.line, "12345");
  harbex::StringReader over("123456\nnext\n");
  got = readLineFrom(over, 5);
  EXPECT_TRUE(got.tooLong);
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->message, kLineTooLong);
  got = readLineFrom(over, 5);
  EXPECT_FALSE(got.tooLong);
  EXPECT_EQ(got.line.size(), 0u);  // the line feed of the refused line
  EXPECT_EQ(readLineFrom(over, 5).line, "next");
  // CR LF may follow a line at the limit, as the batch reader takes it; a
  // CR that ends no line there is one byte too many.
  harbex::StringReader crlf("12345\r\nnext\r\n");
  got = readLineFrom(crlf, 5);
  EXPECT_FALSE(got.tooLong);
  EXPECT_EQ(got.line, "12345");
  EXPECT_EQ(readLineFrom(crlf, 5).line, "next");
  harbex::StringReader cr("12345\rx\n");
  EXPECT_TRUE(readLineFrom(cr, 5).tooLong);
}

TEST(ReadLines, RefusesAStreamWithALineOverTheLimit) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"1234\n12345\r\n", true},
      {"12345", true},
      {"123456\r\n", false},
      {"12\n123456\n", false},
      {"123456", false},
      {std::string(100, '\n') + "1234567", false},
  };
  for (const auto& c : cases) {
    harbex::StringReader r(c.text);
    auto got = readLines(r, 5);
    EXPECT_EQ(got.ok(), c.ok) << c.text;
    EXPECT_EQ(got ? *got : got.error().message, c.ok ? c.text : std::string(kLineTooLong));
  }
}

}  // namespace
}  // namespace qorsh
