// The real huepatch binary in real windows: five windows appear, a key in
// one of them ends the program with status 0.

#include "testkit/desktop.hpp"
#include "testkit/images.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct WindowCase {
  const char* name;
  std::vector<std::string> extra;  // after the two pictures
  const char* line;                // expected in the output
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class HuePatchWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(HuePatchWindow, ShowsFiveWindowsAndEndsOnAKey) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  testkit::TempDir dir;
  testkit::writePicture(dir.file("model.png"), testkit::colourfulPicture(cv::Size(80, 80), 1));
  testkit::writePicture(dir.file("test.png"), testkit::colourfulPicture(cv::Size(160, 120), 2));
  std::vector<std::string> args = {dir.file("model.png"), dir.file("test.png")};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  testkit::ProgramRun run(testkit::programPath("huepatch"), args);
  std::string last;
  for (const char* title : {"Model Image", "Model H-S Histogram", "Test Image", "Test H-S Histogram",
                            "Back Projection"}) {
    last = run.waitForWindow(title);
    ASSERT_FALSE(last.empty()) << title << "\n" << run.output();
  }
  EXPECT_TRUE(run.sendKey(last, "q"));
  const testkit::ProgramResult result = run.wait(30);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(GetParam().line), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Modes, HuePatchWindow,
                         ::testing::Values(WindowCase{"PerPixel", {}, "Doing cvCalcBackProject()\n"},
                                           WindowCase{"Patch", {"1"}, "ftmp count = "}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a window manager on a 1920 x 1080 screen, the five resizable
// windows get sizes that fit: pictures too large for all of them are shown
// scaled down evenly, the histograms with them.
TEST(HuePatchPlacement, FiveWindowsFitTheScreenWithoutOverlapping) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  const testkit::WindowManager manager;
  ASSERT_TRUE(manager.ready());
  testkit::TempDir dir;
  testkit::writePicture(dir.file("model.png"), testkit::colourfulPicture(cv::Size(800, 600), 1));
  testkit::writePicture(dir.file("test.png"), testkit::colourfulPicture(cv::Size(1200, 900), 2));
  testkit::ProgramRun run(testkit::programPath("huepatch"), {dir.file("model.png"), dir.file("test.png")});
  const std::vector<std::string> titles = {"Model Image", "Model H-S Histogram", "Test Image", "Test H-S Histogram",
                                           "Back Projection"};
  std::string last;
  for (const std::string& title : titles) {
    last = run.waitForWindow(title);
    ASSERT_FALSE(last.empty()) << title << "\n" << run.output();
  }
  const std::vector<testkit::ManagedWindow> windows = testkit::managedWindows(titles);
  ASSERT_EQ(windows.size(), titles.size());
  EXPECT_EQ(testkit::layoutProblems(windows, testkit::screenSize()), "");
  const double scale = windows[2].client.width / 1200.0;
  EXPECT_LT(scale, 1.0);
  EXPECT_NEAR(windows[0].client.width, 800 * scale, 1.0) << "one scale for all";
  EXPECT_NEAR(windows[1].client.width, 160 * scale, 1.0) << "one scale for all";
  EXPECT_NEAR(windows[2].client.height, 900 * scale, 1.0) << "aspect kept";
  EXPECT_TRUE(run.sendKey(last, "q"));
  EXPECT_TRUE(run.wait(30).exited);
}

}  // namespace
