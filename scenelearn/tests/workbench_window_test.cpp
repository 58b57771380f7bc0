// The real scenelearn binary in real windows under the test command's X
// server, driven by key presses sent with xdotool.

#include "clipgen/clipgen.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

const char kPauseLine[] = "Video paused for your convienience at frame 50";
const char kUsageLine[] = "INTERACTIVE PARAMETERS:\n";

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Waits until `part` has appeared `count` times in the program's output.
bool waitForCount(testkit::ProgramRun& run, const std::string& part, int count, double seconds = 30.0) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    if (occurrences(run.output(), part) >= count) return true;
    if (!run.running()) return occurrences(run.output(), part) >= count;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class WorkbenchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
    clipgen::ClipSettings s;
    s.frames = 60;  // the program pauses by itself on frame 50 and waits for keys
    s.width = 160;
    s.height = 120;
    s.objects = 2;
    s.firstEntry = 32;
    ASSERT_TRUE(clipgen::writeClip(clip_, s));
  }

  // Starts the program on the clip and waits for the pause on frame 50;
  // returns the id of the "Raw" window.
  std::string startPaused(testkit::ProgramRun& run) {
    const std::string window = run.waitForWindow("Raw");
    EXPECT_FALSE(window.empty()) << run.output();
    EXPECT_TRUE(run.waitForOutput(kPauseLine)) << run.output();
    return window;
  }

  testkit::TempDir dir_;
  const std::string clip_ = dir_.file("clip.avi");
};

TEST_F(WorkbenchWindowTest, HelpKeyPrintsTheUsageAndQQuits) {
  testkit::ProgramRun run(testkit::programPath("scenelearn"), {"1", "30", clip_});
  const std::string window = startPaused(run);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForCount(run, kUsageLine, 1)) << "the pause prints the usage";
  ASSERT_TRUE(run.sendKey(window, "h"));
  EXPECT_TRUE(waitForCount(run, kUsageLine, 2)) << run.output();
  ASSERT_TRUE(run.sendKey(window, "q"));
  const testkit::ProgramResult result = run.wait(30);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0);
}

TEST_F(WorkbenchWindowTest, ChannelAndSideKeysPrintTheirLinesAndEscapeQuits) {
  testkit::ProgramRun run(testkit::programPath("scenelearn"), {"1", "30", clip_});
  const std::string window = startPaused(run);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(run.sendKey(window, "y"));
  EXPECT_TRUE(run.waitForOutput("CodeBook YUV Channels active: 1, 0, 0, \n")) << run.output();
  ASSERT_TRUE(run.sendKey(window, "i"));
  EXPECT_TRUE(run.waitForOutput("0004,0001,0001, CodeBook High Side\n")) << run.output();
  ASSERT_TRUE(run.sendKey(window, "Escape"));
  const testkit::ProgramResult result = run.wait(30);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0);
}

TEST_F(WorkbenchWindowTest, UnopenableFileEndsWithStatus255) {
  testkit::ProgramRun run(testkit::programPath("scenelearn"), {"1", "30", dir_.file("missing.avi")});
  const testkit::ProgramResult result = run.wait(30);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.output.find("Couldn't open " + dir_.file("missing.avi") + "\n"), std::string::npos)
      << result.output;
}

}  // namespace
