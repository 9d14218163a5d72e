/*
 * Runs ViShell against a process table that starts nothing: start() records each Cmd for the tests
 * to inspect and hands back one shared fake process. That process stays in wait() until end() or a
 * kill ends it, so a test has to arrange one of the two or run() and interactive() never return.
 * Signals arrive from the shell's watcher thread while the tests look on from theirs, so the fake
 * keeps its state under one mutex and announces changes on one condition variable.
 */
#include "Qorsh/vishell.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using testkit::TestShell;

// What reaches a child: an interrupt (SIGINT) or a kill (SIGKILL).
enum class Signal { Interrupt, Kill };

// A started child that ends when it is killed or released, and remembers
// the signals it was sent.
class FakeProcess : public harbex::Process {
 public:
  harbex::Status interrupt() override { return note(Signal::Interrupt); }
  harbex::Status kill() override { return note(Signal::Kill); }
  // The predicate makes the order of end() and wait() free: a process ended before it was started
  // still gives its code at once.
  harbex::Result<int> wait() override {
    std::unique_lock lock(mu_);
    cond_.wait(lock, [&] { return ended_; });
    return code_;
  }
  void end(int code) {
    std::lock_guard lock(mu_);
    ended_ = true;
    code_ = code;
    cond_.notify_all();
  }
  // Lets a test hold back its next Ctrl-C until the last was delivered; two raised together could
  // reach the watcher as one count of 2, which for a command is a kill with no interrupt before
  // it.
  void waitForSignals(size_t n) {
    std::unique_lock lock(mu_);
    cond_.wait(lock, [&] { return signals_.size() >= n; });
  }
  std::vector<Signal> signals() {
    std::lock_guard lock(mu_);
    return signals_;
  }

 private:
  // Only a kill ends the process here; an interrupt is just recorded, as with a command that
  // ignores it.
  harbex::Status note(Signal sig) {
    std::lock_guard lock(mu_);
    signals_.push_back(sig);
    if (sig == Signal::Kill) {
      ended_ = true;
      code_ = 137;
    }
    cond_.notify_all();
    return {};
  }
  std::mutex mu_;
  std::condition_variable cond_;
  std::vector<Signal> signals_;
  bool ended_ = false;
  int code_ = 0;
};

class FakeProcesses : public harbex::Processes {
 public:
  harbex::Result<std::string> lookPath(const std::string&, const std::vector<std::string>&) override {
    return harbex::makeError("not here");
  }
  harbex::Result<std::shared_ptr<harbex::Process>> start(harbex::Cmd cmd) override {
    started.push_back(cmd);
    // The same process every time, so once ended it stays ended for later starts.
    return std::shared_ptr<harbex::Process>(proc);
  }
  std::vector<harbex::Cmd> started;
  std::shared_ptr<FakeProcess> proc = std::make_shared<FakeProcess>();
};

struct ViShellTest : testing::Test, TestShell {
  ViShellTest() {
    // runChild() gives an error unless it has both a process table and a program path.
    sh.host.processes = procs;
    sh.host.program = "/opt/qorsh";
  }
  std::shared_ptr<FakeProcesses> procs = std::make_shared<FakeProcesses>();
};

TEST_F(ViShellTest, ChildArguments) {
  ViShell vs(sh);
  const std::string plain = "echo hi", quoted = "\"my prog\" x";
  EXPECT_EQ(vs.childArgs(&plain), (std::vector<std::string>{"qorsh", "/C", "echo hi"}));
  EXPECT_EQ(vs.childArgs(&quoted), (std::vector<std::string>{"qorsh", "/C", "\"\"my prog\" x\""}));
  EXPECT_EQ(vs.childArgs(nullptr), (std::vector<std::string>{"qorsh", "/Q", "/K", ""}));
  sh.delayed = true;
  EXPECT_EQ(vs.childArgs(&plain), (std::vector<std::string>{"qorsh", "/V:ON", "/C", "echo hi"}));
}

TEST_F(ViShellTest, TheChildHasASessionTheStreamsAndTheDirectory) {
  ViShell vs(sh);
  sh.setVar("MINE", "1");
  auto out = std::make_shared<harbex::StringWriter>();
  auto err = std::make_shared<harbex::StringWriter>();
  brask::ShellIO io{nullptr, out, err, nullptr};
  // Ended beforehand, since run() is called on this thread and would block in wait().
  procs->proc->end(3);
  harbex::Status s = vs.run("exit /b 3", io);
  EXPECT_EQ(s.error().message, "exit code 3");
  ASSERT_EQ(procs->started.size(), 1u);
  const harbex::Cmd& c = procs->started[0];
  EXPECT_EQ(c.path, "/opt/qorsh");
  EXPECT_TRUE(c.newSession);
  EXPECT_EQ(c.dir, root);
  EXPECT_NE(std::find(c.env->begin(), c.env->end(), "MINE=1"), c.env->end());
  EXPECT_EQ(c.stdoutStream, out);
  EXPECT_EQ(c.stderrStream, err);
  ASSERT_TRUE(c.stdinStream);
  char b;
  // With no reader given, the child's input is at its end from the start.
  EXPECT_EQ(*c.stdinStream->read(&b, 1), 0u);

  // Without its own writer, standard error goes with the output.
  brask::ShellIO shared{nullptr, out, nullptr, nullptr};
  EXPECT_TRUE(ViShell(sh).interactive(shared));  // its exit code is no failure
  EXPECT_EQ(procs->started[1].stderrStream, out);

  sh.host.program.clear();
  EXPECT_EQ(vs.run("x", io).error().message, "There is no way to start another Qorsh here.");
}

TEST_F(ViShellTest, CtrlCInterruptsACommandAndASecondKillsIt) {
  ViShell vs(sh);
  auto sig = std::make_shared<brask::InterruptSignal>();
  brask::ShellIO io{nullptr, std::make_shared<harbex::DiscardWriter>(), nullptr, sig};
  harbex::Status s;
  std::thread running([&] { s = vs.run("yes", io); });
  sig->raise();
  procs->proc->waitForSignals(1);
  sig->raise();
  running.join();
  EXPECT_EQ(procs->proc->signals(), (std::vector<Signal>{Signal::Interrupt, Signal::Kill}));
  EXPECT_EQ(s.error().message, "exit code 137");
}

TEST_F(ViShellTest, AtThePromptEveryCtrlCInterrupts) {
  ViShell vs(sh);
  auto sig = std::make_shared<brask::InterruptSignal>();
  brask::ShellIO io{nullptr, std::make_shared<harbex::DiscardWriter>(), nullptr, sig};
  std::thread running([&] { EXPECT_TRUE(vs.interactive(io)); });
  sig->raise();
  procs->proc->waitForSignals(1);
  sig->raise();
  procs->proc->waitForSignals(2);
  // Two interrupts leave the prompt running, so the test ends it itself.
  procs->proc->end(0);
  running.join();
  EXPECT_EQ(procs->proc->signals(), (std::vector<Signal>{Signal::Interrupt, Signal::Interrupt}));
}

}  // namespace
}  // namespace qorsh
