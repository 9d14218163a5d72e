#include "Harbex/fakeprocs.h"

#include <gtest/gtest.h>

namespace harbex {
namespace {

// A program that copies its input to its output in upper case, names its
// arguments on stream 2 and ends with the code its first argument gives.
int shout(const Cmd& cmd) {
  auto text = readAll(*cmd.Stdin);
  std::string out = text ? *text : "";
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  (void)cmd.Stdout->write(out);
  for (const auto& a : cmd.Args) (void)cmd.Stderr->write("[" + a + "]");
  return cmd.Args.size() > 1 ? std::stoi(cmd.Args[1]) : 0;
}

TEST(FakeProcesses, RunsTheProgramWithItsStreamsAndRecordsTheCommand) {
  FakeProcesses procs;
  procs.addProgram("/bin/shout", shout);
  auto out = std::make_shared<StringWriter>();
  Cmd cmd;
  cmd.Path = "/bin/shout";
  cmd.Args = {"shout", "300"};
  cmd.Dir = "/work";
  cmd.Env = std::vector<std::string>{"A=1"};
  cmd.Stdin = std::make_shared<StringReader>("hi");
  cmd.Stdout = out;
  cmd.Stderr = out;
  auto p = procs.Start(cmd);
  ASSERT_TRUE(p);
  auto code = (*p)->Wait();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 300 & 0xff);
  EXPECT_EQ(out->text(), "HI[shout][300]");
  ASSERT_EQ(procs.started().size(), 1u);
  EXPECT_EQ(procs.started()[0].Dir, "/work");
  EXPECT_EQ(*procs.started()[0].Env, std::vector<std::string>{"A=1"});

  // Streams left out are empty and discarded, as /dev/null would be.
  Cmd bare;
  bare.Path = "/bin/shout";
  auto q = procs.Start(bare);
  ASSERT_TRUE(q);
  EXPECT_EQ(*(*q)->Wait(), 0);
}

TEST(FakeProcesses, LookPathAndFailures) {
  FakeProcesses procs;
  procs.addProgram("/usr/bin/tool", [](const Cmd&) { return 0; });
  procs.addProgram("/usr/bin/broken", [](const Cmd&) { return 0; });
  EXPECT_EQ(*procs.LookPath("tool", {"/bin", "/usr/bin/"}), "/usr/bin/tool");
  EXPECT_EQ(*procs.LookPath("/usr/bin/tool", {}), "/usr/bin/tool");
  EXPECT_TRUE(procs.LookPath("none", {"/usr/bin"}).error().is(ErrKind::NotExist));

  procs.failStart("/usr/bin/tool", makeError("Exec format error"));
  Cmd cmd;
  cmd.Path = "/usr/bin/tool";
  EXPECT_EQ(procs.Start(cmd).error().message, "Exec format error");
  cmd.Path = "/usr/bin/missing";
  EXPECT_TRUE(procs.Start(cmd).error().is(ErrKind::NotExist));

  procs.failWait("/usr/bin/broken", makeError("No child processes"));
  cmd.Path = "/usr/bin/broken";
  auto p = procs.Start(cmd);
  ASSERT_TRUE(p);
  EXPECT_FALSE((*p)->Wait());
  EXPECT_TRUE((*p)->Interrupt());
  EXPECT_EQ(procs.interrupts(), 1);
  EXPECT_EQ(procs.started().size(), 3u);
}

}  // namespace
}  // namespace harbex
