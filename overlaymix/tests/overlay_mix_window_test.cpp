// The real overlaymix binary: in a real window it shows "Alpha_blend" and
// ends on a key with status 0 (its silence there is checked in-process: Qt
// adds its own lines to standard error); without a window it prints nothing.

#include "testkit/images.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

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

namespace {

// Without a window the real binary is silent on both streams, library
// warnings included, and ends with status 0.
struct SilentCase {
  const char* name;
  std::vector<std::string> args;  // run in a folder holding only a.png
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class OverlayMixSilent : public ::testing::TestWithParam<SilentCase> {};

TEST_P(OverlayMixSilent, PrintsNothingAndEndsWithZero) {
  testkit::TempDir dir;
  testkit::writePicture(dir.file("a.png"), testkit::colourfulPicture(cv::Size(40, 30), 1));
  testkit::ProgramRun run(testkit::programPath("overlaymix"), GetParam().args, dir.file(""));
  const testkit::ProgramResult result = run.wait(30);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
}

INSTANTIATE_TEST_SUITE_P(Silent, OverlayMixSilent,
                         ::testing::Values(SilentCase{"NoArguments", {}},
                                           SilentCase{"Seven", {"a.png", "a.png", "0", "0", "5", "5", "1"}},
                                           SilentCase{"MissingFirst", {"missing.png", "a.png", "0", "0", "5", "5", "1", "0"}},
                                           SilentCase{"MissingSecond", {"a.png", "missing.png", "0", "0", "5", "5", "1", "0"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
