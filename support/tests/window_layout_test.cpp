// The window layout as a pure function: creation order left to right and
// top to bottom, inside the screen, no overlaps, one scale for all, never
// enlarged.

#include "suite/window_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

const cv::Rect kFullHd(0, 0, 1920, 1080);

struct LayoutCase {
  const char* name;
  std::vector<cv::Size> pictures;
  cv::Rect screen;
  bool fullSize;  // scale 1
  bool fits;
  int rows;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::vector<cv::Size> copies(int count, cv::Size size) { return std::vector<cv::Size>(count, size); }

class WindowLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WindowLayoutTable, PlacesEveryWindowInOrderWithoutOverlap) {
  const LayoutCase& c = GetParam();
  const suite::LayoutSpacing spacing;
  const suite::WindowLayout layout = suite::layoutWindows(c.pictures, c.screen, spacing);
  ASSERT_EQ(layout.windows.size(), c.pictures.size());
  EXPECT_EQ(layout.fits, c.fits);
  EXPECT_GT(layout.scale, 0.0);
  EXPECT_LE(layout.scale, 1.0);
  if (c.fullSize) {
    EXPECT_EQ(layout.scale, 1.0);
  } else {
    EXPECT_LT(layout.scale, 1.0);
  }

  int rows = 1;
  for (size_t i = 0; i < layout.windows.size(); ++i) {
    const suite::WindowPlacement& w = layout.windows[i];
    EXPECT_EQ(w.picture, suite::scaledPictureSize(c.pictures[i], layout.scale)) << i;
    // Aspect kept to the rounding of either side.
    EXPECT_NEAR(w.picture.width, c.pictures[i].width * layout.scale, 0.5 + 1e-9) << i;
    EXPECT_NEAR(w.picture.height, c.pictures[i].height * layout.scale, 0.5 + 1e-9) << i;
    const cv::Rect& cell = w.cell;
    EXPECT_EQ(cell.size(), w.picture + spacing.cellExtra()) << i;
    EXPECT_EQ(w.moveTo, cell.tl() + spacing.moveOffset()) << i;
    if (c.fits) {
      EXPECT_EQ(cell & c.screen, cell) << "window " << i << " leaves the screen";
    }
    if (i == 0) {
      EXPECT_EQ(w.cell.tl(), c.screen.tl());
      continue;
    }
    const suite::WindowPlacement& before = layout.windows[i - 1];
    if (w.cell.y == before.cell.y) {
      EXPECT_EQ(w.cell.x, before.cell.br().x + spacing.gap) << "next to the one before, " << i;
    } else {
      ++rows;
      EXPECT_GT(w.cell.y, before.cell.y) << i;
      EXPECT_EQ(w.cell.x, c.screen.x) << "a new row starts at the left, " << i;
    }
    for (size_t j = 0; j < i; ++j) {
      cv::Rect padded = layout.windows[j].cell;
      padded.width += spacing.gap;
      padded.height += spacing.gap;
      EXPECT_TRUE((padded & cell).empty()) << "windows " << j << " and " << i << " overlap or touch";
    }
  }
  EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WindowLayoutTable,
    ::testing::Values(
        LayoutCase{"OneVgaWindow", copies(1, {640, 480}), kFullHd, true, true, 1},
        LayoutCase{"SmallPictureNotEnlarged", copies(2, {16, 12}), kFullHd, true, true, 1},
        LayoutCase{"WorkbenchAtVga", copies(5, {640, 480}), kFullHd, false, true, 2},
        LayoutCase{"WorkbenchAt720p", copies(5, {1280, 720}), kFullHd, false, true, 2},
        LayoutCase{"WorkbenchAt1080p", copies(5, {1920, 1080}), kFullHd, false, true, 2},
        LayoutCase{"StillModelAtVga", copies(2, {640, 480}), kFullHd, true, true, 1},
        LayoutCase{"StillModelAt1080p", copies(2, {1920, 1080}), kFullHd, false, true, 1},
        LayoutCase{"HuePatchPictures",
                   {{400, 300}, {160, 160}, {400, 300}, {160, 160}, {400, 300}},
                   kFullHd,
                   true,
                   true,
                   1},
        LayoutCase{"WrapsBeforeTheRightEdge", copies(3, {800, 400}), kFullHd, true, true, 2},
        LayoutCase{"ScreenAwayFromTheOrigin", copies(5, {640, 480}), cv::Rect(60, 24, 1860, 1056), false, true, 2},
        LayoutCase{"PictureWiderThanTheScreen", copies(1, {4000, 500}), kFullHd, false, true, 1},
        LayoutCase{"TooManyWindowsToFit", copies(2000, {640, 480}), kFullHd, false, false, 67}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowLayout, ScaleIsTheLargestThatFits) {
  const suite::LayoutSpacing spacing;
  const suite::WindowLayout layout = suite::layoutWindows(copies(5, {1280, 720}), kFullHd, spacing);
  ASSERT_TRUE(layout.fits);
  // Three across in two rows: the width of a row decides, to a pixel or two.
  const int usedWidth = layout.windows[2].cell.br().x;
  EXPECT_EQ(layout.windows[3].cell.x, 0);
  EXPECT_GE(usedWidth, kFullHd.width - 3);
  EXPECT_LE(usedWidth, kFullHd.width);
}

TEST(WindowLayout, WorkbenchAtVgaIsScaledOnlyForTheGapsAndFrames) {
  const suite::WindowLayout layout = suite::layoutWindows(copies(5, {640, 480}), kFullHd);
  EXPECT_GT(layout.scale, 0.95);
  EXPECT_EQ(layout.windows[3].cell.x, 0);
}

TEST(WindowLayout, NoPicturesNoWindows) {
  const suite::WindowLayout layout = suite::layoutWindows({}, kFullHd);
  EXPECT_TRUE(layout.windows.empty());
  EXPECT_EQ(layout.scale, 1.0);
}

}  // namespace
