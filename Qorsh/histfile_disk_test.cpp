// The history file on the real disk: its modes, what is no regular file
// (FIFOs, devices, directories), several writers at once, and where the
// variables put it on a POSIX host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <latch>
#include <thread>

#include "Qorsh/histfile.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using testkit::ScratchDir;

std::vector<std::string> lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

int modeOf(const std::string& path) {
  struct stat st {};
  // No mode is negative, so a missing file fails the comparison instead of passing for one with
  // mode 0.
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

// A history file in a scratch folder of its own. load() goes through a new HistoryFile each time,
// so it starts without counts and shows what is on the disk, not what the object under test
// remembers.
struct Store {
  ScratchDir dir;
  std::shared_ptr<harbex::OSFiles> files = std::make_shared<harbex::OSFiles>();
  std::string path = dir.path() + "/history";

  HistoryFile open(HistoryLimits limits = {}) { return HistoryFile(files, path, limits); }
  std::vector<std::string> load() {
    auto got = open().load();
    EXPECT_TRUE(got) << got.error().message;
    return got ? *got : std::vector<std::string>{};
  }
  std::string text() {
    // Read without HistoryFile, which would strip CRs and skip empty records, so the checks see
    // the bytes as they lie on the disk.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST(HistoryFile, AppendsLinesAndLoadsThemBackInAPrivateFile) {
  Store s;
  // The first load finds no file and makes an empty one, whose mode is checked below.
  EXPECT_EQ(s.load(), std::vector<std::string>{});
  EXPECT_EQ(s.text(), "");
  EXPECT_EQ(modeOf(s.path), 0600);
  HistoryFile h = s.open();
  for (const char* line : {"dir", " secret", "echo a\nb", "cd C:\\t\xc3\xa9", "echo \x1a"}) {
    // A refused line is no error: all five appends succeed, though only three lines reach the
    // file.
    ASSERT_TRUE(h.append(line));
  }
  EXPECT_EQ(s.text(), "dir\ncd C:\\t\xc3\xa9\necho \x1a\n");
  EXPECT_EQ(s.load(), lines({"dir", "cd C:\\t\xc3\xa9", "echo \x1a"}));
}

TEST(HistoryFile, RefusesWhatIsNoRegularFile) {
  auto files = std::make_shared<harbex::OSFiles>();
  EXPECT_FALSE(HistoryFile(files, "/dev/zero").load());
  ScratchDir dir;
  EXPECT_FALSE(HistoryFile(files, dir.path()).load());
  // A FIFO is never opened: that would wait for a reader or a writer.
  std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  HistoryFile h(files, fifo);
  EXPECT_FALSE(h.load());
  // Appending must refuse the FIFO just as loading does, since opening it for writing would wait
  // for a reader.
  EXPECT_FALSE(h.append("dir"));
}

TEST(HistoryFile, TrimsToTheNewestLinesOncePastTheLimit) {
  Store s;
  HistoryFile h = s.open({.keep = 5, .trimAt = 8});
  ASSERT_TRUE(h.load());
  for (int i = 1; i <= 8; ++i) ASSERT_TRUE(h.append("c" + std::to_string(i)));
  // s.load() uses the default limits, so looking at the file here cannot trim it.
  EXPECT_EQ(s.load().size(), 8u);  // at the limit, not past it
  // The ninth line passes trimAt 8. The reader holds on to c2 to c9, and cutting those to keep 5
  // leaves c5 to c9.
  ASSERT_TRUE(h.append("c9"));
  EXPECT_EQ(s.load(), lines({"c5", "c6", "c7", "c8", "c9"}));
  EXPECT_EQ(modeOf(s.path), 0600);
  // The trim set the count back to 5, so three more lines make exactly 8 and no second trim
  // happens.
  for (int i = 10; i <= 12; ++i) ASSERT_TRUE(h.append("c" + std::to_string(i)));
  EXPECT_EQ(s.load().size(), 8u);
}

// Each writer's lines that are left must be the newest of its own, with
// none missing between them: a line lost while another writer trimmed
// would leave a gap.
void expectWholeSuffixes(const std::vector<std::string>& got, int writers, int each) {
  for (int w = 0; w < writers; ++w) {
    // The dash ends the number, so that the tag of writer 1 does not match the lines of a writer
    // 10.
    std::string tag = "w" + std::to_string(w) + "-";
    std::vector<int> seq;
    for (const auto& line : got) {
      ASSERT_TRUE(line.starts_with("w") && line.find('-') != std::string::npos) << line;
      if (line.starts_with(tag)) seq.push_back(std::stoi(line.substr(tag.size())));
    }
    for (size_t i = 0; i < seq.size(); ++i) {
      // With 200 lines written and three left, the numbers must be 197, 198 and 199. A writer with
      // no lines left passes.
      ASSERT_EQ(seq[i], each - static_cast<int>(seq.size()) + static_cast<int>(i)) << tag;
    }
  }
}

void appendAtOnce(Store& s, int writers, int each, HistoryLimits limits) {
  std::vector<std::thread> threads;
  // Holds every writer until all have loaded, so that the appends really overlap. Each thread has
  // its own HistoryFile and so its own counts, as separate prompts would.
  std::latch ready(writers);
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&s, &ready, w, each, limits] {
      HistoryFile h = s.open(limits);
      (void)h.load();
      ready.arrive_and_wait();
      for (int i = 0; i < each; ++i) {
        std::string line = "w" + std::to_string(w) + "-" + std::to_string(i);
        EXPECT_TRUE(h.append(line));
      }
    });
  }
  for (auto& t : threads) t.join();
}

