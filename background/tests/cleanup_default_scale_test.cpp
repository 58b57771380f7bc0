// The cleanup's default options, untouched, keep a contour whose perimeter
// reaches (width + height) / 4 and drop one just below: the perimeter scale
// of 4 the workbench cleans its masks with.

#include "background/mask_cleanup.hpp"

#include "testkit/images.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct DefaultScaleCase {
  std::string name;
  cv::Size mask;
  cv::Rect blob;     // a filled rectangle, which the opening and closing leave as it is
  double perimeter;  // of its outer contour: 2 (w - 1) + 2 (h - 1)
  bool survives;
};

std::ostream& operator<<(std::ostream& os, const DefaultScaleCase& c) { return os << c.name; }

class CleanupDefaultScale : public ::testing::TestWithParam<DefaultScaleCase> {};

TEST_P(CleanupDefaultScale, KeepsContoursFromAQuarterOfWidthPlusHeight) {
  const DefaultScaleCase& c = GetParam();
  cv::Mat blob = cv::Mat::zeros(c.mask, CV_8UC1);
  blob(c.blob).setTo(255);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(blob.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  ASSERT_EQ(contours.size(), 1u);
  ASSERT_DOUBLE_EQ(cv::arcLength(contours[0], true), c.perimeter);

  cv::Mat mask = blob.clone();
  background::cleanForegroundMask(mask, background::CleanupOptions{});
  if (c.survives)
    EXPECT_TRUE(testkit::sameImage(mask, blob));
  else
    EXPECT_EQ(cv::countNonZero(mask), 0);
}

// 320 x 240 gives the limit 140, 400 x 200 the limit 150 and 1920 x 1080 the
// limit 750. Each pair of rows pins the scale from both sides: a smaller one
// drops the contour at the limit, a larger one keeps the shorter contour
// (anything from 4.011 on, in the large mask).
INSTANTIATE_TEST_SUITE_P(
    Limits, CleanupDefaultScale,
    ::testing::Values(DefaultScaleCase{"AtTheLimit140Kept", {320, 240}, {100, 90, 40, 32}, 140.0, true},
                      DefaultScaleCase{"Below140Dropped", {320, 240}, {100, 90, 40, 31}, 138.0, false},
                      DefaultScaleCase{"AtTheLimit150Kept", {400, 200}, {100, 60, 45, 32}, 150.0, true},
                      DefaultScaleCase{"Below150Dropped", {400, 200}, {100, 60, 45, 31}, 148.0, false},
                      DefaultScaleCase{"AtTheLimit750Kept", {1920, 1080}, {300, 200, 200, 177}, 750.0, true},
                      DefaultScaleCase{"Below750Dropped", {1920, 1080}, {300, 200, 200, 176}, 748.0, false}),
    [](const ::testing::TestParamInfo<DefaultScaleCase>& info) { return info.param.name; });

}  // namespace
