// Scaffolding for the interpreter's unit tests: a scratch directory that goes
// away with everything in it, a shell to test (on a fake disk, or on the real
// one where that is the point), and a shell over an in-memory host (FakeFiles
// and FakeProcesses), each with a given text as input and its output and
// errors captured in strings.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Harbex/fakefiles.h"
#include "Harbex/fakeprocs.h"
#include "Harbex/io.h"
#include "Harbex/osfiles.h"
#include "Harbex/osprocs.h"
#include "Qorsh/prompt.h"
#include "Qorsh/shell.h"

namespace qorsh::testkit {

// The drive map of the test shells: C: is the host's root, so every host path
// has a shell form.
inline Drives rootDrive() {
  Drives drives;
  drives.set('C', "/");
  return drives;
}

// A new, empty directory under the system's temporary directory, removed with
// all it holds when this object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qorsh-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a directory like " + tmpl);
    // Symbolic links resolved, so that a child's own idea of its directory matches.
    path_ = std::filesystem::canonical(tmpl).string();
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The terminal a question is asked on: what the person types, and what the
// question wrote.
class TypedTerminal : public harbex::File {
 public:
  explicit TypedTerminal(std::string typed) : typed_(std::move(typed)) {}
  harbex::Result<size_t> read(char* buf, size_t len) override { return typed_.read(buf, len); }
  harbex::Result<size_t> write(std::string_view data) override {
    shown.append(data);
    return data.size();
  }
  harbex::Status close() override { return {}; }

  std::string shown;

 private:
  harbex::StringReader typed_;
};

// Gives the shell's host a question terminal where the person types typed;
// returns it, to see what was asked.
inline std::shared_ptr<TypedTerminal> answerOn(Shell& sh, std::string typed) {
  auto tty = std::make_shared<TypedTerminal>(std::move(typed));
  sh.terminals.question = [tty]() -> harbex::Result<std::shared_ptr<harbex::File>> {
    return std::shared_ptr<harbex::File>(tty);
  };
  return tty;
}

// A shell over host that reads input and writes streams 1 and 2 into out
// and err, with the thread's stack probe and the prompt's Ctrl+C question.
inline Shell capturedShell(const Drives& drives, const std::string& cwd, harbex::Host host,
                           std::string input, std::shared_ptr<harbex::StringWriter> out,
                           std::shared_ptr<harbex::StringWriter> err) {
  host.stdinStream = std::make_shared<harbex::StringReader>(std::move(input));
  host.stdoutStream = std::move(out);
  host.stderrStream = std::move(err);
  host.stack = harbex::threadStackRoom;
  Shell sh = Shell::create(drives, cwd, std::move(host));
  installInterruptQuestion(sh);
  return sh;
}

// Runs a line; returns what it wrote on stream 1 (err holds what it wrote on
// stream 2).
inline std::string runCaptured(Shell& sh, harbex::StringWriter& out, harbex::StringWriter& err,
                               std::string_view text) {
  out.clear();
  err.clear();
  sh.runLine(text);
  return out.text();
}

// How a TestShell is set up. The defaults: a shell in a scratch directory of
// its own on a fake disk, with no programs to start. Every member has an
// initializer, so that designated initializers may name only some.
struct ShellSetup {
  std::string cwd = {};               // the shell's directory; empty: the scratch directory
  bool files = true;                  // a files layer; false: none
  bool realDisk = false;              // the real files (OSFiles) and a real scratch
                                      // directory; false: a FakeFiles disk, the scratch
                                      // directory /work
  bool programs = false;              // real programs (OSProcesses), with realDisk;
                                      // SIGPIPE is then ignored
  bool errorsToOutput = false;        // stream 2 writes into the same string as stream 1
  std::vector<std::string> env = {};  // NAME=value settings the shell starts with
};

// A shell to test, with its input, output and errors as strings. Test
// fixtures derive from it (beside ::testing::Test) or hold one.
class TestShell {
  // Declared first, so that it goes last, after the shell working in it.
  std::optional<ScratchDir> scratch_;
  ShellSetup setup_;