TEST(HistoryFile, WritersAtOnceLoseNoLine) {
  Store s;
  appendAtOnce(s, 3, 200, {});
  auto got = s.load();
  // 3 times 200 lines stay far below the default trimAt of 11000, so nothing is trimmed and every
  // line must be there.
  EXPECT_EQ(got.size(), 600u);
  expectWholeSuffixes(got, 3, 200);
}

TEST(HistoryFile, WritersAtOnceKeepWholeLinesWhileTrimming) {
  Store s;
  appendAtOnce(s, 4, 250, {.keep = 100, .trimAt = 110});
  std::vector<std::string> got;
  {
    std::istringstream in(s.text());
    for (std::string line; std::getline(in, line);) got.push_back(line);
  }
  EXPECT_GE(got.size(), 100u);
  // A writer trims once its own count passes 110, but does not count what the other three append
  // meanwhile; four times 110 leaves room for that.
  EXPECT_LE(got.size(), 440u);
  expectWholeSuffixes(got, 4, 250);
}

TEST(HistoryFile, PlaceFollowsTheVariables) {
  ScratchDir dir;
  const std::string state = dir.path() + "/state";
  struct Case {
    std::vector<std::string> env;
    std::string path;  // "": no history file
  } cases[] = {
      {{"XDG_STATE_HOME=" + state, "HOME=/nowhere"}, state + "/qorsh/history"},
      {{"HOME=" + dir.path()}, dir.path() + "/.local/state/qorsh/history"},
      {{"XDG_STATE_HOME=relative", "HOME=" + dir.path()}, dir.path() + "/.local/state/qorsh/history"},
      {{"XDG_STATE_HOME=" + state, "QORSH_HISTORY=off"}, ""},
      {{"XDG_STATE_HOME=" + state, "QORSH_HISTORY=OFF"}, ""},
      {{"XDG_STATE_HOME=" + state, "QORSH_HISTORY="}, ""},
      {{"XDG_STATE_HOME=" + state, "QORSH_HISTORY=" + dir.path() + "/mine"}, dir.path() + "/mine"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    testkit::TestShell t({.cwd = "C:\\", .realDisk = true, .env = c.env});
    auto h = openHistoryFile(t.sh);
    // A null result is compared as the empty path. The rows also pin that a relative
    // XDG_STATE_HOME is passed over for HOME, and that without either there is no history file.
    EXPECT_EQ(h ? h->path() : "", c.path) << (c.env.empty() ? "" : c.env[0]);
  }
  EXPECT_EQ(modeOf(state + "/qorsh"), 0700);
  EXPECT_EQ(modeOf(dir.path() + "/.local/state/qorsh"), 0700);
}

}  // namespace
}  // namespace qorsh
