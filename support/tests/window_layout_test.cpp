// The window layout as a pure function, program by program and screen by
// screen: the table a program names (columns lined up) or creation order,
// inside the screen, no overlaps, only the pictures that do not fit shrunk,
// and pictures narrower than their titles enlarged by a whole factor.

#include "suite/window_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using suite::LayoutWindow;
using suite::WindowTable;
constexpr int E = suite::kEmptyCell;

const cv::Rect kFullHd(0, 0, 1920, 1080);
const cv::Rect kLaptop(0, 0, 1366, 768);

// The workbench's windows in creation order, and its table.
std::vector<LayoutWindow> workbench(cv::Size frame) {
  return {{frame, "Raw"},
          {frame, "AVG_ConnectComp"},
          {frame, "ForegroundCodeBook"},
          {frame, "CodeBook_ConnectComp"},
          {frame, "ForegroundAVG"}};
}
const WindowTable kWorkbenchTable = {{0, 4, 1}, {E, 2, 3}};

// huepatch's: model, its histogram (16 x 16 bins of 10 pixels), test, its
// histogram, back projection (the test picture's size); pictures in a row,
// each histogram under its picture.
std::vector<LayoutWindow> huepatch(cv::Size model, cv::Size test) {
  return {{model, "Model Image"},
          {{160, 160}, "Model H-S Histogram"},
          {test, "Test Image"},
          {{160, 160}, "Test H-S Histogram"},
          {test, "Back Projection"}};
}
const WindowTable kHuepatchTable = {{0, 2, 4}, {1, 3}};

struct Expected {
  cv::Point corner;  // the cell's top-left corner
  cv::Size picture;  // the shown size
  int enlarged;
};

struct LayoutCase {
  const char* name;
  std::vector<LayoutWindow> windows;
  WindowTable table;
  cv::Rect screen;
  std::vector<Expected> expected;  // per window, in creation order
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WindowLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WindowLayoutTable, PlacesEveryWindowWhereItsProgramReadsIt) {
  const LayoutCase& c = GetParam();
  const suite::LayoutSpacing spacing;
  const suite::WindowLayout layout = suite::layoutTable(c.windows, c.table, c.screen, spacing);
  ASSERT_EQ(layout.windows.size(), c.windows.size());
  ASSERT_EQ(c.expected.size(), c.windows.size());
  EXPECT_TRUE(layout.fits);
  for (size_t i = 0; i < layout.windows.size(); ++i) {
    SCOPED_TRACE(c.windows[i].title);
    const suite::WindowPlacement& w = layout.windows[i];
    const cv::Size full = c.windows[i].picture;
    EXPECT_EQ(w.cell.tl(), c.expected[i].corner);
    EXPECT_EQ(w.picture, c.expected[i].picture);
    EXPECT_EQ(w.enlarged, c.expected[i].enlarged);
    EXPECT_EQ(w.cell.size(), w.picture + spacing.cellExtra());
    EXPECT_EQ(w.moveTo, w.cell.tl() + spacing.moveOffset());
    EXPECT_EQ(w.cell & c.screen, w.cell) << "leaves the screen";
    // Every title readable: the frame (picture and borders) as wide as it.
    EXPECT_GE(w.picture.width + 2 * spacing.border, spacing.titleWidth(c.windows[i].title));
    if (w.enlarged > 1) {
      EXPECT_EQ(w.picture, cv::Size(full.width * w.enlarged, full.height * w.enlarged));
    } else if (w.picture != full) {
      // Shrunk only when longer than the limit, aspect kept.
      EXPECT_GT(std::max(full.width, full.height), layout.largestSide);
      EXPECT_NEAR(static_cast<double>(w.picture.width) / full.width,
                  static_cast<double>(w.picture.height) / full.height, 1.0 / w.picture.height);
    }
    for (size_t j = 0; j < i; ++j) {
      cv::Rect padded = layout.windows[j].cell;
      padded.width += spacing.gap;
      padded.height += spacing.gap;
      EXPECT_TRUE((padded & w.cell).empty()) << "overlaps or touches " << c.windows[j].title;
    }
  }
}

