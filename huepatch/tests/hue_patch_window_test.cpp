// The real huepatch binary in real windows: five windows appear, a key in
// one of them ends the program with status 0.

#include "suite/window_layout.hpp"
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

// With a window manager (openbox on a private screen of each size), the
// five resizable windows read as a table: the pictures in a row, each
// histogram under its picture; inside the screen, none over another, every
// title readable. Only the pictures too large to fit are shown smaller;
// pictures narrower than their titles (the 160 x 160 histograms, a small
// model) are shown enlarged by a whole factor.
struct PlacementCase {
  const char* name;
  cv::Size model;
  cv::Size test;
  cv::Size screen;
  bool testShrunk;  // the test picture (and the back projection) shown smaller
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class HuePatchPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(HuePatchPlacement, WindowsReadAsATableWithEveryTitleReadable) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "no X display";
  const PlacementCase& c = GetParam();
  const testkit::PrivateScreen screen(c.screen);
  ASSERT_TRUE(screen.ready());
  const testkit::WindowManager manager;
  ASSERT_TRUE(manager.ready());
  testkit::TempDir dir;
  testkit::writePicture(dir.file("model.png"), testkit::colourfulPicture(c.model, 1));
  testkit::writePicture(dir.file("test.png"), testkit::colourfulPicture(c.test, 2));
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
  EXPECT_EQ(testkit::screenSize(), c.screen);
  EXPECT_EQ(testkit::tableProblems({{"Model Image", "Test Image", "Back Projection"},
                                    {"Model H-S Histogram", "Test H-S Histogram"}},
                                   windows, c.screen),
            "");
  const suite::LayoutSpacing spacing;
  for (const testkit::ManagedWindow& w : windows) {
    EXPECT_GE(w.frame.width, spacing.titleWidth(w.title)) << w.title << ": title cut";
  }
  // The histograms by a whole factor, square bins kept.
  for (size_t i : {1, 3}) {
    EXPECT_EQ(windows[i].client.width % 160, 0) << windows[i].title;
    EXPECT_EQ(windows[i].client.height, windows[i].client.width) << windows[i].title;
    EXPECT_GT(windows[i].client.width, 160) << windows[i].title;
  }
  const double testScale = windows[2].client.width / static_cast<double>(c.test.width);
  if (c.testShrunk) {
    EXPECT_LT(testScale, 1.0);
  } else {
    EXPECT_EQ(windows[2].client.size(), c.test);
  }
  EXPECT_NEAR(windows[2].client.height, c.test.height * testScale, 1.0) << "aspect kept";
  EXPECT_EQ(windows[4].client.size(), windows[2].client.size()) << "the back projection as the test picture";
  if (c.model.width * 2 < spacing.titleWidth("Model Image")) {
    EXPECT_EQ(windows[0].client.width % c.model.width, 0) << "a small model enlarged by a whole factor";
    EXPECT_GT(windows[0].client.width, c.model.width);
  }
  EXPECT_TRUE(run.sendKey(last, "q"));
  EXPECT_TRUE(run.wait(30).exited);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HuePatchPlacement,
    ::testing::Values(PlacementCase{"SmallModelAtFullHd", {40, 50}, {600, 450}, {1920, 1080}, false},
                      PlacementCase{"SmallModelAtLaptop", {40, 50}, {800, 600}, {1366, 768}, true},
                      PlacementCase{"LargePicturesAtFullHd", {800, 600}, {1200, 900}, {1920, 1080}, true},
                      PlacementCase{"LargePicturesAtLaptop", {800, 600}, {1200, 900}, {1366, 768}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
