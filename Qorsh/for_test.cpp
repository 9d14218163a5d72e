#include "Qorsh/for.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Harbex/osfiles.h"
#include "Qorsh/shell.h"

namespace qorsh {
namespace {

namespace fs = std::filesystem;

class ForTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("fortest-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub" / "deep");
    fs::create_directories(dir_ / "other");
    for (auto p : {"a.txt", "b.txt", "c.log", "sub/s.txt", "sub/deep/d.txt", "other/o.txt"})
      std::ofstream(dir_ / p) << "x";
    std::ofstream(dir_ / "data.txt") << "skip me\r\n#comment\r\n;semi\r\n\r\none two three\r\n";
    std::ofstream(dir_ / "my file.txt") << "spaced\n";

    harbex::Host host;
    host.files = std::make_shared<harbex::OSFiles>();
    host.stdoutStream = out_;
    host.stderrStream = err_;
    Drives drives;
    drives.set('C', "/");
    sh_ = Shell::New(drives, drives.WindowsPath(dir_.string()), host);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a line and gives what it wrote, CR LF turned into "|".
  std::string run(const std::string& line) {
    out_->clear();
    sh_.RunLine(line);
    std::string s = out_->text(), r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 2, "\r\n") == 0) {
        r += '|';
        ++i;
      } else {
        r += s[i];
      }
    }
    return r;
  }

  std::string shellDir() { return sh_.Cwd(); }

  fs::path dir_;
  std::shared_ptr<harbex::StringWriter> out_ = std::make_shared<harbex::StringWriter>();
  std::shared_ptr<harbex::StringWriter> err_ = std::make_shared<harbex::StringWriter>();
  Shell sh_;
};

TEST_F(ForTest, ListsAndRanges) {
  const struct {
    const char* line;
    const char* want;
  } cases[] = {
      {"for %i in (a \"b c\" d) do echo %i", "a|\"b c\"|d|"},
      {"for %i in (\"b c\") do echo %~i", "b c|"},
      {"for %i in (*.txt) do echo %i", "a.txt|b.txt|data.txt|my file.txt|"},
      {"for %i in (sub\\*.txt) do echo %i", "sub\\s.txt|"},
      {"for /d %i in (*) do echo %i", "other|sub|"},
      {"for %i in (*.none) do echo %i", ""},
      {"for /r %i in (x) do echo %i", ""},
      {"for /l %i in (1,2,7) do echo %i", "1|3|5|7|"},
      {"for /l %i in (5,-2,0) do echo %i", "5|3|1|"},
      {"for /l %i in (1,0,3) do echo %i", ""},
      {"for /l %i in (1 1 3) do echo %i", "1|2|3|"},
      {"for /l %i in (3) do echo %i", ""},
      {"for /l %i in (9223372036854775806,1,9223372036854775807) do echo %i",
       "9223372036854775806|9223372036854775807|"},
      {"for /l %i in (-9223372036854775803,-5,-9223372036854775807) do echo %i",
       "-9223372036854775803|"},
      {"for %i in (1 2) do for %j in (a b) do echo %i%j", "1a|1b|2a|2b|"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.want) << c.line;
}

TEST_F(ForTest, Recursive) {
  std::string d = shellDir();
  EXPECT_EQ(run("for /r %i in (*.txt) do echo %i"),
            d + "\\a.txt|" + d + "\\b.txt|" + d + "\\data.txt|" + d + "\\my file.txt|" + d +
                "\\other\\o.txt|" + d + "\\sub\\s.txt|" + d + "\\sub\\deep\\d.txt|");
  EXPECT_EQ(run("for /r sub %i in (*.txt) do echo %~nxi"), "s.txt|d.txt|");
}

TEST_F(ForTest, RecursiveWalkSkipsLinkLoops) {
  fs::create_directory_symlink(dir_, dir_ / "sub" / "loop");
  EXPECT_EQ(run("for /r sub %i in (*.txt) do echo %~nxi"), "s.txt|d.txt|");
}

TEST_F(ForTest, Lines) {
  const struct {
    const char* line;
    const char* want;
  } cases[] = {
      {"for /f \"tokens=2,3* delims=,\" %a in (\"x,y,z,w,v\") do echo %a %b %c", "y z w,v|"},
      {"for /f \"tokens=*\" %a in (\"  lead\") do echo [%a]", "[lead]|"},
      {"for /f \"tokens=* delims=\" %a in (\"  lead\") do echo [%a]", "[  lead]|"},
      {"for /f \"skip=1 eol=#\" %a in (data.txt) do echo %a", ";semi|one|"},
      {"for /f %a in (data.txt) do echo %a", "skip|#comment|one|"},
      {"for /f \"usebackq\" %a in (\"my file.txt\") do echo %a", "spaced|"},
      {"for /f %a in (\"my file.txt\") do echo %a", "my|"},
      {"for /f \"usebackq\" %a in ('a b') do echo %a", "a|"},
      {"for /f \"tokens=1,2\" %a in (\"%b x\") do echo %a/%b", "%b/x|"},
      {"for /f \"tokens=1-2000000000\" %a in (\"p q\") do echo %a%b", "pq|"},
      {"for /f %a in ('type data.txt') do echo [%a]", "[skip]|[#comment]|[one]|"},
      {"for /f \"usebackq tokens=2\" %a in (`echo one two`) do echo [%a]", "[two]|"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.want) << c.line;
}

TEST_F(ForTest, MissingFileEndsTheLoop) {
  sh_.errorlevel = 0;
  EXPECT_EQ(run("for /f %a in (data.txt nothere.txt) do echo %a"), "");
  EXPECT_EQ(err_->text(), "The system cannot find the file nothere.txt.\r\n");
  EXPECT_EQ(sh_.errorlevel, 1);
}

TEST_F(ForTest, InterruptStopsARange) {
  sh_.Interrupt();
  EXPECT_EQ(run("for /l %i in (1,1,9223372036854775807) do echo %i"), "");
}

}  // namespace
}  // namespace qorsh