const LayoutCase kCases[] = {
    // The frame, then per model its raw and cleaned mask side by side: the
    // frames are shrunk alike, just enough for three across.
    {"WorkbenchVgaAtFullHd", workbench({640, 480}), kWorkbenchTable, kFullHd,
     {{{0, 0}, {618, 464}, 1},
      {{1284, 0}, {618, 464}, 1},
      {{642, 540}, {618, 464}, 1},
      {{1284, 540}, {618, 464}, 1},
      {{642, 0}, {618, 464}, 1}}},
    {"WorkbenchVgaAtLaptop", workbench({640, 480}), kWorkbenchTable, kLaptop,
     {{{0, 0}, {416, 312}, 1},
      {{880, 0}, {416, 312}, 1},
      {{440, 388}, {416, 312}, 1},
      {{880, 388}, {416, 312}, 1},
      {{440, 0}, {416, 312}, 1}}},
    {"WorkbenchFullHdAtFullHd", workbench({1920, 1080}), kWorkbenchTable, kFullHd,
     {{{0, 0}, {618, 348}, 1},
      {{1284, 0}, {618, 348}, 1},
      {{642, 424}, {618, 348}, 1},
      {{1284, 424}, {618, 348}, 1},
      {{642, 0}, {618, 348}, 1}}},
    // A 40 x 50 model and the histograms enlarged for their titles (nearest
    // neighbour, by a whole factor), the test picture and its back
    // projection shrunk to what is left.
    {"HuepatchSmallModelAtLaptop", huepatch({40, 50}, {800, 600}), kHuepatchTable, kLaptop,
     {{{0, 0}, {200, 250}, 5},
      {{0, 380}, {320, 320}, 2},
      {{344, 0}, {406, 304}, 1},
      {{344, 380}, {320, 320}, 2},
      {{774, 0}, {406, 304}, 1}}},
    {"HuepatchSmallModelAtFullHd", huepatch({40, 50}, {800, 600}), kHuepatchTable, kFullHd,
     {{{0, 0}, {200, 250}, 5},
      {{0, 652}, {320, 320}, 2},
      {{344, 0}, {768, 576}, 1},
      {{344, 652}, {320, 320}, 2},
      {{1136, 0}, {768, 576}, 1}}},
    // Everything small: nothing shrunk, the narrow ones enlarged.
    {"HuepatchSmallPicturesAtLaptop", huepatch({80, 64}, {80, 64}), kHuepatchTable, kLaptop,
     {{{0, 0}, {240, 192}, 3},
      {{0, 268}, {320, 320}, 2},
      {{344, 0}, {240, 192}, 3},
      {{344, 268}, {320, 320}, 2},
      {{688, 0}, {240, 192}, 3}}},
    // No table: creation order, side by side while they fit.
    {"StillModelVgaAtLaptop", {{{640, 480}, "AvgBack"}, {{640, 480}, "Mask"}}, {}, kLaptop,
     {{{0, 0}, {640, 480}, 1}, {{664, 0}, {640, 480}, 1}}},
    {"StillModelFullHdAtFullHd", {{{1920, 1080}, "AvgBack"}, {{1920, 1080}, "Mask"}}, {}, kFullHd,
     {{{0, 0}, {940, 529}, 1}, {{964, 0}, {940, 529}, 1}}},
    {"TrackerVgaAtLaptop", {{{640, 480}, "Motion"}}, {}, kLaptop, {{{0, 0}, {640, 480}, 1}}},
    {"OverlayOfASmallPicture", {{{80, 64}, "Alpha_blend"}}, {}, kLaptop, {{{0, 0}, {240, 192}, 3}}},
    {"OnePixelPicture", {{{1, 1}, "Alpha_blend"}}, {}, kLaptop, {{{0, 0}, {176, 176}, 176}}},
    // A screen area away from the origin (a panel on the left and on top).
    {"WorkbenchVgaBesidePanels", workbench({640, 480}), kWorkbenchTable, cv::Rect(60, 24, 1860, 1056),
     {{{60, 24}, {598, 449}, 1},
      {{1304, 24}, {598, 449}, 1},
      {{682, 549}, {598, 449}, 1},
      {{1304, 549}, {598, 449}, 1},
      {{682, 24}, {598, 449}, 1}}},
    // Windows the table does not name follow it in creation order, and a
    // window named twice keeps its first cell.
    {"WindowsLeftOutOfTheTableFollowIt",
     {{{300, 200}, "A"}, {{300, 200}, "B"}, {{300, 200}, "C"}},
     {{1, 1, 99}},
     kFullHd,
     {{{0, 276}, {300, 200}, 1}, {{0, 0}, {300, 200}, 1}, {{324, 276}, {300, 200}, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Programs, WindowLayoutTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowLayout, WrapsBeforeTheRightEdgeWithoutATable) {
  const std::vector<LayoutWindow> windows(3, LayoutWindow{{800, 400}, "W"});
  const suite::WindowLayout layout = suite::layoutWindows(windows, kFullHd);
  EXPECT_TRUE(layout.fits);
  EXPECT_EQ(layout.largestSide, 0);
  EXPECT_EQ(layout.windows[1].cell.y, 0);
  EXPECT_EQ(layout.windows[2].cell.tl(), cv::Point(0, 476));
}

TEST(WindowLayout, TitlesGiveWayWhenTheEnlargedPicturesCannotFit) {
  // Forty enlarged windows cannot all keep their enlargement on the screen.
  const std::vector<LayoutWindow> windows(40, LayoutWindow{{20, 20}, "Model H-S Histogram"});
  const suite::WindowLayout layout = suite::layoutWindows(windows, kLaptop);
  EXPECT_TRUE(layout.fits);
  for (const suite::WindowPlacement& w : layout.windows) {
    EXPECT_LT(w.enlarged, 12);
    EXPECT_EQ(w.picture, cv::Size(20 * w.enlarged, 20 * w.enlarged));
    EXPECT_LE(w.picture.width, layout.largestSide);
  }
}

TEST(WindowLayout, TooManyWindowsToFitRunPastTheBottom) {
  const std::vector<LayoutWindow> windows(2000, LayoutWindow{{640, 480}, ""});
  const suite::WindowLayout layout = suite::layoutWindows(windows, kFullHd);
  EXPECT_FALSE(layout.fits);
  EXPECT_EQ(layout.largestSide, 40);  // a sixteenth of the pictures' side
  EXPECT_EQ(layout.windows.back().picture, cv::Size(40, 30));
  EXPECT_GT(layout.windows.back().cell.y, kFullHd.height);
}

TEST(WindowLayout, NoWindowsNoPlacements) {
  const suite::WindowLayout layout = suite::layoutTable({}, kWorkbenchTable, kFullHd);
  EXPECT_TRUE(layout.windows.empty());
  EXPECT_TRUE(layout.fits);
}

}  // namespace
