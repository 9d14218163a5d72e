/*
 * Checks that the line scanner gives the same lines however its input is cut into reads, and that
 * the line output gathers text and reports a failed write once. scanAll drives a LineScanner over
 * a TrickleReader until an empty run comes back, so one table of cases can be repeated at several
 * read sizes. The output test works on a shell fixture whose output and error text are captured.
 */
#include "Qorsh/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// Hands out its text a few bytes per read, as a pipe with a slow writer
// does, so that line ends and CR LF pairs fall across reads.
class TrickleReader : public harbex::Reader {
 public:
  TrickleReader(std::string text, size_t step) : text_(std::move(text)), step_(step) {}
  harbex::Result<size_t> read(char* buf, size_t len) override {
    // The smallest of the three keeps the copy inside the caller's buffer and the text. Once the
    // text is used up it is 0, which stands for the end of input.
    size_t n = std::min({len, step_, text_.size() - pos_});
    std::copy_n(text_.data() + pos_, n, buf);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  size_t step_;
  size_t pos_ = 0;
};

// Every run the scanner hands out, joined; and whether each ended in "\n".
std::string scanAll(const std::string& text, size_t step, size_t maxLine = kMaxLine) {
  TrickleReader in(text, step);
  LineScanner lines(in, maxLine);
  std::string all;
  for (;;) {
    auto run = lines.next();
    EXPECT_TRUE(run.ok());
    if (!run.ok() || run->empty()) return all;
    EXPECT_EQ(run->back(), '\n');
    all += *run;
  }
}

TEST(LineScannerTest, LinesOfAnyInput) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"\n", "\n"},
      {"a\r\nb\nc", "a\nb\nc\n"},
      // Only a CR right before a LF goes; one more CR stays.
      {"lone\rcr\r\r\nend\r", "lone\rcr\r\nend\r\n"},
      {"\r\n\r\n", "\n\n"},
      {"x\ny\n", "x\ny\n"},
  };
  for (const auto& c : cases) {
    // With step 1 a CR and its LF come from separate reads; with 1 << 20 the step no longer limits
    // a read.
    for (size_t step : {1, 2, 3, 1 << 20}) {
      EXPECT_EQ(scanAll(c.in, step), c.want) << c.in << " step " << step;
    }
  }
}

TEST(LineScannerTest, LongLinesGrowTheBufferUpToTheLimitThenComeInPieces) {
  std::string longLine(3000, 'a');
  EXPECT_EQ(scanAll(longLine + "\nb\n", 7), longLine + "\nb\n");
  // With a limit of 1024 the 3000 letters come as 1024 + 1024 + 952, and each piece gets a "\n"
  // the input does not have.
  EXPECT_EQ(scanAll(longLine + "\nb\n", 4096, 1024),
            std::string(1024, 'a') + "\n" + std::string(1024, 'a') + "\n" +
                std::string(952, 'a') + "\nb\n");
}

TEST(LineScannerTest, ReadErrorsAreReturned) {
  class Failing : public harbex::Reader {
   public:
    harbex::Result<size_t> read(char*, size_t) override { return harbex::makeError("broken disk"); }
  } in;
  LineScanner lines(in);
  auto run = lines.next();
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error().message, "broken disk");
}

TEST(LineOutputTest, CollectsAndStopsAfterAFailedWrite) {
  testkit::TestShell t({.files = false});
  {
    LineOutput out(t.sh, 16);
    out.line("one");
    EXPECT_EQ(t.out->text(), "");
    out.line("two and more");
    // "one\r\n" is 5 bytes and stays in the buffer of 16; the second line adds 14, and 19 is over
    // the limit, so both go out.
    EXPECT_EQ(t.out->text(), "one\r\ntwo and more\r\n");
    out.add("tail");
  }
  // Leaving the scope writes what is still held, without adding a line end.
  EXPECT_EQ(t.out->text(), "one\r\ntwo and more\r\ntail");

  class Full : public harbex::Writer {
   public:
    harbex::Result<size_t> write(std::string_view) override {
      ++writes;
      return harbex::makeError("No space left on device");
    }
    int writes = 0;
  };
  auto full = std::make_shared<Full>();
  t.sh.fds[1] = std::make_shared<FDesc>(FDesc{nullptr, full});
  LineOutput out(t.sh, 4);
  // With a limit of 4 the 6 bytes of "lost\r\n" force the write that fails.
  out.line("lost");
  EXPECT_TRUE(out.failed());
  out.line("never tried");
  EXPECT_FALSE(out.flush());
  // The second line and the flush made no further write, so the message below appears just once.
  EXPECT_EQ(full->writes, 1);
  EXPECT_EQ(t.err->text(), "No space left on device\r\n");
  EXPECT_EQ(t.sh.errorlevel, 1);
}

}  // namespace
}  // namespace qorsh
