#include "Qorsh/inputs.h"

#include <gtest/gtest.h>

#include "Harbex/fakefiles.h"
#include "Qorsh/lines.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using harbex::FakeFiles;

// Operands stand for files as the file commands read them; a file that
// cannot be opened is left out without a word, one that fails while it is
// read says so, and every file opened is closed again.
TEST(InputsTest, OperandsFilesAndFailures) {
  auto fs = std::make_shared<FakeFiles>();
  fs->addFile("/work/a.txt", "x\r\ny");
  fs->addFile("/work/b.log", "1");
  fs->addFile("/work/c.log", "2\n");
  fs->addSpecial("/work/pipe.log", harbex::kModeNamedPipe);
  fs->addFile("/work/dir/d.txt", "d\n");
  fs->addFile("/work/locked.txt", "never read");
  fs->addFile("/work/bad.txt", "never read");
  fs->setFault([](FakeFiles::Op op, const std::string& path) -> std::optional<harbex::Error> {
    if (op == FakeFiles::Op::Open && path == "/work/locked.txt") {
      return harbex::makeError("Permission denied", harbex::ErrKind::Permission);
    }
    if (op == FakeFiles::Op::Read && path == "/work/bad.txt") {
      return harbex::makeError("Input/output error");
    }
    return std::nullopt;
  });
  testkit::TestShell t({.files = false});
  t.sh.host.files = fs;
  t.sh.cwd = "C:\\work";

  std::string seen;
  LineOutput out(t.sh);
  forEachInput(t.sh, {"a.txt", "*.log", "dir", "missing", "locked.txt", "bad.txt"},
               [&](const TextInput& in) {
                 seen += in.name + (in.missing ? " missing" : "") + ":";
                 if (!in.missing) {
                   forEachRun(t.sh, in, out, [&](std::string_view run) {
                     seen += run;
                     return true;
                   });
                 }
                 seen += "|";
                 return true;
               });
  // A file that cannot be opened is reported like a missing one.
  EXPECT_EQ(seen,
            "a.txt:x\ny\n|b.log:1\n|c.log:2\n|dir\\d.txt:d\n|missing missing:|locked.txt missing:|bad.txt:|");
  EXPECT_EQ(t.err->text(), "Input/output error\r\n");
  EXPECT_EQ(fs->openCount(), 0);
}

TEST(InputsTest, StandardInputOrNothing) {
  testkit::TestShell t({.files = false}, "typed\nlines");
  std::string seen;
  LineOutput out(t.sh);
  auto collect = [&](const TextInput& in) {
    EXPECT_TRUE(in.name.empty());
    EXPECT_TRUE(in.mayWait);
    forEachRun(t.sh, in, out, [&](std::string_view run) {
      seen += run;
      return true;
    });
    return true;
  };
  forEachInput(t.sh, {}, collect);
  EXPECT_EQ(seen, "typed\nlines\n");
  seen.clear();
  // With no descriptor 0 there is nothing to read from, so forEachInput supplies an empty reader
  // and the action still runs once.
  t.sh.fds.erase(0);
  forEachInput(t.sh, {}, collect);
  EXPECT_EQ(seen, "");
}

}  // namespace
}  // namespace qorsh
