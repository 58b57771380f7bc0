/*
 * Checks trailsense's motion gradient against OpenCV's calcMotionGradient, which serves as the
 * reference instead of stored results. Each case fixes a size, a kind of content and a thread
 * count; historyFor turns the case and a seed into a float image. The parameterised test hands
 * that one image to both implementations and compares their outputs, for three seeds per case.
 */
#include "trailsense/motion_gradient.hpp"

#include "testkit/images.hpp"
#include "testkit/thread_count.hpp"
#include "trailsense/motion_frame.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <cmath>
#include <string>

namespace {

enum class Fill {
  kTimeStamps,  // what a history holds: 0 or one of the last second's frame times, in blobs
  kAnyFloats,   // values of every magnitude, where each rounding order shows
};

struct GradientCase {
  const char* name;
  cv::Size size;
  Fill fill;
  int threads;  // 0: many
};

cv::Mat historyFor(const GradientCase& c, int seed) {
  cv::Mat history = cv::Mat::zeros(c.size, CV_32FC1);
  cv::RNG rng(static_cast<uint64_t>(seed));
  if (c.fill == Fill::kAnyFloats) {
    for (int y = 0; y < c.size.height; ++y) {
      for (int x = 0; x < c.size.width; ++x) {
        if (rng.uniform(0, 4) == 0) continue;
        // The int bounds give a whole exponent with the upper bound left out, so -3 to 2: a draw
        // of 0.5 with exponent 2 gives 50.
        history.at<float>(y, x) = static_cast<float>(rng.uniform(0.0, 1.0) * std::pow(10.0, rng.uniform(-3, 3)));
      }
    }
    return history;
  }
  const double now = 7.3;
  for (int k = 0; k < 30; ++k) {
    const cv::Point centre(rng.uniform(0, c.size.width), rng.uniform(0, c.size.height));
    // The max(2, ...) keeps the range non-empty on small images. At 645x37 the bound is 37 / 4 =
    // 9, so radii run from 1 to 9.
    const int radius = 1 + rng.uniform(0, std::max(2, std::min(c.size.width, c.size.height) / 4));
    // Stamps fall from 7.3 to about 6.33 at k = 29, so where discs overlap the older stamp
    // overwrites the newer.
    cv::circle(history, centre, radius, cv::Scalar(now - k / 30.0), cv::FILLED);
  }
  return history;
}

class MotionGradientTest : public ::testing::TestWithParam<GradientCase> {};

// Mask and orientation equal the library's whole-image call bit for bit.
TEST_P(MotionGradientTest, MatchesTheLibraryOnTheWholeImage) {
  const GradientCase& c = GetParam();
  testkit::ScopedThreadCount threads(c.threads == 0 ? testkit::manyThreads() : c.threads);
  for (int seed = 1; seed <= 3; ++seed) {
    const cv::Mat history = historyFor(c, seed);
    cv::Mat expectedMask, expectedOrientation;
    // The limits go in as max, min here but as min, max below; OpenCV takes its two deltas in
    // either order.
    cv::motempl::calcMotionGradient(history, expectedMask, expectedOrientation, trailsense::kGradientDeltaMax,
                                    trailsense::kGradientDeltaMin, trailsense::kGradientAperture);
    cv::Mat mask, orientation;
    trailsense::motionGradient(history, mask, orientation, trailsense::kGradientDeltaMin,
                               trailsense::kGradientDeltaMax);
    ASSERT_TRUE(testkit::sameImage(expectedMask, mask)) << "seed " << seed;
    ASSERT_TRUE(testkit::sameImage(expectedOrientation, orientation)) << "seed " << seed;
    // Two all-zero masks would compare equal, so this keeps a seed from passing on nothing.
    EXPECT_GT(cv::countNonZero(mask), 0) << "seed " << seed << ": no valid gradient to compare";
  }
}

// The 641x479 pair differs only in thread count and gets the same images, so a failure in just one
// points at how the work is split.
INSTANTIATE_TEST_SUITE_P(
    Histories, MotionGradientTest,
    ::testing::Values(GradientCase{"AnyFloats641x479OneThread", {641, 479}, Fill::kAnyFloats, 1},
                      GradientCase{"AnyFloats641x479ManyThreads", {641, 479}, Fill::kAnyFloats, 0},
                      GradientCase{"TimeStamps1920x1080", {1920, 1080}, Fill::kTimeStamps, 0},
                      GradientCase{"TimeStamps645x37", {645, 37}, Fill::kTimeStamps, 1},
                      // Widths about the vector lengths and below them.
                      GradientCase{"AnyFloats13x40", {13, 40}, Fill::kAnyFloats, 0},
                      GradientCase{"AnyFloats21x40", {21, 40}, Fill::kAnyFloats, 0},
                      GradientCase{"AnyFloats47x40", {47, 40}, Fill::kAnyFloats, 0},
                      GradientCase{"AnyFloats3x97", {3, 97}, Fill::kAnyFloats, 0},
                      GradientCase{"AnyFloats1x70", {1, 70}, Fill::kAnyFloats, 0},
                      // Fewer pixels than the library's vector arc tangent takes.
                      GradientCase{"AnyFloats7x5", {7, 5}, Fill::kAnyFloats, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
