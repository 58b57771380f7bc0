// The benchmark's figures and value rules on small hand-made cases.

#include "scenescore/confusion.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <ostream>
#include <string>

namespace {

using scenescore::Confusion;
using scenescore::Figures;

struct FiguresCase {
  std::string name;
  Confusion counts;  // TP, FP, FN, TN
  Figures expected;  // NaN where a denominator is 0
};

// Test output names the case, not its bytes.
void PrintTo(const FiguresCase& c, std::ostream* os) { *os << c.name; }

const double kNaN = std::nan("");

class FiguresTest : public ::testing::TestWithParam<FiguresCase> {};

void expectFigure(const char* what, double expected, double actual) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
  } else {
    EXPECT_NEAR(actual, expected, 1e-12) << what;
  }
}

TEST_P(FiguresTest, FromCounts) {
  const FiguresCase& c = GetParam();
  const Figures f = scenescore::figuresOf(c.counts);
  expectFigure("recall", c.expected.recall, f.recall);
  expectFigure("specificity", c.expected.specificity, f.specificity);
  expectFigure("FPR", c.expected.falsePositiveRate, f.falsePositiveRate);
  expectFigure("FNR", c.expected.falseNegativeRate, f.falseNegativeRate);
  expectFigure("PWC", c.expected.percentWrong, f.percentWrong);
  expectFigure("precision", c.expected.precision, f.precision);
  expectFigure("F-measure", c.expected.fMeasure, f.fMeasure);
}

// TP 30, FP 10, FN 20, TN 940: recall 30/50, precision 30/40,
// F = 2 * 0.75 * 0.6 / 1.35, PWC = 100 * 30 / 1000.
INSTANTIATE_TEST_SUITE_P(
    Counts, FiguresTest,
    ::testing::Values(
        FiguresCase{"Mixed", {30, 10, 20, 940}, {0.6, 940.0 / 950, 10.0 / 950, 0.4, 3.0, 0.75, 0.9 / 1.35}},
        FiguresCase{"Perfect", {25, 0, 0, 75}, {1, 1, 0, 0, 0, 1, 1}},
        FiguresCase{"EverythingWrong", {0, 75, 25, 0}, {0, 0, 1, 1, 100, 0, 0}},
        // No motion in the truth: recall, FNR and F-measure have no value.
        FiguresCase{"NoMotionInTruth", {0, 5, 0, 95}, {kNaN, 0.95, 0.05, kNaN, 5, 0, kNaN}},
        // A mask without foreground: precision has no value.
        FiguresCase{"NoForegroundInMask", {0, 0, 10, 90}, {0, 1, 0, 1, 10, kNaN, kNaN}},
        // Counts beyond 32 bits, as a long sequence gives.
        FiguresCase{"LargeCounts",
                    {3000000000LL, 1000000000LL, 1000000000LL, 5000000000LL},
                    {0.75, 5.0 / 6, 1.0 / 6, 0.25, 20, 0.75, 0.75}}),
    [](const ::testing::TestParamInfo<FiguresCase>& info) { return info.param.name; });

