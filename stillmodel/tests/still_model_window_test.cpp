// The real stillmodel binary in real windows under the test command's X server.

#include "clipgen/clipgen.hpp"
#include "testkit/desktop.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

class StillModelWindowTest : public ::testing::Test {
 protected:
  // GoogleTest does not run the test body after a skip or fatal failure here, so the tests can
  // rely on the clip being there.
  void SetUp() override {
    if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
    clipgen::ClipSettings s;
    // Must exceed the 100 learning frames, or the message PlaysTheClipToItsEnd looks for would not
    // be printed.
    s.frames = 110;
    s.width = 160;
    s.height = 120;
    s.firstEntry = 60;
    ASSERT_TRUE(clipgen::writeClip(clip_, s));
  }
  testkit::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  const std::string clip_ = dir_.file("clip.avi");
};

TEST_F(StillModelWindowTest, PlaysTheClipToItsEnd) {
  testkit::ProgramRun run(testkit::programPath("stillmodel"), {clip_});
  EXPECT_FALSE(run.waitForWindow("AvgBack").empty());
  EXPECT_FALSE(run.waitForWindow("Mask").empty());
  const testkit::ProgramResult result = run.wait(120);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0);
  // Searched for, not compared whole, so other output does not fail the test.
  EXPECT_NE(result.output.find("Background model is created!\n"), std::string::npos) << result.output;
}

TEST_F(StillModelWindowTest, EscapeEndsTheRun) {
  testkit::ProgramRun run(testkit::programPath("stillmodel"), {clip_});
  const std::string window = run.waitForWindow("AvgBack");
  ASSERT_FALSE(window.empty());
  // The key must arrive while the model is still learning: at 33 ms a wait, 100 frames last
  // roughly 3.3 seconds.
  ASSERT_TRUE(run.sendKey(window, "Escape"));
  const testkit::ProgramResult result = run.wait(60);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.find("Background model is created!"), std::string::npos) << "ended before frame 100";
}

// With a window manager on a 1920 x 1080 screen, "Mask" sits beside
// "AvgBack", both at full size.
TEST(StillModelPlacement, MaskBesideTheVideo) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  // Declared before the program run, so it is already managing windows when they open and outlives
  // the run.
  const testkit::WindowManager manager;
  ASSERT_TRUE(manager.ready());
  testkit::TempDir dir;
  clipgen::ClipSettings s;
  // Long enough that the program is still playing while its windows are found and measured.
  s.frames = 200;
  s.width = 640;
  s.height = 480;
  ASSERT_TRUE(clipgen::writeClip(dir.file("clip.avi"), s));
  testkit::ProgramRun run(testkit::programPath("stillmodel"), {dir.file("clip.avi")});
  const std::string window = run.waitForWindow("AvgBack");
  ASSERT_FALSE(window.empty()) << run.output();
  ASSERT_FALSE(run.waitForWindow("Mask").empty()) << run.output();
  const std::vector<testkit::ManagedWindow> windows = testkit::managedWindows({"AvgBack", "Mask"});
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(testkit::layoutProblems(windows, testkit::screenSize()), "");
  EXPECT_EQ(windows[1].frame.y, windows[0].frame.y) << "side by side";
  // With the default spacing a cell is 640 + 4 * 4 = 656 pixels wide; two and the 8-pixel gap take
  // 1320 of 1920, so nothing needs shrinking.
  for (const testkit::ManagedWindow& w : windows) EXPECT_EQ(w.client.size(), cv::Size(640, 480)) << w.title;
  ASSERT_TRUE(run.sendKey(window, "Escape"));
  EXPECT_TRUE(run.wait(60).exited);
}

}  // namespace
