#ifndef _WIN32

#include "Harbex/osprocs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

#include "Harbex/osfiles.h"

namespace harbex {
namespace {

Cmd program(const std::string& path, std::vector<std::string> args) {
  Cmd c;
  c.path = path;
  c.args = std::move(args);
  return c;
}

Cmd shell(const std::string& script) { return program("/bin/sh", {"sh", "-c", script}); }

struct Run {
  // Begins as an error, so a result that was never filled in cannot pass for exit code 0.
  Result<int> code = makeError("not run");
  std::string out, err;
};

// A stream the test has set in c is kept, and its text then does not show up in r.out or r.err.
// The input is always replaced by in, null included. The texts are read only after wait, since
// before that the child may still be writing.
Run run(Cmd c, std::shared_ptr<Reader> in = nullptr) {
  auto out = std::make_shared<StringWriter>();
  auto err = std::make_shared<StringWriter>();
  c.stdinStream = std::move(in);
  if (!c.stdoutStream) c.stdoutStream = out;
  if (!c.stderrStream) c.stderrStream = err;
  Run r;
  auto p = OSProcesses().start(std::move(c));
  if (!p) {
    r.code = p.error();
    return r;
  }
  r.code = (*p)->wait();
  r.out = out->text();
  r.err = err->text();
  return r;
}

TEST(OSProcesses, ExitCodes) {
  // A code keeps its low eight bits, so 256 becomes 0. An end by signal is 128 plus its number:
  // 128 + 9 = 137 for KILL, 128 + 2 = 130 for INT.
  const std::pair<const char*, int> cases[] = {
      {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"exit 256", 0},
      {"kill -9 $$", 137}, {"kill -INT $$", 130},
  };
  for (const auto& [script, want] : cases) {
    auto r = run(shell(script));
    ASSERT_TRUE(r.code) << script << ": " << r.code.error().message;
    EXPECT_EQ(*r.code, want) << script;
  }
}

TEST(OSProcesses, WaitReportsTheEndOnce) {
  auto p = OSProcesses().start(shell("kill -INT $$"));
  ASSERT_TRUE(p);
  auto* os = dynamic_cast<OSProcess*>(p->get());
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(*(*p)->wait(), 130);
  // A child can be reaped only once, so the second wait has to repeat the stored result.
  EXPECT_EQ(*(*p)->wait(), 130);
  EXPECT_TRUE(os->interrupted());
  EXPECT_EQ(os->exitCode(), 130);
  EXPECT_FALSE((*p)->kill());  // already gone: nothing to signal
}

TEST(OSProcesses, FailuresToStartAreErrors) {
  char tmpl[] = "/tmp/osprocs_test.XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  // The text is a valid script of 10 + 7 = 17 bytes, so the missing execute bit is the only thing
  // that stops it from running.
  ASSERT_EQ(write(fd, "#!/bin/sh\nexit 0\n", 17), 17);
  close(fd);
  chmod(tmpl, 0644);

  Cmd missing = program("/nonexistent/prog", {"prog"});
  Cmd notExecutable = program(tmpl, {"script"});
  // The shell itself exists, so NotExist can come only from the working directory.
  Cmd badDir = shell("exit 0");
  badDir.dir = "/nonexistent";
  const std::tuple<const char*, Cmd, ErrKind> cases[] = {
      {"missing", missing, ErrKind::NotExist},
      {"no execute bit", notExecutable, ErrKind::Permission},
      {"missing directory", badDir, ErrKind::NotExist},
  };
  for (const auto& [what, cmd, kind] : cases) {
    auto r = run(cmd);
    ASSERT_FALSE(r.code) << what;
    EXPECT_EQ(r.code.error().kind, kind) << what;
  }
  if (geteuid() != 0) {
    EXPECT_EQ(run(notExecutable).code.error().message, "Permission denied");
  }
  unlink(tmpl);
}

TEST(OSProcesses, StreamsThroughPipes) {
  auto r = run(shell("echo out; echo err >&2"));
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");

  r = run(program("/bin/cat", {"cat"}), std::make_shared<StringReader>("fed\nlines\n"));
  EXPECT_EQ(r.out, "fed\nlines\n");

  r = run(program("/bin/cat", {"cat"}));  // no input: /dev/null
  EXPECT_EQ(*r.code, 0);
  EXPECT_EQ(r.out, "");

  // One writer for both streams keeps the child's order.
  auto both = std::make_shared<StringWriter>();
  Cmd c = shell("echo 1; echo 2 >&2; echo 3");
  c.stdoutStream = both;
  c.stderrStream = both;
  run(c);
  EXPECT_EQ(both->text(), "1\n2\n3\n");
}

// The input is 4 << 20 = 4194304 bytes, more than a pipe holds by default, so the feed is still
// under way when head has its 5 bytes and exits. The broken feed must neither hang the wait nor
// change the exit code.
TEST(OSProcesses, ChildThatStopsReadingEndsTheFeed) {
  auto r = run(shell("head -c 5"),
               std::make_shared<StringReader>(std::string(4 << 20, 'x')));
  ASSERT_TRUE(r.code);
  EXPECT_EQ(*r.code, 0);
  EXPECT_EQ(r.out, "xxxxx");
}

TEST(OSProcesses, DescriptorsGoToTheChildDirectly) {
  char tmpl[] = "/tmp/osprocs_out.XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  auto file = std::make_shared<OSFile>(fd);
  Cmd c = shell("echo direct");
  c.stdoutStream = file;
  EXPECT_EQ(*run(c).code, 0);
  // The file is read back by name, which shows that the bytes reached it although run captured
  // nothing.
  std::FILE* f = std::fopen(tmpl, "r");
  char buf[32] = "";
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  unlink(tmpl);
  EXPECT_STREQ(buf, "direct\n");

  // A terminal handed over stays a terminal; a captured stream is a pipe.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // Close-on-exec keeps this descriptor itself out of the child, so the terminal the child finds
  // as its output is the one start put there.
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  Cmd tty = shell("test -t 1");
  tty.stdoutStream = std::make_shared<OSFile>(slave);
  EXPECT_EQ(*run(tty).code, 0);
  EXPECT_EQ(*run(shell("test -t 1")).code, 1);
  close(master);
}

TEST(OSProcesses, EnvironmentDirectoryAndSignals) {
  Cmd env = shell("echo \"$QORSH_T\"");
  env.env = std::vector<std::string>{"QORSH_T=given"};
  EXPECT_EQ(run(env).out, "given\n");

  Cmd dir = shell("pwd");
  dir.dir = "/";
  EXPECT_EQ(run(dir).out, "/\n");

  // The shell ignores SIGPIPE; its children start with the default.
  ignoreSigpipe();
  // With SIGPIPE still ignored in the child, the kill would have no effect and the shell would
  // exit with 0.
  EXPECT_EQ(*run(shell("kill -PIPE $$")).code, 128 + SIGPIPE);
}

// Only the comparison of two counts has a meaning, as listing the directory may itself hold a
// descriptor open.
size_t openDescriptors() {
  auto entries = OSFiles().readDir("/proc/self/fd");
  return entries ? entries->size() : 0;
}

TEST(OSProcesses, DescriptorsDoNotLeak) {
  // Descriptors this test program inherited are not ours to judge.
  auto inherited = OSFiles().readDir("/proc/self/fd");
  ASSERT_TRUE(inherited);
  for (const auto& e : *inherited) {
    int fd = std::atoi(e.name.c_str());
    // Marked close-on-exec, these do not appear in the child's listing below; 0, 1 and 2 are left
    // alone.
    if (fd > 2) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // Held open across the start, so that it would show up in the child's listing if it were
  // inherited.
  auto open = OSFiles().openFile("/dev/null", kOpenRead, 0);
  ASSERT_TRUE(open);
  size_t before = openDescriptors();
  // The child sees its three streams (and the directory its glob reads).
  auto out = std::make_shared<StringWriter>();
  Cmd c = shell("cd /proc/$$/fd && echo *");
  c.stdinStream = std::make_shared<StringReader>("x");
  c.stdoutStream = out;
  auto p = OSProcesses().start(std::move(c));
  ASSERT_TRUE(p);
  EXPECT_EQ(*(*p)->wait(), 0);
  // wait may return while the input is still being copied, and the parent's end of that pipe would
  // then be counted below.
  dynamic_cast<OSProcess&>(**p).waitInput();
  EXPECT_EQ(out->text(), "0 1 2 3\n");
  EXPECT_EQ(openDescriptors(), before);
}

// A source that gives nothing until it is released, as a person who types
// nothing does.
class HeldReader : public Reader {
 public:
  // Blocks until release, then gives 0 bytes, which is the end of the input.
  Result<size_t> read(char*, size_t) override {
    std::unique_lock lock(mu_);
    cond_.wait(lock, [&] { return released_; });
    return size_t{0};
  }
  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    cond_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cond_;
  bool released_ = false;
};

TEST(OSProcesses, WaitDoesNotWaitForTheInput) {
  auto held = std::make_shared<HeldReader>();
  auto r = run(shell("echo hi"), held);
  ASSERT_TRUE(r.code);
  EXPECT_EQ(*r.code, 0);
  EXPECT_EQ(r.out, "hi\n");
  // run has returned while read was still held; a wait that joined the input's thread would have
  // hung before this line. Releasing lets that thread end.
  held->release();
}

// A writer that tells when the first bytes arrive.
class SignalingWriter : public Writer {
 public:
  Result<size_t> write(std::string_view data) override {
    std::lock_guard lock(mu_);
    text_.append(data);
    cond_.notify_all();
    return data.size();
  }
  void waitFor(std::string_view text) {
    std::unique_lock lock(mu_);
    cond_.wait(lock, [&] { return text_.find(text) != std::string::npos; });
  }
  std::string text() {
    std::lock_guard lock(mu_);
    return text_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cond_;
  std::string text_;
};

TEST(OSProcesses, NewSessionLeadsItsOwnGroup) {
  // Field 6 of /proc/PID/stat is the session; the leader's id is its own.
  Cmd c = shell("set -- $(cat /proc/$$/stat); test \"$6\" = $$ && test \"$5\" = $$ && echo leader");
  c.newSession = true;
  EXPECT_EQ(run(c).out, "leader\n");
  // Without a controlling terminal nothing can open one.
  Cmd tty = shell("exec 3</dev/tty");
  tty.newSession = true;
  EXPECT_NE(*run(tty).code, 0);
}

TEST(OSProcesses, SignalsReachTheWholeGroup) {
  // Each shell of the group says which signal reached it. The outer one
  // waits for the inner one in the foreground and forwards nothing, so the
  // inner word can only come from a signal sent to the whole group; the
  // grandchild holds the output pipe, so Wait returns only when it is gone.
  struct Case {
    const char* script;
    bool kill;
    int code;
    const char* out;
  };
  const Case cases[] = {
      {"trap 'echo outer-int; exit 5' INT; "
       "sh -c \"trap 'echo inner-int; exit 4' INT; echo ready; while :; do sleep 0.01; done\"; "
       "echo not-reached",
       false, 5, "ready\ninner-int\nouter-int\n"},
      // Ignored by both, so only the kill ends them.
      {"trap '' INT; sh -c 'echo ready; while :; do sleep 0.01; done'; echo not-reached", true,
       137, "ready\n"},
  };
  for (const Case& k : cases) {
    auto out = std::make_shared<SignalingWriter>();
    Cmd c = shell(k.script);
    c.newSession = true;
    c.stdoutStream = out;
    auto p = OSProcesses().start(std::move(c));
    ASSERT_TRUE(p);
    out->waitFor("ready");
    EXPECT_TRUE((*p)->interrupt());
    if (k.kill) {
      EXPECT_TRUE((*p)->kill());
    }
    EXPECT_EQ(*(*p)->wait(), k.code) << k.script;
    EXPECT_EQ(out->text(), k.out) << k.script;
  }
}

TEST(OSProcesses, LookPath) {
  OSProcesses p;
  // A directory that does not exist is passed over and the search goes on.
  EXPECT_EQ(p.lookPath("sh", {"/nonexistent", "/bin"}).valueOr(""), "/bin/sh");
  EXPECT_TRUE(p.lookPath("no-such-program-here", {"/bin"}).error().is(ErrKind::NotExist));
}

}  // namespace
}  // namespace harbex

#endif  // _WIN32
