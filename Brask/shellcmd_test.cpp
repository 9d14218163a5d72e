/*
 * Runs the editor's shell commands, from ":!" and the line filter to ":r !", ":w !" and ":sh",
 * against a shell made of functions, so that no process is started. A test stores a function under
 * the exact command text, queues keys on the FakeScreen, then gives the editor one ex command or
 * lets it run the whole key session. The function gets a ShellIO for its input and output, and the
 * test compares buffer, message, screen rows and recorded commands. Keys are queued first, since
 * the command, the wait for Enter and the editor draw on the same ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Brask/console.h"
#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::FakeFiles;
using tests::FakeScreen;

// A shell whose commands are functions of the test.
class FakeShell : public Shell {
 public:
  using Command = std::function<harbex::Status(ShellIO&)>;

  harbex::Status run(const std::string& command, ShellIO& io) override {
    ran.push_back(command);
    auto it = commands.find(command);
    if (it == commands.end()) return harbex::makeError("exit code 9009");
    return it->second(io);
  }
  harbex::Status interactive(ShellIO& io) override {
    ++prompts;
    return prompt(io);
  }

  // The key is the whole text the shell is given, arguments included, after the editor has filled
  // in each "!".
  std::map<std::string, Command> commands;
  Command prompt = [](ShellIO&) { return harbex::Status(); };
  std::vector<std::string> ran;
  int prompts = 0;
};

// The whole input of a command.
std::string readInput(ShellIO& io) {
  auto all = harbex::readAll(*io.in);
  return all ? *all : "<" + all.error().message + ">";
}

// One line of input, or the error text.
std::string readLine(ShellIO& io) {
  std::string line;
  char c;
  for (;;) {
    // One byte at a time, so that nothing after the newline is taken: a second readLine gets the
    // next line.
    auto n = io.in->read(&c, 1);
    if (!n) return "<" + n.error().message + ">";
    // At the end of input an unfinished line is returned without its newline, and "<eof>" means
    // that nothing came before the end.
    if (*n == 0) return line.empty() ? "<eof>" : line;
    line += c;
    if (c == '\n') return line;
  }
}

// The captures are copies, because the command runs after the arguments of says are gone.
FakeShell::Command says(std::string out, std::string err = "", harbex::Status result = {}) {
  return [=](ShellIO& io) {
    (void)io.out->write(out);
    if (!err.empty()) (void)(io.err ? io.err : io.out)->write(err);
    return result;
  };
}

FakeShell::Command sorts() {
  return [](ShellIO& io) {
    std::string in = readInput(io);
    std::vector<std::string> lines;
    for (size_t at = 0; at < in.size();) {
      size_t nl = in.find('\n', at);
      lines.push_back(in.substr(at, nl - at));
      at = nl + 1;
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& l : lines) (void)io.out->write(l + "\n");
    return harbex::Status();
  };
}

struct ShellFixture {
  FakeScreen screen{40, 10};
  FakeFiles files;
  FakeShell shell;
  // Declared last, since it is given pointers to the three members above: they are built before it
  // and destroyed after it.
  Editor ed{&screen, &files, &shell};

  std::string text() const { return tests::linesOf(ed, '\n'); }
  // Runs an ex command with the keys typed in the meantime.
  harbex::Status ex(std::string_view command, std::string_view keys = "") {
    // A command that waits for Enter returns once the wait is over, so the keys that end it must
    // be queued before the call. With no keys, the end of the input ends it.
    screen.type(keys);
    return ed.exCommand(command);
  }
  std::string screenText() const {
    std::string out;
    for (const auto& r : screen.rows()) out += r + "\n";
    return out;
  }
};

TEST(ShellCommand, BangShowsTheOutputInTheConsole) {
  ShellFixture f;
  f.ed.loadText("a\n");
  f.shell.commands["echo hi"] = says("hi\r\n");
  ASSERT_TRUE(f.ex("!echo hi", "<CR>"));
  EXPECT_EQ(f.shell.ran, std::vector<std::string>{"echo hi"});
  auto rows = f.screen.rows();
  EXPECT_EQ(rows[0], ":!echo hi");
  EXPECT_EQ(rows[1], "hi");
  EXPECT_EQ(rows[2], "Press ENTER or type command to continue");
  EXPECT_EQ(f.screen.cursorY, 2);
  EXPECT_EQ(f.screen.cursorX, 39);  // after the text, on the row's last cell

  // A changed buffer is not written first, and says so.
  ShellFixture g;
  g.shell.commands["echo hi"] = says("hi\n");
  ASSERT_TRUE(g.ed.exCommand("r !echo hi"));
  ASSERT_TRUE(g.ex("!echo hi"));
  EXPECT_EQ(g.screen.row(0), "[No write since last change]");
  EXPECT_EQ(g.screen.row(1), ":!echo hi");
  EXPECT_TRUE(g.ed.modified());
}

TEST(ShellCommand, CommandText) {
  struct Case {
    const char* before;  // a command run first, or ""
    const char* line;
    const char* ran;     // what the shell got, or ""
    const char* error;   // or ""
  };
  // A "!" in the text becomes the previous command and "\!" a plain "!": after "echo a", "x \! !"
  // runs as "x ! echo a". With no previous command "!!" fails, and blanks alone do not count as an
  // argument.
  const Case cases[] = {
      {"", "!!", "", "E34: No previous command"},
      {"", "!", "", "E471: Argument required"},
      {"", "!   ", "", "E471: Argument required"},
      {"", "!echo \\!", "echo !", ""},
      {"echo a", "!!", "echo a", ""},
      {"echo a", "!! b", "echo a b", ""},
      {"echo a", "!x \\! !", "x ! echo a", ""},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.shell.commands = {{"echo a", says("")}, {"echo !", says("")}, {"echo a b", says("")},
                        {"x ! echo a", says("")}};
    if (*c.before) {
      ASSERT_TRUE(f.ex(std::string("!") + c.before, "<CR>")) << c.before;
    }
    f.shell.ran.clear();
    harbex::Status s = f.ex(c.line, "<CR>");
    EXPECT_EQ(s ? "" : s.error().message, c.error) << c.line;
    EXPECT_EQ(f.shell.ran.empty() ? "" : f.shell.ran.back(), c.ran) << c.line;
  }
}

TEST(ShellCommand, WithoutAShellEveryFormIsRefused) {
  FakeScreen screen{40, 10};
  FakeFiles files;
  Editor ed{&screen, &files};
  for (const char* line : {"!ls", "1!sort", "r !ls", "r!ls", "w !cat", "sh", "shell"})
    EXPECT_EQ(ed.exCommand(line).error().message,
              "E319: Sorry, the command is not available in this version: there is no shell")
        << line;
}

TEST(ShellCommand, FailureIsShownBeforePressEnter) {
  ShellFixture f;
  f.shell.commands["bad"] = says("partial", "", harbex::makeError("exit code 2"));
  // The ex command succeeds although the shell command failed: the failure goes to the console,
  // where a filter or ":r !" returns it as its own error.
  ASSERT_TRUE(f.ex("!bad", "<CR>"));
  auto rows = f.screen.rows();
  EXPECT_EQ(rows[1], "partial");
  EXPECT_EQ(rows[2], "shell returned: exit code 2");
  EXPECT_EQ(rows[3], "Press ENTER or type command to continue");
}

TEST(ShellCommand, ConsoleDropsEscapesAndJoinsSplitCharacters) {
  ShellFixture f;
  f.shell.commands["color"] = [](ShellIO& io) {
    (void)io.out->write("\x1b[31mred\x1b[0m \x1b]0;title\x07ok\n");
    (void)io.out->write("\xc3");  // the first byte of "é"
    (void)io.out->write("\xa9t\xe9\n");
    (void)io.out->write("abc\rX\tY\bZ\n");
    return harbex::Status();
  };
  ASSERT_TRUE(f.ex("!color", "<CR>"));
  auto rows = f.screen.rows();
  // The colour codes and the title sequence up to its \x07 leave no cell behind; the blank between
  // them is kept.
  EXPECT_EQ(rows[1], "red ok");
  // The byte \xc3 waits for \xa9 from the next write and the two make one character. The lone \xe9
  // is cut off by the newline and becomes a replacement character.
  EXPECT_EQ(rows[2], "\u00e9t\ufffd");
  // "\r" goes back to column 0, where X covers the "a". The tab then blanks up to column 8, Y goes
  // there, and "\b" lets Z cover it.
  EXPECT_EQ(rows[3], "X       Z");  // a tab writes blanks over what was there
}

TEST(ShellCommand, AKeyAfterTheOutputIsACommand) {
  ShellFixture f;
  f.ed.loadText("one\ntwo\n");
  f.shell.commands["ls"] = says("x\n");
  // ":" at the prompt opens the command line at once.
  f.screen.type(":!ls<CR>:2<CR>dd:q!<CR>");
  ASSERT_TRUE(f.ed.run());
  EXPECT_EQ(f.text(), "one");
}

TEST(ShellCommand, LinesTypedReachTheCommandAndTheRestTheEditor) {
  ShellFixture f;
  f.ed.loadText("one\ntwo\n");
  std::vector<std::string> got;
  f.shell.commands["read"] = [&](ShellIO& io) {
    got.push_back(readLine(io));
    got.push_back(readLine(io));
    return harbex::Status();
  };
  // Backspace, Ctrl-U and Ctrl-W edit the line; Ctrl-V takes a key as it
  // is. Keys the command leaves are the editor's: "dd" deletes a line.
  f.screen.type(":!read<CR>abx<BS>c<CR>zz<C-u>p q<C-w>r<C-v><C-a><CR>dd:q!<CR>");
  ASSERT_TRUE(f.ed.run());
  // "abx" loses its x and gains a c. Then Ctrl-U drops "zz", Ctrl-W takes the "q" and leaves "p ",
  // and the quoted Ctrl-A arrives as the byte 1.
  EXPECT_EQ(got, (std::vector<std::string>{"abc\n", "p r\x01\n"}));
  EXPECT_EQ(f.text(), "two");
}

TEST(ShellCommand, EndOfTypedInput) {
  ShellFixture f;
  std::vector<std::string> got;
  f.shell.commands["read"] = [&](ShellIO& io) {
    got.push_back(readLine(io));
    got.push_back(readLine(io));
    return harbex::Status();
  };
  // Ctrl-Z counts only on an empty line; Ctrl-C cuts the line short.
  f.screen.type(":!read<CR>a<C-z><C-c><C-z><CR>:q<CR>");
  ASSERT_TRUE(f.ed.run());
  // The Ctrl-Z after "a" ends nothing, and Ctrl-C fails the first read and throws the line away.
  // The second read starts on an empty line, where Ctrl-Z and Enter give the end of input.
  EXPECT_EQ(got, (std::vector<std::string>{"<interrupt>", "<eof>"}));
}

TEST(ShellCommand, CtrlCInterruptsTheCommandOnceAndAgain) {
  ShellFixture f;
  f.ed.loadText("abc\n");
  std::optional<int> presses;
  f.shell.commands["yes"] = [&](ShellIO& io) {
    // Waits for a count above one, so both presses have to reach the command while it is running.
    presses = io.interrupt->waitPast(1);
    return harbex::makeError("exit code 130");
  };
  // The presses that interrupted are not the editor's: "x" ends the wait
  // for Enter and is carried out.
  f.screen.type(":!yes<CR><C-c><C-c>x:q!<CR>");
  ASSERT_TRUE(f.ed.run());
  EXPECT_GE(presses.value_or(0), 2);
  EXPECT_EQ(f.text(), "bc");
}

TEST(ShellCommand, FilterReplacesTheLinesInOneUndoStep) {
  ShellFixture f;
  f.ed.loadText("c\nb\na\nkeep\n");
  f.shell.commands["sort"] = sorts();
  ASSERT_TRUE(f.ed.exCommand("1,3!sort"));
  EXPECT_EQ(f.text(), "a\nb\nc\nkeep");
  EXPECT_EQ(f.ed.message(), "3 lines filtered");
  EXPECT_EQ(f.ed.cursor(), (Pos{0, 0}));
  ASSERT_TRUE(f.ed.exCommand("u"));
  EXPECT_EQ(f.text(), "c\nb\na\nkeep");

  // Two lines: no count shown.
  ASSERT_TRUE(f.ed.exCommand("1,2!sort"));
  EXPECT_EQ(f.text(), "b\nc\na\nkeep");
  EXPECT_NE(f.ed.message(), "2 lines filtered");
}

TEST(ShellCommand, FilterOutput) {
  struct Case {
    const char* name;
    FakeShell::Command command;
    const char* text;   // the buffer afterwards
    const char* error;  // or ""
  };
  // On success the standard output alone replaces the lines, and a last line without a newline
  // counts as a line. On failure the lines stay, and the error text is standard error, or standard
  // output if that is empty, with its lines joined by " | " and the status at the end.
  const Case cases[] = {
      {"nothing out: the lines go", says(""), "keep", ""},
      {"standard error stays out", says("x\n", "warning\n"), "x\nkeep", ""},
      {"no final line end", says("x\ny"), "x\ny\nkeep", ""},
      {"failure", says("out\n", "bad thing\r\nmore\r\n", harbex::makeError("exit code 1")), "1\n2\nkeep",
       "bad thing | more | shell returned: exit code 1"},
      {"failure without standard error", says("why\r\n", "", harbex::makeError("exit code 3")), "1\n2\nkeep",
       "why | shell returned: exit code 3"},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.ed.loadText("1\n2\nkeep\n");
    f.shell.commands["f"] = c.command;
    harbex::Status s = f.ed.exCommand("1,2!f");
    EXPECT_EQ(s ? "" : s.error().message, c.error) << c.name;
    EXPECT_EQ(f.text(), c.text) << c.name;
  }
}

TEST(ShellCommand, RunawayOutputIsCapped) {
  ShellFixture f;
  f.ed.loadText("1\n");
  size_t written = 0;
  f.shell.commands["yes"] = [&](ShellIO& io) {
    // 1 MiB divides the 64 MB evenly: 64 blocks are accepted in full, and the 65th write fails and
    // ends the loop, so the total comes out exact.
    std::string block(1 << 20, 'y');
    while (io.out->write(block)) written += block.size();
    return harbex::makeError("exit code 141");
  };
  harbex::Status s = f.ed.exCommand("r !yes");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "The command's output is over 64 MB: nothing was changed");
  EXPECT_EQ(written, size_t{64} << 20);
  EXPECT_EQ(f.text(), "1");
}

TEST(ShellCommand, ReadInsertsTheOutput) {
  struct Case {
    const char* line;
    const char* text;
    Pos cursor;
  };
  // The cursor lands on the first inserted line, wherever the address puts it. Empty output is no
  // error and moves nothing.
  const Case cases[] = {
      {"r !echo x", "1\nx\ny\n2", {1, 0}},
      {"r!echo x", "1\nx\ny\n2", {1, 0}},  // never a file named "echo x"
      {"0r !echo x", "x\ny\n1\n2", {0, 0}},
      {"$r !echo x", "1\n2\nx\ny", {2, 0}},
      {"r !none", "1\n2", {0, 0}},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.ed.loadText("1\n2\n");
    f.shell.commands["echo x"] = says("x\ny\n");
    f.shell.commands["none"] = says("");
    EXPECT_TRUE(f.ed.exCommand(c.line)) << c.line;
    EXPECT_EQ(f.text(), c.text) << c.line;
    EXPECT_EQ(f.ed.cursor(), c.cursor) << c.line;
  }
  ShellFixture f;
  f.ed.loadText("1\n");
  f.shell.commands["bad"] = says("", "oops\r\n", harbex::makeError("exit code 1"));
  EXPECT_EQ(f.ed.exCommand("r !bad").error().message, "oops | shell returned: exit code 1");
  EXPECT_EQ(f.text(), "1");
}

TEST(ShellCommand, WriteGivesTheLinesToTheCommand) {
  ShellFixture f;
  f.ed.loadText("1\n2\n3\n");
  f.ed.setNewFileFormat("dos");  // a command gets LF line ends all the same
  std::string got;
  f.shell.commands["cat"] = [&](ShellIO& io) {
    got = readInput(io);
    return harbex::Status();
  };
  ASSERT_TRUE(f.ex("w !cat", "<CR>"));
  EXPECT_EQ(got, "1\n2\n3\n");
  EXPECT_EQ(f.screen.row(0), ":w !cat");
  ASSERT_TRUE(f.ex("2,3w !cat"));
  EXPECT_EQ(got, "2\n3\n");
  EXPECT_EQ(f.text(), "1\n2\n3");
}

TEST(ShellCommand, ShellRunsThePromptInTheConsole) {
  ShellFixture f;
  f.ed.loadText("text\n");
  std::vector<std::string> lines;
  f.shell.prompt = [&](ShellIO& io) {
    for (;;) {
      (void)io.out->write("C:\\>");
      std::string l = readLine(io);
      lines.push_back(l);
      // "<eof>" ends the loop as well, or the prompt would go on for ever once the keys have run
      // out.
      if (l == "exit\n" || l == "<eof>") return harbex::Status();
      (void)io.out->write("ran " + l);
    }
  };
  // No "Press ENTER": the key after exit is the editor's.
  f.screen.type(":sh<CR>echo x<CR>exit<CR>x:q!<CR>");
  ASSERT_TRUE(f.ed.run());
  EXPECT_EQ(lines, (std::vector<std::string>{"echo x\n", "exit\n"}));
  EXPECT_EQ(f.text(), "ext");
  // The editor drew itself again.
  EXPECT_EQ(f.screen.row(0), "ext");

  ShellFixture g;
  g.shell.prompt = [](ShellIO&) { return harbex::makeError("cannot start"); };
  EXPECT_EQ(g.ed.exCommand("shell").error().message, "shell returned: cannot start");
}

TEST(ShellCommand, FilterOperatorOpensThePrompt) {
  struct Case {
    const char* keys;
    const char* text;
    std::vector<std::string> ran;
  };
  // The motion or count fixes the lines before the command is typed: "2!!" covers two, so "c" and
  // "b" are sorted and the rest stays.
  const Case cases[] = {
      {"!!sort<CR>", "c\nb\na\nd", {"sort"}},    // one line: ".!"
      {"2!!sort<CR>", "b\nc\na\nd", {"sort"}},   // ".,.+1!"
      {"!Gsort<CR>", "a\nb\nc\nd", {"sort"}},
      {"!K", "c\nb\na\nd", {}},  // no such motion
      {"!}sort<CR>", "a\nb\nc\nd", {"sort"}},  // to the paragraph's end
      {"Vj!sort<CR>", "b\nc\na\nd", {"sort"}},  // the lines of a selection
      {"!!sort<Esc>", "c\nb\na\nd", {}},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.ed.loadText("c\nb\na\nd\n");
    f.shell.commands["sort"] = sorts();
    f.screen.type(c.keys);
    (void)f.ed.run();
    EXPECT_EQ(f.text(), c.text) << c.keys;
    EXPECT_EQ(f.shell.ran, c.ran) << c.keys;
  }
}

TEST(Console, KeepsTheLastThousandLines) {
  FakeScreen screen{20, 5};
  Console c(&screen, nullptr);
  for (int i = 0; i < 1500; ++i) (void)c.write(std::to_string(i) + "\n");
  auto lines = c.lines();
  ASSERT_EQ(lines.size(), Console::kMaxLines);
  // 1500 newlines leave an empty line open at the end. It counts towards the 1000, so 999 numbers
  // are kept, from 501 to 1499.
  EXPECT_EQ(lines.front(), "501");
  EXPECT_EQ(lines[998], "1499");
  // The bottom of the output fills the screen.
  EXPECT_EQ(screen.rows(), (std::vector<std::string>{"1496", "1497", "1498", "1499", ""}));
  EXPECT_EQ(screen.cursorY, 4);
  // Long lines wrap.
  (void)c.write(std::string(25, 'w'));
  // The 25 characters start on the empty bottom row. The first 20 fill it and the 5 left over need
  // a new one, which scrolls the screen up by a row.
  EXPECT_EQ(screen.row(3), std::string(20, 'w'));
  EXPECT_EQ(screen.row(4), "wwwww");
  // Closed, it neither draws nor reads.
  c.close();
  (void)c.write("after\n");
  EXPECT_EQ(screen.row(4), "wwwww");
  char buf[4];
  // A count of 0 is the end of input, so a command still reading stops and does not wait for keys.
  EXPECT_EQ(*c.read(buf, sizeof buf), 0u);
}

TEST(ShellCommand, OutputLines) {
  EXPECT_EQ(outputLines("a\r\nb\n", {}), (std::vector<std::string>{"a", "b"}));
  // A failure adds its own line even when there was no output, so the list is not empty.
  EXPECT_EQ(outputLines("", harbex::makeError("exit code 1")),
            (std::vector<std::string>{"shell returned: exit code 1"}));
  EXPECT_EQ(outputLines("a\n\nb", {}), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace brask
