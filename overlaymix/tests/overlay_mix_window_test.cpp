// The real overlaymix binary in a real window: it shows "Alpha_blend" and
// ends on a key with status 0.

#include "testkit/images.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(OverlayMixWindow, ShowsTheBlendAndEndsOnAKey) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  testkit::TempDir dir;
  testkit::writePicture(dir.file("a.png"), testkit::colourfulPicture(cv::Size(120, 90), 1));
  testkit::writePicture(dir.file("b.png"), testkit::colourfulPicture(cv::Size(60, 40), 2));
  testkit::ProgramRun run(testkit::programPath("overlaymix"),
                          {dir.file("a.png"), dir.file("b.png"), "30", "20", "50", "30", "0.5", "0.5"});
  const std::string window = run.waitForWindow("Alpha_blend");
  ASSERT_FALSE(window.empty()) << run.output();
  EXPECT_TRUE(run.sendKey(window, "q"));
  const testkit::ProgramResult result = run.wait(30);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
}

