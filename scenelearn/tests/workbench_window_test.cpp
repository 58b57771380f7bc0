// The real scenelearn binary in real windows under the test command's X
// server, driven by key presses sent with xdotool.

#include "clipgen/clipgen.hpp"
#include "suite/window_layout.hpp"
#include "testkit/desktop.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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

// Keys that are not characters arrive as X keysyms whose low byte aliases a
// key of the table: Left is 'Q' (quit), Find is 'h' (help).
TEST_F(WorkbenchWindowTest, KeysThatAreNotCharactersDoNothing) {
  testkit::ProgramRun run(testkit::programPath("scenelearn"), {"1", "30", clip_});
  const std::string window = startPaused(run);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForCount(run, kUsageLine, 1));
  for (const char* key : {"Left", "Find", "Print", "Home", "F1"}) ASSERT_TRUE(run.sendKey(window, key)) << key;
  ASSERT_TRUE(run.sendKey(window, "h"));
  ASSERT_TRUE(waitForCount(run, kUsageLine, 2)) << run.output();
  EXPECT_TRUE(run.running()) << "a key that is not a character quit the workbench";
  EXPECT_EQ(occurrences(run.output(), kUsageLine), 2) << "Find printed the help";
  EXPECT_EQ(run.output().find("CodeBook YUV Channels active"), std::string::npos) << "Print chose a channel";
  ASSERT_TRUE(run.sendKey(window, "Escape"));
  const testkit::ProgramResult result = run.wait(30);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0);
}

// On a desktop with a window manager (openbox on a private screen of each
// size), all five windows are seen at once and read as a table: the frame,
// then each model's raw and cleaned mask side by side, one model a row;
// inside the screen, none over another, every title readable; larger
// frames are shown scaled down, smaller ones at full size.
struct PlacementCase {
  const char* name;
  cv::Size frame;
  cv::Size screen;
  double smallestScale;  // of the shown pictures against the frame
  double largestScale;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WorkbenchPlacement, WindowsReadAsATableInsideTheScreen) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  const PlacementCase& c = GetParam();
  const testkit::PrivateScreen screen(c.screen);
  ASSERT_TRUE(screen.ready());
  const testkit::WindowManager manager;
  ASSERT_TRUE(manager.ready());
  testkit::TempDir dir;
  clipgen::ClipSettings s;
  s.frames = 60;
  s.width = c.frame.width;
  s.height = c.frame.height;
  s.objects = 2;
  s.firstEntry = 32;
  ASSERT_TRUE(clipgen::writeClip(dir.file("clip.avi"), s));
  testkit::ProgramRun run(testkit::programPath("scenelearn"), {"1", "30", dir.file("clip.avi")});
  const std::vector<std::string> titles = {"Raw", "AVG_ConnectComp", "ForegroundCodeBook", "CodeBook_ConnectComp",
                                           "ForegroundAVG"};
  for (const std::string& title : titles) ASSERT_FALSE(run.waitForWindow(title).empty()) << title << run.output();
  ASSERT_TRUE(run.waitForOutput(kPauseLine)) << run.output();

  const std::vector<testkit::ManagedWindow> windows = testkit::managedWindows(titles);
  ASSERT_EQ(windows.size(), titles.size());
  EXPECT_EQ(testkit::screenSize(), c.screen);
  EXPECT_EQ(testkit::tableProblems({{"Raw", "ForegroundAVG", "AVG_ConnectComp"},
                                    {"", "ForegroundCodeBook", "CodeBook_ConnectComp"}},
                                   windows, c.screen),
            "");
  const suite::LayoutSpacing spacing;
  for (const testkit::ManagedWindow& w : windows) {
    EXPECT_GE(w.frame.width, spacing.titleWidth(w.title)) << w.title << ": title cut";
    const double scale = static_cast<double>(w.client.width) / c.frame.width;
    EXPECT_GE(scale, c.smallestScale) << w.title;
    EXPECT_LE(scale, c.largestScale) << w.title;
    EXPECT_NEAR(w.client.height, c.frame.height * scale, 1.0) << w.title << ": aspect kept";
  }
  const std::string raw = run.waitForWindow("Raw");
  ASSERT_TRUE(run.sendKey(raw, "q"));
  EXPECT_TRUE(run.wait(30).exited);
}

const cv::Size kFullHd(1920, 1080);
const cv::Size kLaptop(1366, 768);

INSTANTIATE_TEST_SUITE_P(Frames, WorkbenchPlacement,
                         ::testing::Values(PlacementCase{"VgaAtFullHd", {640, 480}, kFullHd, 0.95, 1.0},
                                           PlacementCase{"VgaAtLaptop", {640, 480}, kLaptop, 0.6, 0.7},
                                           PlacementCase{"Hd720AtFullHd", {1280, 720}, kFullHd, 0.4, 0.5},
                                           PlacementCase{"SmallAtLaptop", {320, 240}, kLaptop, 1.0, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