 public:
  explicit TestShell(ShellSetup setup = {}, std::string input = "") : setup_(std::move(setup)) {
    drives = rootDrive();
    if (!setup_.realDisk) fake_ = std::make_shared<harbex::FakeFiles>();
    if (setup_.cwd.empty()) {
      if (fake_) {
        root = "/work";
        fake_->addDir(root);
      } else {
        scratch_.emplace();
        root = scratch_->path();
      }
      cwd = drives.windowsPath(root);
    } else {
      cwd = setup_.cwd;
    }
    if (setup_.files && fake_) {
      files = fake_;
    } else if (setup_.files) {
      files = std::make_shared<harbex::OSFiles>();
    }
    if (setup_.programs) harbex::ignoreSigpipe();
    reset(std::move(input));
  }

  // Starts over with a new shell, set up as before, that reads input and
  // writes into new strings.
  void reset(std::string input = "") {
    out = std::make_shared<harbex::StringWriter>();
    err = setup_.errorsToOutput ? out : std::make_shared<harbex::StringWriter>();
    harbex::Host host;
    host.files = files;
    if (setup_.programs) host.processes = std::make_shared<harbex::OSProcesses>();
    host.env = setup_.env;
    sh = capturedShell(drives, cwd, std::move(host), std::move(input), out, err);
  }

  // Runs a line; returns what it wrote on stream 1 (err holds what it wrote
  // on stream 2).
  std::string line(std::string_view text) { return runCaptured(sh, *out, *err, text); }

  // Writes a file in the scratch directory, making the directories it is in.
  void file(const std::string& name, const std::string& text) const {
    if (fake_) return fake_->addFile(hostPath(name), text);
    std::filesystem::path path = hostPath(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // What a file in the scratch directory holds; empty if it is not there.
  std::string read(const std::string& name) const {
    if (fake_) return fake_->content(hostPath(name)).value_or("");
    std::ifstream in(hostPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The names in a directory of the scratch directory, in no given order;
  // none if it is not there.
  std::vector<std::string> names(const std::string& dir) const {
    if (fake_) return fake_->names(hostPath(dir));
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(hostPath(dir), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      found.push_back(it->path().filename().string());
    }
    return found;
  }
  // Makes a directory (and those above it) in the scratch directory; returns
  // its host path.
  std::string mkdir(const std::string& name) const {
    std::string path = hostPath(name);
    if (fake_) {
      fake_->addDir(path);
    } else {
      std::filesystem::create_directories(path);
    }
    return path;
  }

  std::string root;  // host path of the scratch directory; empty without one
  std::string cwd;   // the shell's directory when it starts
  Drives drives;
  std::shared_ptr<harbex::Files> files;            // empty without the files layer
  std::shared_ptr<harbex::StringWriter> out, err;  // the same string with errorsToOutput
  Shell sh;

 private:
  std::shared_ptr<harbex::FakeFiles> fake_;  // the disk without realDisk
  std::string hostPath(const std::string& name) const {
    if (root.empty()) throw std::logic_error("no scratch directory for " + name);
    return root + "/" + name;
  }
};

// A shell over an in-memory host: files on a FakeFiles disk (C: is "/", the
// shell starts in C:\work) and programs that are functions of the test
// (FakeProcesses). Nothing touches the real disk or starts a real program,
// and both layers take injected failures.
class FakeHostShell {
 public:
  explicit FakeHostShell(std::string input = "") {
    files->addDir("/work");
    harbex::Host host;
    host.files = files;
    host.processes = programs;
    sh = capturedShell(rootDrive(), "C:\\work", std::move(host), std::move(input), out, err);
  }

  // Runs a line; returns what it wrote on stream 1 (err holds what it wrote
  // on stream 2).
  std::string line(std::string_view text) { return runCaptured(sh, *out, *err, text); }

  // Adds a program: an executable file at the host path, run by body.
  void program(const std::string& hostPath, harbex::FakeProcesses::Program body) {
    files->addFile(hostPath, "", 0755);
    programs->addProgram(hostPath, std::move(body));
  }

  std::shared_ptr<harbex::FakeFiles> files = std::make_shared<harbex::FakeFiles>();
  std::shared_ptr<harbex::FakeProcesses> programs = std::make_shared<harbex::FakeProcesses>();
  std::shared_ptr<harbex::StringWriter> out = std::make_shared<harbex::StringWriter>();
  std::shared_ptr<harbex::StringWriter> err = std::make_shared<harbex::StringWriter>();
  Shell sh;
};

}  // namespace qorsh::testkit
