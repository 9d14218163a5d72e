/*
 * Tests FakeProcesses with a small program, shout, and with trivial lambdas. The first test
 * follows a command through start, wait and started(); the second covers the path lookup and the
 * planned failures.
 */
#include "Harbex/fakeprocs.h"

#include <gtest/gtest.h>

namespace harbex {
namespace {

// A program that copies its input to its output in upper case, names its
// arguments on stream 2 and ends with the code its first argument gives.
int shout(const Cmd& cmd) {
  auto text = readAll(*cmd.stdinStream);
  std::string out = text ? *text : "";
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  (void)cmd.stdoutStream->write(out);
  for (const auto& a : cmd.args) (void)cmd.stderrStream->write("[" + a + "]");
  // args[0] is the program's name, so the code is in args[1]; without it the program ends with 0.
  return cmd.args.size() > 1 ? std::stoi(cmd.args[1]) : 0;
}

TEST(FakeProcesses, RunsTheProgramWithItsStreamsAndRecordsTheCommand) {
  FakeProcesses procs;
  procs.addProgram("/bin/shout", shout);
  auto out = std::make_shared<StringWriter>();
  Cmd cmd;
  cmd.path = "/bin/shout";
  cmd.args = {"shout", "300"};
  cmd.dir = "/work";
  cmd.env = std::vector<std::string>{"A=1"};
  cmd.stdinStream = std::make_shared<StringReader>("hi");
  cmd.stdoutStream = out;
  cmd.stderrStream = out;
  auto p = procs.start(cmd);
  ASSERT_TRUE(p);
  auto code = (*p)->wait();
  ASSERT_TRUE(code);
  // 300 is 256 + 44, so 44 is expected.
  EXPECT_EQ(*code, 300 & 0xff);
  // Both streams share one writer, and shout writes its output before its arguments. Reading the
  // text here relies on wait having joined the thread.
  EXPECT_EQ(out->text(), "HI[shout][300]");
  ASSERT_EQ(procs.started().size(), 1u);
  EXPECT_EQ(procs.started()[0].dir, "/work");
  EXPECT_EQ(*procs.started()[0].env, std::vector<std::string>{"A=1"});

  // Streams left out are empty and discarded, as /dev/null would be.
  Cmd bare;
  bare.path = "/bin/shout";
  auto q = procs.start(bare);
  ASSERT_TRUE(q);
  EXPECT_EQ(*(*q)->wait(), 0);
}

TEST(FakeProcesses, LookPathAndFailures) {
  FakeProcesses procs;
  procs.addProgram("/usr/bin/tool", [](const Cmd&) { return 0; });
  procs.addProgram("/usr/bin/broken", [](const Cmd&) { return 0; });
  // "/bin" holds no such program, so the second directory gives the match; its trailing slash must
  // not be doubled in the result.
  EXPECT_EQ(*procs.lookPath("tool", {"/bin", "/usr/bin/"}), "/usr/bin/tool");
  EXPECT_EQ(*procs.lookPath("/usr/bin/tool", {}), "/usr/bin/tool");
  EXPECT_TRUE(procs.lookPath("none", {"/usr/bin"}).error().is(ErrKind::NotExist));

  procs.failStart("/usr/bin/tool", makeError("Exec format error"));
  Cmd cmd;
  cmd.path = "/usr/bin/tool";
  EXPECT_EQ(procs.start(cmd).error().message, "Exec format error");
  cmd.path = "/usr/bin/missing";
  EXPECT_TRUE(procs.start(cmd).error().is(ErrKind::NotExist));

  procs.failWait("/usr/bin/broken", makeError("No child processes"));
  cmd.path = "/usr/bin/broken";
  auto p = procs.start(cmd);
  ASSERT_TRUE(p);
  EXPECT_FALSE((*p)->wait());
  // The program has already ended, yet the call succeeds and is counted.
  EXPECT_TRUE((*p)->interrupt());
  EXPECT_EQ(procs.interrupts(), 1);
  // The starts of tool, missing and broken: the two that failed count as well.
  EXPECT_EQ(procs.started().size(), 3u);
}

}  // namespace
}  // namespace harbex
