// Absolute POSIX paths typed to the built-in commands on a Linux host: a
// word that begins with "/" is a path when it is none of the command's
// switches and names one, and stays switches otherwise; paths shown back
// keep the drive-letter form. The editors take such names too, and new
// files they make get LF line ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;
using e2e::TmuxSession;

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Each command with its files named by host paths, run from another
// directory, so that nothing is found relative to it.
TEST(PosixPathsE2E, EveryCommandTakesHostPaths) {
  TempDir dir;
  const std::string p = dir.path();
  const std::string w = dir.shellPath();
  dir.write("src/a.txt", "one\r\ntwo\r\n");
  dir.write("src/b.txt", "b\n");
  dir.write("here/skip.txt", "b.txt\n");
  dir.write("t.bat", "@echo started %1\n");
  e2e::Options o;
  o.dir = p + "/here";
  struct Case {
    std::string line, out;
  } cases[] = {
      {"cd " + p + "/src & cd", w + "\\src\r\n"},
      {"cd /d " + p + "/src & cd", w + "\\src\r\n"},
      {"pushd " + p + "/src & cd & popd & cd", w + "\\src\r\n" + w + "\\here\r\n"},
      {"sort " + p + "/src/a.txt", "one\r\ntwo\r\n"},
      {"sort /r " + p + "/src/a.txt", "two\r\none\r\n"},
      {"more " + p + "/src/b.txt", "b\r\n"},
      {"find \"tw\" " + p + "/src/a.txt",
       "\r\n---------- " + upperAscii(p) + "/SRC/A.TXT\r\ntwo\r\n"},
      {"findstr /n o " + p + "/src/a.txt", "1:one\r\n2:two\r\n"},
      {"dir /b " + p + "/src", "a.txt\r\nb.txt\r\n"},
      {"dir /b " + p + "/src/*.txt", "a.txt\r\nb.txt\r\n"},
      {"dir /s/b " + p + "/src", w + "\\src\\a.txt\r\n" + w + "\\src\\b.txt\r\n"},
      {"dir /a:-d /b /o-n " + p + "/src", "b.txt\r\na.txt\r\n"},
      {"where /r " + p + "/src a.txt", w + "\\src\\a.txt\r\n"},
      {"tree /a " + p + "/src",
       "Folder PATH listing\r\nVolume serial number is 0000-0000\r\n" + w + "\\src\r\n"},
      {"start /wait " + p + "/t.bat x", "started x\r\n"},
      {"if exist " + p + "/src/a.txt echo yes", "yes\r\n"},
      {"for %f in (" + p + "/src/*.txt) do @echo %f", p + "/src/a.txt\r\n" + p + "/src/b.txt\r\n"},
      {"for /r " + p + "/src %f in (a.*) do @echo %f", w + "\\src\\a.txt\r\n"},
      {"for /d %f in (" + p + "/sr*) do @echo %f", p + "/src\r\n"},
      {"for /f %f in (" + p + "/src/b.txt) do @echo [%f]", "[b]\r\n"},
      {"copy " + p + "/src/a.txt " + p + "/copied.txt", "        1 file(s) copied.\r\n"},
      {"copy " + p + "/src/*.txt " + p + "/here",
       w + "\\src\\a.txt\r\n" + w + "\\src\\b.txt\r\n        2 file(s) copied.\r\n"},
      {"md " + p + "/made/deep/er", ""},
      {"move " + p + "/made/deep " + p + "/moved", "        1 file(s) moved.\r\n"},
      {"ren " + p + "/copied.txt renamed.txt", ""},
      // The names XCOPY shows are in the drive-letter form; /exclude: and
      // the glued /s/i stay switches.
      {"xcopy " + p + "/src " + p + "/xc/ /s/i /exclude:skip.txt",
       w + "\\src\\a.txt\r\n1 File(s) copied\r\n"},
      // A name with slashes shows as typed; a trailing "/" makes a folder.
      {"xcopy ../src/b.txt " + p + "/xb/", "../src/b.txt\r\n1 File(s) copied\r\n"},
  };
  for (const auto& c : cases) {
    auto r = runQorsh({"/c", c.line}, o);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, "") << c.line;
    EXPECT_EQ(r.status, 0) << c.line;
  }
  EXPECT_EQ(dir.read("renamed.txt"), "one\r\ntwo\r\n");
  EXPECT_TRUE(exists(p + "/moved/er"));
  EXPECT_FALSE(exists(p + "/made/deep"));
  EXPECT_EQ(dir.read("xc/a.txt"), "one\r\ntwo\r\n");
  EXPECT_FALSE(exists(p + "/xc/b.txt"));
  EXPECT_EQ(dir.read("xb/b.txt"), "b\n");

  auto dirs = runQorsh({"/c", "dir " + p + "/src"}, o);
  EXPECT_NE(dirs.out.find("\r\n Directory of " + w + "\\src\r\n"), std::string::npos) << dirs.out;
  EXPECT_NE(dirs.out.find(" a.txt\r\n"), std::string::npos) << dirs.out;

  for (const std::string& line : {"del /q " + p + "/renamed.txt", "rd /s /q " + p + "/moved",
                                  "erase " + p + "/here/a.txt"}) {
    auto r = runQorsh({"/c", line}, o);
    EXPECT_EQ(r.out + r.err, "") << line;
  }
  EXPECT_FALSE(exists(p + "/renamed.txt"));
  EXPECT_FALSE(exists(p + "/moved"));
  EXPECT_FALSE(exists(p + "/here/a.txt"));
}

