#include "Qorsh/run.h"

#include <gtest/gtest.h>

#include <new>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// Stream 1 where a write of "BIG" cannot get the memory it needs.
class NoRoomForBig : public harbex::StringWriter {
 public:
  harbex::Result<size_t> write(std::string_view data) override {
    if (data.find("BIG") != std::string_view::npos) throw std::bad_alloc();
    return StringWriter::write(data);
  }
};

// A command that runs out of memory fails alone with "Not enough memory."
// and ERRORLEVEL 1: the rest of the line runs, each FOR pass on its own,
// and its redirections are undone.
TEST(Run, CommandThatRunsOutOfMemoryFailsAlone) {
  testkit::TestShell t;
  auto out = std::make_shared<NoRoomForBig>();
  t.sh.fds[1] = std::make_shared<FDesc>(FDesc{nullptr, out});
  t.sh.runLine("echo BIG& echo after %errorlevel%");
  EXPECT_EQ(t.err->text(), "Not enough memory.\r\n");
  EXPECT_EQ(t.sh.errorlevel, 1);
  t.err->clear();
  t.sh.runLine("for %i in (1 2) do @echo BIG%i");
  EXPECT_EQ(t.err->text(), "Not enough memory.\r\nNot enough memory.\r\n");
  t.err->clear();
  t.sh.runLine("echo BIG 2>err.txt& echo BIG & echo last");
  EXPECT_EQ(t.read("err.txt"), "Not enough memory.\r\n");
  EXPECT_EQ(t.err->text(), "Not enough memory.\r\n");
  EXPECT_EQ(out->text(), "after 0\r\nlast\r\n");
}

TEST(CommandName, Table) {
  struct Case {
    const char* text;
    const char* word;
    const char* rest;
  } cases[] = {
      {"echo.", "echo", "."},
      {"cd\\", "cd", "\\"},
      {"cd..", "cd", ".."},
      {"dir/w", "dir", "/w"},
      {"echo:x", "echo", ":x"},
      {"notepad.exe a", "notepad.exe", " a"},
      {"C:\\tools\\run.exe x", "C:\\tools\\run.exe", " x"},
      {" ,;=echo hi", "echo", " hi"},
      {"\"my prog\" a", "\"my prog\"", " a"},
      {"\"open", "", "\"open"},
      {"", "", ""},
      {"  ", "", ""},
      {"ver/?", "ver", "/?"},
      {"echo(x", "echo", "(x"},
      {"set+a", "set", "+a"},
      {"foo.bar:baz", "foo.bar:baz", ""},
      // Quoted parts inside the word belong to it; after an internal name a
      // quote ends it.
      {"\"C:\\j d\"\\bin\\java a", "\"C:\\j d\"\\bin\\java", " a"},
      {"C:\\P\" \"F\\x.exe y", "C:\\P\" \"F\\x.exe", " y"},
      {"echo\"x\"", "echo", "\"x\""},
      {"run \"x", "run", " \"x"},
      // A drive-letter or backslash path keeps its slashes.
      {"C:\\m/x/tool.exe c", "C:\\m/x/tool.exe", " c"},
      {"\\m/x/tool.exe", "\\m/x/tool.exe", ""},
      {"\"C:\\x\"/y/z", "\"C:\\x\"/y/z", ""},
      {"tools/x", "tools", "/x"},
      {"echo/", "echo", "/"},
#ifndef _WIN32
      // Host paths run to the first blank outside quotes.
      {"/usr/bin/make -j2", "/usr/bin/make", " -j2"},
      {"./configure --prefix=/x", "./configure", " --prefix=/x"},
      {"../b,c=d e", "../b,c=d", " e"},
      {"/opt/\"my tools\"/run x", "/opt/\"my tools\"/run", " x"},
      {"./", "./", ""},
#endif
      {".", ".", ""},
  };
  for (const auto& c : cases) {
    auto got = commandName(c.text);
    EXPECT_EQ(got.word, c.word) << c.text;
    EXPECT_EQ(got.rest, c.rest) << c.text;
  }
}

TEST(Compare, Table) {
  using K = IfKind;
  struct Case {
    const char* a;
    IfKind op;
    const char* b;
    bool icase;
    bool want;
  } cases[] = {
      {"10", K::Gtr, "9", false, true},     {"10", K::Gtr, "9a", false, false},
      {"0x10", K::Equ, "16", false, true},  {"010", K::Equ, "8", false, true},
      {"abc", K::Lss, "ABD", true, true},   {"a", K::Lss, "B", false, false},
      {"a", K::Lss, "B", true, true},       {"x", K::Neq, "x", false, false},
      {"-1", K::Lss, "0", false, true},     {"5", K::Leq, "5", false, true},
      {"5", K::Geq, "6", false, false},     {"ABC", K::Equ, "abc", false, false},
      {"\xc3\xa9", K::Gtr, "z", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(c.a, c.b, c.op, c.icase), c.want)
        << c.a << " " << kindText(c.op) << " " << c.b;
  }
}

}  // namespace
}  // namespace qorsh
