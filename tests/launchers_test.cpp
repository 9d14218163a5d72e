// The wrapper scripts that projects ship for Windows (Gradle, Maven, npm,
// PowerShell launchers) run on Linux: Windows program names find the Linux
// programs, names of Windows' own tools run the built-ins, and programs get
// their arguments split as the Windows runtime splits them, with paths in
// host form. Fake java, node and powershell print their arguments one a line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

// A program that prints its name and then each argument, one a line.
const char kEcho[] =
    "#!/bin/sh\nbasename \"$0\"\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";

// A directory with fake programs: jdk/bin/java, node/bin/node and
// bin/powershell, with jdk/bin and bin on the PATH the batch files set.
class Launchers : public ::testing::Test {
 protected:
  Launchers() {
    for (const char* name : {"jdk/bin/java", "node/bin/node", "bin/powershell"}) {
      std::string path = dir.write(name, kEcho);
      chmod(path.c_str(), 0755);
    }
    dir.write("jdk/lib/tools.jar", "");
    dir.write("jdk/lib/tools", "");  // not a program
  }

  // Runs the text as a batch file, after "@echo off" and the PATH and
  // JAVA_HOME (in host form, as Linux has it) that the fakes need.
  e2e::Outcome batch(const std::string& text, const std::vector<std::string>& args = {}) {
    std::string c = dir.shellPath();
    dir.write("t.bat", "@echo off\r\nset PATH=" + c + "\\jdk\\bin;" + c + "\\bin;%PATH%\r\n" +
                           text);
    e2e::Options o;
    o.dir = dir.path();
    o.env = {"JAVA_HOME=" + dir.path() + "/jdk", "NODE_HOME=" + dir.path() + "/node"};
    std::vector<std::string> argv{"t.bat"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runQorsh(argv, o);
  }

  TempDir dir;
};

TEST_F(Launchers, WindowsProgramNamesFindLinuxPrograms) {
  std::string java = dir.shellPath() + "\\jdk\\bin\\java";
  auto r = batch(
      "java.exe -version\r\n"
      "JAVA.EXE a\r\n"
      "\"%JAVA_HOME%\\bin\\java.exe\" -version\r\n"
      "\"%JAVA_HOME%\"\\bin\\java.com x\r\n"
      "%NODE_HOME%\\bin\\node.exe n\r\n"
      "where java.exe\r\n"
      "for %%i in (java.exe) do echo %%~$PATH:i\r\n"
      "if exist \"%JAVA_HOME%\\bin\\java.exe\" echo java is there\r\n"
      "if exist %JAVA_HOME%\\bin\\javac.exe (echo javac) else echo no javac\r\n"
      "if exist %JAVA_HOME%\\lib\\tools.exe (echo tools) else echo no tools.exe\r\n"
      "nosuch.exe\r\n");
  EXPECT_EQ(r.out,
            "java\n[-version]\njava\n[a]\njava\n[-version]\njava\n[x]\nnode\n[n]\n" + java +
                "\r\n" + java + "\r\njava is there\r\nno javac\r\nno tools.exe\r\n");
  EXPECT_EQ(r.err,
            "'nosuch.exe' is not recognized as an internal or external command,\r\n"
            "operable program or batch file.\r\n");
}

TEST_F(Launchers, HostPathsWithBackslashesRunTheirPrograms) {
  auto r = batch(
      "%JAVA_HOME%\\bin\\java one\r\n"
      "\"%JAVA_HOME%\\bin\\java\" two\r\n"
      "%JAVA_HOME%\\bin\\javac three\r\n");
  EXPECT_EQ(r.out, "java\n[one]\njava\n[two]\n");
  EXPECT_EQ(r.err, "'" + dir.path() + "/jdk\\bin\\javac' is not recognized as an internal or "
                                      "external command,\r\noperable program or batch file.\r\n");
  // The word is not taken against the current drive.
  e2e::Options onD;
  onD.dir = dir.path();
  onD.env = {"QORSH_DRIVES=D=" + dir.path(), "JAVA_HOME=" + dir.path() + "/jdk"};
  auto d = runQorsh({"/c", "echo %cd%& %JAVA_HOME%\\bin\\java x"}, onD);
  EXPECT_EQ(d.out, "D:\\\r\njava\n[x]\n");
  EXPECT_EQ(d.err, "");
}

// Windows' own tools by their program names are the built-ins, even where
// Linux has a program of the name without the extension (find, sort).
TEST_F(Launchers, WindowsToolNamesRunTheBuiltins) {
  dir.write("list.txt", "pear\r\napple\r\nplum\r\n");
  auto r = batch(
      "find.exe /c \"p\" list.txt\r\n"
      "findstr.exe /b \"pl\" list.txt\r\n"
      "sort.exe list.txt\r\n"
      "more.com < list.txt\r\n"
      "where.exe java\r\n"
      "\"cmd.exe\" /c echo from cmd\r\n"
      "%SystemRoot%\\System32\\cmd.exe /c exit /b 4\r\n"
      "echo [%errorlevel%]\r\n"
      "chcp.com\r\n"
      "chcp.com 65001 > nul\r\n"
      "echo [%errorlevel%]\r\n"
      "tree.com /? | find.exe /c \"TREE\"\r\n");
  EXPECT_EQ(r.out,
            "\r\n---------- LIST.TXT: 3\r\n"
            "plum\r\n"
            "apple\r\npear\r\nplum\r\n"
            "pear\r\napple\r\nplum\r\n\r\n" +
                dir.shellPath() + "\\jdk\\bin\\java\r\n"
                "from cmd\r\n[4]\r\nActive code page: 65001.\r\n[0]\r\n1\r\n");
  EXPECT_EQ(r.err, "");
}

// Quotes and backslashes as the Windows C runtime reads a command line.
TEST_F(Launchers, ArgumentsSplitAsTheWindowsRuntimeSplitsThem) {
  std::string here = dir.shellPath() + "\\";
  auto r = batch(
      "powershell -NoProfile -Command \"& {& \\\"%~dp0x.ps1\\\" %*}\"\r\n"
      "java \"-Dmsg=say \\\"hi\\\"\" a\\\\\\\"b \"c\\\\\" d \"x\"\"y\" a\\b \"\" e,f;g=h\r\n",
      {"one", "two"});
  EXPECT_EQ(r.out,
            "powershell\n[-NoProfile]\n[-Command]\n[& {& \"" + here + "x.ps1\" one two}]\n"
            "java\n[-Dmsg=say \"hi\"]\n[a\\\"b]\n[c\\]\n[d]\n[x\"y]\n[a\\b]\n[]\n[e,f;g=h]\n");
  EXPECT_EQ(r.err, "");
}

// Paths in drive-letter form, with backslashes, after "=" and in ";" lists
// reach the program in host form.
TEST_F(Launchers, PathsInArgumentsInHostForm) {
  dir.write("node/lib/npm-cli.js", "");
  dir.write("cmd/dist/.keep", "");
  std::string root = dir.path();
  std::string c = dir.shellPath();
  auto r = batch(
      "java -Dmaven.home=" + c + "\\jdk -Dlog=file:" + c + "\\log.xml -Dx=Q:\\nomap\r\n"
      "java -cp \"" + c + "\\jdk\\lib\\tools.jar;" + c + "\\jdk\\lib\\*\" -cp .;jdk\\lib\\*\r\n"
      "java -cp \"" + c + "\\jdk\\lib\\tools.jar;notapath\"\r\n"
      "%NODE_HOME%\\bin\\node.exe \"%NODE_HOME%\\lib\\npm-cli.js\""
      " \"%NODE_HOME%\\lib\\none.js\"\r\n"
      "java -o cmd\\dist\\dist.exe nodir\\x.exe \"cmd\\dist\\y.exe\"\r\n");
  EXPECT_EQ(r.out,
            "java\n[-Dmaven.home=" + root + "/jdk]\n[-Dlog=file:" + root +
                "/log.xml]\n[-Dx=Q:\\nomap]\n"
                "java\n[-cp]\n[" + root + "/jdk/lib/tools.jar:" + root +
                "/jdk/lib/*]\n[-cp]\n[.:jdk/lib/*]\n"
                "java\n[-cp]\n[" + c + "\\jdk\\lib\\tools.jar;notapath]\n"
                "node\n[" + root + "/node/lib/npm-cli.js]\n[" + root + "/node\\lib\\none.js]\n"
                "java\n[-o]\n[cmd/dist/dist.exe]\n[nodir\\x.exe]\n[cmd\\dist\\y.exe]\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
