// The real stillmodel binary in real windows under the test command's X server.

#include "clipgen/clipgen.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

class StillModelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
    clipgen::ClipSettings s;
    s.frames = 110;
    s.width = 160;
    s.height = 120;
    s.firstEntry = 60;
    ASSERT_TRUE(clipgen::writeClip(clip_, s));
  }
  testkit::TempDir dir_;
  const std::string clip_ = dir_.file("clip.avi");
};

TEST_F(StillModelWindowTest, PlaysTheClipToItsEnd) {
  testkit::ProgramRun run(testkit::programPath("stillmodel"), {clip_});
  EXPECT_FALSE(run.waitForWindow("AvgBack").empty());
  EXPECT_FALSE(run.waitForWindow("Mask").empty());
  const testkit::ProgramResult result = run.wait(120);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("Background model is created!\n"), std::string::npos) << result.output;
}

TEST_F(StillModelWindowTest, EscapeEndsTheRun) {
  testkit::ProgramRun run(testkit::programPath("stillmodel"), {clip_});
  const std::string window = run.waitForWindow("AvgBack");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(run.sendKey(window, "Escape"));
  const testkit::ProgramResult result = run.wait(60);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.find("Background model is created!"), std::string::npos) << "ended before frame 100";
}

}  // namespace