// A word that is one of the command's switches stays one even where an
// entry of that name exists; a word that is neither a switch nor a path
// keeps the message it always had.
TEST(PosixPathsE2E, SwitchesStaySwitches) {
  TempDir dir;
  const std::string p = dir.path();
  // On drive D:, "/s" and "/b" name these.
  dir.write("s/inner.txt", "in\n");
  dir.write("b/x", "");
  dir.write("top.txt", "t\n");
  dir.write("src/a.txt", "a\n");
  e2e::Options o;
  o.dir = p;
  o.env = {"QORSH_DRIVES=D=" + p};
  struct Case {
    std::string line, out, err;
    int status;
  } cases[] = {
      {"dir /s/b /a:-d", "D:\\top.txt\r\nD:\\b\\x\r\nD:\\s\\inner.txt\r\nD:\\src\\a.txt\r\n", "", 0},
      {"dir /b /ad", "b\r\ns\r\nsrc\r\n", "", 0},
      // A path on this drive, from its root.
      {"dir /b /src", "a.txt\r\n", "", 0},
      {"type /src/a.txt", "a\n", "", 0},
      {"xcopy /src out /s/i/q /d:1-1-2020", "1 File(s) copied\r\n", "", 0},
      {"vi /nosuch/x", "", "VI: Invalid switch - /nosuch/x\r\n", 1},
      {"md /nosuch", "", "The syntax of the command is incorrect.\r\n", 1},
      {"findstr /u x", "", "FINDSTR: Bad command line\r\n", 2},
  };
  for (const auto& c : cases) {
    auto r = runQorsh({"/c", c.line}, o);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_EQ(r.status, c.status) << c.line;
  }
  // An unknown switch: DIR lists the current folder, SORT reads its input,
  // as before.
  auto listed = runQorsh({"/c", "dir /b /nosuch"}, o);
  EXPECT_EQ(listed.out, "b\r\nout\r\ns\r\nsrc\r\ntop.txt\r\n");
  e2e::Options in = o;
  in.input = "z\nb\n";
  EXPECT_EQ(runQorsh({"/c", "sort /nosuch"}, in).out, "b\r\nz\r\n");
}

class PosixPathsEditors : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(dir.path() + "/home");
    std::filesystem::create_directory(dir.path() + "/here");
  }

  std::unique_ptr<TmuxSession> start(const std::string& commandLine) {
    auto t = std::make_unique<TmuxSession>(
        std::vector<std::string>{QORSH_BINARY, "/C", commandLine},
        e2e::TmuxOptions{.cols = 80,
                         .rows = 24,
                         .dir = dir.path() + "/here",
                         .env = {"HOME=" + dir.path() + "/home", "ASAN_OPTIONS=handle_segv=0"},
                         .unset = {"XDG_CONFIG_HOME", "USERPROFILE"}});
    EXPECT_TRUE(t->ok()) << t->error();
    return t;
  }
  static void ends(TmuxSession& t) {
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), 0) << t.screen();
  }

  TempDir dir;
};

TEST_F(PosixPathsEditors, ViTakesHostPathsAndNewFilesGetLf) {
  const std::string p = dir.path();
  dir.write("crlf.txt", "abc\r\ndef\r\n");
  // An existing file keeps its CR LF.
  auto t = start("vi " + p + "/crlf.txt");
  ASSERT_TRUE(t->waitFor("abc")) << t->screen();
  t->type("x:wq");
  t->keys({"Enter"});
  ends(*t);
  EXPECT_EQ(dir.read("crlf.txt"), "bc\r\ndef\r\n");
  // Quoted too; a new file is written with LF.
  t = start("vi \"" + p + "/new.txt\"");
  ASSERT_TRUE(t->waitFor("[New file]")) << t->screen();
  t->type("ihi");
  t->keys({"Escape"});
  t->type(":wq");
  t->keys({"Enter"});
  ends(*t);
  EXPECT_EQ(dir.read("new.txt"), "hi\n");
  // VIEW, and :e of a new file after a CR LF one: the new one gets LF.
  t = start("view " + p + "/crlf.txt");
  ASSERT_TRUE(t->waitFor("def")) << t->screen();
  t->type(":e " + p + "/other.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("[New file]")) << t->screen();
  t->type("io");
  t->keys({"Escape"});
  t->type(":wq!");
  t->keys({"Enter"});
  ends(*t);
  EXPECT_EQ(dir.read("other.txt"), "o\n");
}

TEST_F(PosixPathsEditors, EditTakesHostPathsInItsDialog) {
  const std::string p = dir.path();
  const std::string w = dir.shellPath();
  dir.write("src/pick.txt", "picked\n");
  auto t = start("edit " + p + "/made.txt");
  ASSERT_TRUE(t->waitFor("00001:001")) << t->screen();
  t->type("X");
  t->keys({"C-s"});
  ASSERT_TRUE(t->waitFor("MADE.TXT")) << t->screen();
  // A directory typed as a host path shows with its drive letter; a file so
  // typed opens.
  t->keys({"C-o"});
  ASSERT_TRUE(t->waitFor("File Name:")) << t->screen();
  t->type(p + "/src");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("pick.txt")) << t->screen();
  EXPECT_TRUE(t->waitFor(w + "\\src")) << t->screen();
  t->type(p + "/src/pick.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("picked")) << t->screen();
  EXPECT_TRUE(t->waitFor("PICK.TXT")) << t->screen();
  t->keys({"C-q"});
  ends(*t);
  EXPECT_EQ(dir.read("made.txt"), "X\n");
}

}  // namespace
