// The video programs on a source that stalls: a named pipe fed the first
// part of a clip, cut in the middle of a frame, whose writer then neither
// writes nor closes, so the program's next read blocks for good. A quit key
// must still end the program at once, with its normal clean-up and status;
// before, the loop waited on work blocked in that read and only killing the
// writer ended it.

#include "clipgen/clipgen.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Far more than quitting takes (well under a second), far less than a run
// that waits on the stalled read (for ever).
constexpr double kQuitBound = 5.0;

// Writes `bytes` into the pipe at `path` as the program reads them, then
// keeps the pipe open without writing until it goes. Opened for reading
// and writing, so that opening does not wait for the program; written
// without blocking, so that a program that never reads cannot hold the
// test.
class StallingPipe {
 public:
  StallingPipe(const std::string& path, std::string bytes) : bytes_(std::move(bytes)) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd_ >= 0) thread_ = std::thread([this] { feed(); });
  }
  ~StallingPipe() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  StallingPipe(const StallingPipe&) = delete;
  StallingPipe& operator=(const StallingPipe&) = delete;

  bool opened() const { return fd_ >= 0; }
  // All bytes are in the pipe (the program has read all but what the
  // pipe's buffer holds).
  bool fed() const { return fed_; }

 private:
  void feed() {
    size_t at = 0;
    while (!stop_ && at < bytes_.size()) {
      const ssize_t n = write(fd_, bytes_.data() + at, bytes_.size() - at);
      if (n > 0) {
        at += static_cast<size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        pollfd out{fd_, POLLOUT, 0};
        poll(&out, 1, 50);
      }
    }
    fed_ = at == bytes_.size();
  }

  std::string bytes_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> fed_{false};
  std::thread thread_;
};

struct StallCase {
  const char* name;
  const char* program;
  std::vector<std::string> argsBeforeSource;
  const char* window;
  const char* key;  // xdotool key name
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledSource : public ::testing::TestWithParam<StallCase> {};

// The clip's 40 frames of about 27 KB each; the pipe gets the first 16 and
// a half, so frame 16 stays cut.
TEST_P(StalledSource, QuitKeyEndsTheProgram) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  const StallCase& c = GetParam();
  testkit::TempDir dir;
  const std::string clip = dir.file("clip.avi");
  clipgen::ClipSettings settings;
  settings.frames = 40;
  settings.width = 160;
  settings.height = 120;
  ASSERT_TRUE(clipgen::writeClip(clip, settings));
  const std::string bytes = testkit::fileText(clip);
  ASSERT_GT(bytes.size(), 100000u);

  const std::string pipe = dir.file("stalled.avi");
  StallingPipe source(pipe, bytes.substr(0, bytes.size() * 33 / 80));
  ASSERT_TRUE(source.opened());
  std::vector<std::string> args = c.argsBeforeSource;
  args.push_back(pipe);
  testkit::ProgramRun run(testkit::programPath(c.program), args, dir.path());
  const std::string window = run.waitForWindow(c.window);
  ASSERT_FALSE(window.empty()) << run.output();
  for (int i = 0; i < 300 && !source.fed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(source.fed()) << "the program stopped reading early: " << run.output();
  ASSERT_TRUE(run.running()) << run.output();

  ASSERT_TRUE(run.sendKey(window, c.key));
  const testkit::ProgramResult result = run.wait(kQuitBound);
  ASSERT_TRUE(result.exited) << "still waiting on the stalled source: " << result.ending() << "\n" << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, StalledSource,
    ::testing::Values(StallCase{"TrackerAnyKey", "trailsense", {}, "Motion", "x"},
                      StallCase{"WorkbenchWhileLearning", "scenelearn", {"1", "30"}, "Raw", "q"},
                      StallCase{"WorkbenchSegmentingAhead", "scenelearn", {"1", "5"}, "Raw", "Escape"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
