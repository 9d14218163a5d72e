// Drive letters as a Windows user has them: a drive letter alone changes
// the current drive, each drive keeps its own current directory, and the
// per-drive variables (%=D:%) reach the programs qorsh starts. The drives
// come from QORSH_DRIVES.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e.h"

namespace {

using e2e::runBatchFile;
using e2e::TempDir;

// Batch files run in a real qorsh whose D: and E: are subdirectories of one scratch directory,
// while C: shows the host's own tree. A test builds a TwoDrives, passes its directory and options
// to runBatchFile, and compares the echoed directories with the expected ones. The state under
// test lives in the running shell, so the order of the batch lines matters: a directory set on one
// drive is looked at again after moving to another.
const std::string kBinary = QORSH_BINARY;

// A scratch directory with drive D: at d/ and E: at e/.
struct TwoDrives {
  TempDir dir;
  e2e::Options opts;
  TwoDrives() {
    dir.write("d/sub/deep/f.txt", "in deep\r\n");
    dir.write("d/top.txt", "at the top\r\n");
    dir.write("e/e.txt", "on e\r\n");
    dir.write("c.txt", "on c\r\n");
    opts.dir = dir.path();
    // The QORSH variable lets a batch file start a second qorsh by its C: path.
    opts.env = {"QORSH_DRIVES=D=" + dir.path() + "/d;E=" + dir.path() + "/e",
                "QORSH=C:" + kBinary};
  }
};

TEST(DrivesE2E, EachDriveKeepsItsDirectory) {
  TwoDrives t;
  // The first line leaves D: at D:\sub. From C:, "cd D:" then only prints that directory,
  // D:deep\f.txt is looked up below it, and "cd D:deep" moves D: to D:\sub\deep without leaving
  // C:.
  auto r = runBatchFile(t.dir,
                        "@echo off\n"
                        "cd /d D:\\sub\n"
                        "C:\n"
                        "echo on C: [%CD%]\n"
                        "cd D:\n"
                        "type D:deep\\f.txt\n"
                        "dir /b D:deep\n"
                        "cd D:deep\n"
                        "cd D:\n"
                        "echo still on C: [%CD%]\n"
                        "D:\n"
                        "echo on D: [%CD%]\n"
                        "type C:c.txt\n"
                        "cd E:\\\n"
                        "E:\n"
                        "type e.txt\n"
                        "d:\n"
                        "echo back [%CD%]\n"
                        "cd /d E:\n"
                        "echo on E: [%CD%]\n"
                        "c:\n"
                        "echo home [%CD%]\n",
                        t.opts);
  const std::string home = t.dir.shellPath();
  // A drive letter alone and "cd /d E:" both enter the directory the drive last had, and "d:" in
  // lower case works like "D:".
  EXPECT_EQ(r.out,
            "on C: [" + home + "]\r\n"
            "D:\\sub\r\n"
            "in deep\r\n"
            "f.txt\r\n"
            "D:\\sub\\deep\r\n"
            "still on C: [" + home + "]\r\n"
            "on D: [D:\\sub\\deep]\r\n"
            "on c\r\n"
            "on e\r\n"
            "back [D:\\sub\\deep]\r\n"
            "on E: [E:\\]\r\n"
            "home [" + home + "]\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(DrivesE2E, DriveVariablesAndTheirChildren) {
  TwoDrives t;
  // The doubled percent signs keep the outer shell from expanding the variable, so the child
  // receives %=D:% and has to fill it in from its own environment.
  auto r = runBatchFile(t.dir,
                        "@echo off\n"
                        "cd /d D:\\sub\n"
                        "echo [%=D:%] [%=E:%]\n"
                        "cd /d E:\\\n"
                        "set | find \"=D:\"\n"
                        "echo set says %errorlevel%\n"
                        // Another qorsh takes D:'s directory from its environment.
                        "\"%QORSH%\" /c \"echo child [%%=D:%%] & cd D:\"\n"
                        "\"%QORSH%\" /c \"D: & cd\"\n",
                        t.opts);
  // E: has not been visited at the first echo, so its variable expands to nothing. The 1 is from
  // FIND, which sees no =D: line in what SET lists. The blank after the child's bracket is the one
  // before the ampersand.
  EXPECT_EQ(r.out,
            "[D:\\sub] []\r\n"
            "set says 1\r\n"
            "child [D:\\sub] \r\n"
            "D:\\sub\r\n"
            "D:\\sub\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(DrivesE2E, MissingDrivesAndDirectories) {
  TwoDrives t;
  // This directory is made here because the batch file deletes it, from C:, while D: still
  // remembers it.
  t.dir.write("d/gone/x.txt", "x");
  auto r = runBatchFile(t.dir,
                        "@echo off\n"
                        "Q:\n"
                        "echo Q: %errorlevel% [%CD%]\n"
                        "cd Q:\n"
                        "echo cd Q: %errorlevel%\n"
                        "cd /d D:\\gone\n"
                        "C:\n"
                        "rd /s /q D:\\gone\n"
                        // The remembered directory is gone: the drive's root.
                        "D:\n"
                        "echo [%CD%]\n",
                        t.opts);
  // The failed change to Q: leaves the current directory as it was.
  EXPECT_EQ(r.out,
            "Q: 1 [" + t.dir.shellPath() + "]\r\n"
            "cd Q: 1\r\n"
            "[D:\\]\r\n");
  // One message is for "Q:" and one for "cd Q:"; falling back to the root of D: prints none.
  EXPECT_EQ(r.err,
            "The system cannot find the drive specified.\r\n"
            "The system cannot find the drive specified.\r\n");
}

}  // namespace