// One truth value against a foreground and a background mask pixel.
struct ValueCase {
  std::string name;
  int truth;
  Confusion ifForeground;  // the counts a mask pixel of 255 adds
  Confusion ifBackground;  // the counts a mask pixel of 0 adds
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueRuleTest : public ::testing::TestWithParam<ValueCase> {};

void expectCounts(const Confusion& expected, const Confusion& actual) {
  EXPECT_EQ(actual.truePositives, expected.truePositives);
  EXPECT_EQ(actual.falsePositives, expected.falsePositives);
  EXPECT_EQ(actual.falseNegatives, expected.falseNegatives);
  EXPECT_EQ(actual.trueNegatives, expected.trueNegatives);
}

TEST_P(ValueRuleTest, CountsThePixel) {
  const ValueCase& c = GetParam();
  const cv::Mat truth(3, 4, CV_8UC1, cv::Scalar(c.truth));
  int bad = -1;
  cv::Point where;
  ASSERT_TRUE(scenescore::truthValuesValid(truth, bad, where));
  scenescore::TruthLabels labels;
  labels.assign(truth, cv::Mat());
  Confusion foreground, background;
  labels.score(cv::Mat(3, 4, CV_8UC1, cv::Scalar(255)), foreground);
  labels.score(cv::Mat::zeros(3, 4, CV_8UC1), background);
  // Twelve pixels each.
  auto times12 = [](Confusion k) {
    return Confusion{12 * k.truePositives, 12 * k.falsePositives, 12 * k.falseNegatives, 12 * k.trueNegatives};
  };
  SCOPED_TRACE("mask 255");
  expectCounts(times12(c.ifForeground), foreground);
  SCOPED_TRACE("mask 0");
  expectCounts(times12(c.ifBackground), background);
}

INSTANTIATE_TEST_SUITE_P(TruthValues, ValueRuleTest,
                         ::testing::Values(ValueCase{"Static", 0, {0, 1, 0, 0}, {0, 0, 0, 1}},
                                           ValueCase{"ShadowIsBackground", 50, {0, 1, 0, 0}, {0, 0, 0, 1}},
                                           ValueCase{"OutsideNotCounted", 85, {}, {}},
                                           ValueCase{"UnknownNotCounted", 170, {}, {}},
                                           ValueCase{"Motion", 255, {1, 0, 0, 0}, {0, 0, 1, 0}}),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST(TruthValues, AnyOtherValueIsFoundWithItsPlace) {
  for (int value : {1, 49, 51, 84, 86, 127, 169, 171, 254}) {
    cv::Mat truth = cv::Mat::zeros(5, 6, CV_8UC1);
    truth.at<uchar>(3, 4) = static_cast<uchar>(value);
    truth.at<uchar>(4, 5) = 7;
    int bad = -1;
    cv::Point where;
    EXPECT_FALSE(scenescore::truthValuesValid(truth, bad, where)) << value;
    EXPECT_EQ(bad, value);
    EXPECT_EQ(where, cv::Point(4, 3));
  }
}

// Only the mask's 255 is foreground: MOG2's shadow value 127 is background.
TEST(MaskValues, OnlyTwoHundredFiftyFiveIsForeground) {
  const cv::Mat truth(1, 3, CV_8UC1, cv::Scalar(255));
  scenescore::TruthLabels labels;
  labels.assign(truth, cv::Mat());
  cv::Mat mask = (cv::Mat_<uchar>(1, 3) << 255, 127, 1);
  Confusion counts;
  labels.score(mask, counts);
  expectCounts({1, 0, 2, 0}, counts);
}

// ROI 0 drops the pixel whatever its truth; the rest is counted as usual.
TEST(RegionOfInterest, ZeroIsNotCounted) {
  const cv::Mat truth = (cv::Mat_<uchar>(2, 3) << 255, 255, 0, 0, 50, 170);
  const cv::Mat roi = (cv::Mat_<uchar>(2, 3) << 255, 0, 255, 0, 255, 255);
  const cv::Mat mask = (cv::Mat_<uchar>(2, 3) << 255, 255, 255, 255, 0, 255);
  scenescore::TruthLabels labels;
  labels.assign(truth, roi);
  EXPECT_EQ(labels.motionPixels(), 1);
  EXPECT_EQ(labels.backgroundPixels(), 2);
  Confusion counts;
  labels.score(mask, counts);
  expectCounts({1, 1, 0, 1}, counts);
}

// The labels made while the truth is checked (as every scored frame's are)
// are those of the separate steps, hard shadow included, on pictures with
// every value, a region and rows of odd lengths.
TEST(TruthLabels, CheckedInOnePassAsInSeparateSteps) {
  const int values[] = {0, 50, 85, 170, 255};
  cv::RNG rng(7);
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(37, 13), cv::Size(64, 33)}) {
    for (const bool withRegion : {false, true}) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + (withRegion ? ", region" : ""));
      cv::Mat truth(size, CV_8UC1), mask(size, CV_8UC1), roi;
      for (int i = 0; i < truth.rows * truth.cols; ++i) {
        truth.data[i] = static_cast<uchar>(values[rng.uniform(0, 5)]);
        mask.data[i] = static_cast<uchar>(rng.uniform(0, 3) * 127 + (rng.uniform(0, 3) == 2 ? 1 : 0));
      }
      if (withRegion) {
        roi.create(size, CV_8UC1);
        for (int i = 0; i < roi.rows * roi.cols; ++i) roi.data[i] = rng.uniform(0, 4) == 0 ? 0 : 255;
      }
      scenescore::TruthLabels separate, onePass;
      separate.assign(truth, roi);
      int bad = -1;
      cv::Point where;
      ASSERT_TRUE(onePass.assignChecked(truth, roi, bad, where));
      EXPECT_EQ(onePass.motionPixels(), separate.motionPixels());
      EXPECT_EQ(onePass.backgroundPixels(), separate.backgroundPixels());
      EXPECT_EQ(onePass.shadowPixels(), separate.shadowPixels());
      Confusion a, b;
      separate.score(mask, a);
      onePass.score(mask, b);
      expectCounts(a, b);
      EXPECT_EQ(b.shadowFalsePositives, a.shadowFalsePositives);
      EXPECT_EQ(b.shadowPixels, a.shadowPixels);
      if (size.area() > 100) {
        EXPECT_GT(b.shadowPixels, 0);
      }
    }
  }
}

TEST(TruthLabels, CheckedLabelsNameTheFirstInvalidValue) {
  cv::Mat truth = cv::Mat::zeros(5, 40, CV_8UC1);
  truth.at<uchar>(2, 33) = 51;
  truth.at<uchar>(3, 1) = 7;
  scenescore::TruthLabels labels;
  int bad = -1;
  cv::Point where;
  EXPECT_FALSE(labels.assignChecked(truth, cv::Mat(), bad, where));
  EXPECT_EQ(bad, 51);
  EXPECT_EQ(where, cv::Point(33, 2));
}

TEST(Confusion, SumsAddUp) {
  Confusion total{1, 2, 3, 4};
  total += Confusion{10, 20, 30, 40};
  expectCounts({11, 22, 33, 44}, total);
}

}  // namespace
