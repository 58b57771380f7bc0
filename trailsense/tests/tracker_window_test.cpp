// The real trailsense binary in a real window, on clips written for the test.

#include "clipgen/clipgen.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kHelpLine = "Move in front of the camera and watch the templates being drawn along with\n";

// Both tests use the same small picture and vary only the length: 150 frames to play out, 3000 to
// be interrupted.
clipgen::ClipSettings smallClip(int frames) {
  clipgen::ClipSettings settings;
  settings.frames = frames;
  settings.width = 160;
  settings.height = 120;
  settings.firstEntry = 5;
  return settings;
}

TEST(TrailsenseWindow, PlaysAClipToItsEnd) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  testkit::TempDir dir;
  const std::string clip = dir.file("short.avi");
  ASSERT_TRUE(clipgen::writeClip(clip, smallClip(150)));

  testkit::ProgramRun run(testkit::programPath("trailsense"), {clip}, dir.path());
  // EXPECT lets the test go on to collect the program's output, which the later messages print.
  EXPECT_FALSE(run.waitForWindow("Motion").empty());
  // 150 frames at 10 ms or more take at least 1.5 s, so 120 s is a generous limit against a hang.
  const testkit::ProgramResult result = run.wait(120.0);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find(kHelpLine), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Failed to open camera or file"), std::string::npos) << result.output;
}

TEST(TrailsenseWindow, AKeyEndsTheRun) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  testkit::TempDir dir;
  const std::string clip = dir.file("long.avi");
  // At least 10 ms per frame: over half a minute to play to the end.
  ASSERT_TRUE(clipgen::writeClip(clip, smallClip(3000)));

  testkit::ProgramRun run(testkit::programPath("trailsense"), {clip}, dir.path());
  const std::string window = run.waitForWindow("Motion");
  // ASSERT here, since the key below needs a window to go to.
  ASSERT_FALSE(window.empty()) << run.output();
  ASSERT_TRUE(run.sendKey(window, "x"));
  // 3000 frames at 10 ms last at least 30 s, so an exit within 20 s cannot come from the clip
  // ending; status 0 then rules out a crash.
  const testkit::ProgramResult result = run.wait(20.0);
  ASSERT_TRUE(result.exited) << "still running long after the key: " << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
