// The real trailsense binary in a real window, on clips written for the test.

#include "clipgen/clipgen.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

namespace {

const char* const kHelpLine = "Move in front of the camera and watch the templates being drawn along with\n";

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
  EXPECT_FALSE(run.waitForWindow("Motion").empty());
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
  ASSERT_FALSE(window.empty()) << run.output();
  ASSERT_TRUE(run.sendKey(window, "x"));
  const testkit::ProgramResult result = run.wait(20.0);
  ASSERT_TRUE(result.exited) << "still running long after the key: " << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
}

// A source that cannot be opened gives the tracker's own lines and nothing
// from the library (each capture backend it tries would log its failure).
struct UnopenableCase {
  const char* name;
  const char* file;     // in the test's folder
  const char* content;  // nullptr: the file does not exist
};

void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }

class TrailsenseUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(TrailsenseUnopenable, PrintsOnlyItsOwnLines) {
  testkit::TempDir dir;
  if (GetParam().content != nullptr) {
    std::ofstream(dir.file(GetParam().file)) << GetParam().content;
  }
  testkit::ProgramRun run(testkit::programPath("trailsense"), {dir.file(GetParam().file)}, dir.path());
  const testkit::ProgramResult result = run.wait(30.0);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "\nFailed to open camera or file\n"
            "\n\nThis one uses a video camera to demonstrate motion templates in chapter 10.\n  \n"
            " 1 Point the camera away from you\n 2 Start the program\n"
            " 3 Wait a few seconds until the video window goes black\n"
            " 4 Move in front of the camera and watch the templates being drawn along with\n"
            "   their segmented motion vectors.\n   \nUssage: \n./trailsense\n\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, TrailsenseUnopenable,
                         ::testing::Values(UnopenableCase{"MissingFile", "missing.avi", nullptr},
                                           UnopenableCase{"NotAVideo", "notes.avi", "not a video\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
