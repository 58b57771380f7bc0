#include "background/avg_background.hpp"

#include "testkit/images.hpp"
#include "testkit/thread_count.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <limits>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using background::AvgBackground;

const cv::Size kSize(8, 6);

cv::Mat uniformFrame(cv::Vec3b value) { return cv::Mat(kSize, CV_8UC3, cv::Scalar(value[0], value[1], value[2])); }

class AvgBackgroundTest : public ::testing::Test {
 protected:
  // Allocates a fresh model, learns the frames and finishes.
  void learn(const std::vector<cv::Mat>& frames) {
    model = AvgBackground();
    model.allocate(frames.empty() ? uniformFrame({0, 0, 0}) : frames.front());
    for (const cv::Mat& f : frames) model.learnFrame(f);
    model.finishLearning();
  }

  uchar classify(cv::Vec3b value) {
    cv::Mat mask(kSize, CV_8UC1, cv::Scalar(77));  // stale contents must not matter
    model.foreground(uniformFrame(value), mask);
    EXPECT_EQ(cv::countNonZero(mask != mask.at<uchar>(0, 0)), 0) << "uniform frame gave a mixed mask";
    return mask.at<uchar>(0, 0);
  }

  AvgBackground model;
};

// With nothing or a single frame learned the sums stay zero: mean 0, mean
// difference 1, so the band of every channel is [-6, 7).
TEST_F(AvgBackgroundTest, FinishingWithoutLearnedDifferencesGivesTheFixedBand) {
  for (int learned : {0, 1}) {
    SCOPED_TRACE(learned);
    learn(std::vector<cv::Mat>(static_cast<size_t>(learned), uniformFrame({120, 130, 140})));
    EXPECT_FLOAT_EQ(model.learnCount(), 0.00001f);
    EXPECT_EQ(classify({6, 200, 200}), 0) << "one channel below 7 keeps the pixel in the background";
    EXPECT_EQ(classify({200, 200, 6}), 0);
    EXPECT_EQ(classify({7, 7, 7}), 255) << "7 is the excluded upper bound";
    EXPECT_EQ(classify({0, 0, 0}), 0);
  }
}

struct BandCase {
  const char* name;
  cv::Vec3b value;
  uchar expected;
};

// A perfectly still run: every mean difference is exactly 1, the band of a
// channel is [mean - 6, mean + 7). Mean here is (100, 150, 200).
TEST_F(AvgBackgroundTest, StillSceneBandsIncludeLowerAndExcludeUpperBound) {
  learn(std::vector<cv::Mat>(10, uniformFrame({100, 150, 200})));
  const BandCase cases[] = {
      {"the mean itself", {100, 150, 200}, 0},
      {"every channel on its upper bound", {107, 157, 207}, 255},
      {"every channel just under the upper bound", {106, 156, 206}, 0},
      {"every channel on its lower bound", {94, 144, 194}, 0},
      {"every channel just under the lower bound", {93, 143, 193}, 255},
      {"two channels far out, one inside", {0, 255, 200}, 0},
      {"two channels far out, the third on its upper bound", {0, 255, 207}, 255},
  };
  for (const BandCase& c : cases) EXPECT_EQ(classify(c.value), c.expected) << c.name;
}

TEST_F(AvgBackgroundTest, FirstLearnedFrameOfTheModelOnlySeedsThePreviousFrame) {
  // A black first frame, then 99 frames at 100. The black frame is not
  // summed, but the step from it to the second frame is a learned difference.
  std::vector<cv::Mat> frames(1, uniformFrame({0, 0, 0}));
  frames.insert(frames.end(), 99, uniformFrame({100, 100, 100}));
  learn(frames);
  EXPECT_FLOAT_EQ(model.learnCount(), 99.00001f);
  const double reciprocal = 1.0 / static_cast<double>(99.00001f);
  EXPECT_FLOAT_EQ(model.meanImage().at<cv::Vec3f>(0, 0)[1], static_cast<float>(9900 * reciprocal));
  EXPECT_FLOAT_EQ(model.meanDiffImage().at<cv::Vec3f>(0, 0)[1],
                  static_cast<float>(100 * reciprocal) + 1.0f);
  // Band [100 - 6 * 2.0101, 100 + 7 * 2.0101): 87 lies below it. Had the
  // black frame been summed (mean 99, difference 2), 87 would be inside.
  EXPECT_EQ(classify({87, 87, 87}), 255);
  EXPECT_EQ(classify({88, 88, 88}), 0);
}

TEST_F(AvgBackgroundTest, FirstFrameFlagIsNotRestoredByFreeAndAllocate) {
  learn({uniformFrame({0, 0, 0})});
  model.free();
  model.allocate(uniformFrame({0, 0, 0}));
  model.learnFrame(uniformFrame({50, 50, 50}));  // now counted: |50 - 0| enters the differences
  model.finishLearning();
  EXPECT_FLOAT_EQ(model.learnCount(), 1.00001f);
  const cv::Vec3f diff = model.meanDiffImage().at<cv::Vec3f>(0, 0);
  EXPECT_FLOAT_EQ(diff[0], static_cast<float>(50.0 / 1.00001f + 1.0));
}

TEST_F(AvgBackgroundTest, HundredLearningFramesDivideNinetyNineFramesBySinglePrecisionCount) {
  cv::RNG rng(5);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 100; ++i) {
    cv::Mat f(kSize, CV_8UC3);
    rng.fill(f, cv::RNG::UNIFORM, 0, 256);
    frames.push_back(f);
  }
  learn(frames);
  cv::Mat sum = cv::Mat::zeros(kSize, CV_32FC3), diffSum = cv::Mat::zeros(kSize, CV_32FC3);
  for (int i = 1; i < 100; ++i) {
    cv::Mat cur, prev;
    frames[i].convertTo(cur, CV_32F);
    frames[i - 1].convertTo(prev, CV_32F);
    sum += cur;
    diffSum += cv::abs(cur - prev);
  }
  const double reciprocal = 1.0 / static_cast<double>(99.00001f);
  cv::Mat mean, meanDiff;
  sum.convertTo(mean, -1, reciprocal);
  diffSum.convertTo(meanDiff, -1, reciprocal);
  meanDiff += cv::Scalar::all(1.0);
  EXPECT_EQ(cv::norm(mean, model.meanImage(), cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(meanDiff, model.meanDiffImage(), cv::NORM_INF), 0.0);
}

struct ScaleCase {
  const char* name;
  float high, low;
  cv::Vec3b value;
  uchar expected;
};

// Mean 100 and mean difference 1 on every channel; the factors move the bounds.
TEST_F(AvgBackgroundTest, FactorsMoveTheBounds) {
  const ScaleCase cases[] = {
      {"raised high factor admits 109", 9.5f, 6.0f, {109, 109, 109}, 0},
      {"raised high factor still excludes its bound", 9.0f, 6.0f, {109, 109, 109}, 255},
      {"raised low factor admits 90", 7.0f, 10.0f, {90, 90, 90}, 0},
      {"lowered low factor rejects 94", 7.0f, 5.0f, {94, 94, 94}, 255},
      {"high factor below the lower bound: nothing is inside", -7.0f, 6.0f, {94, 94, 94}, 255},
      {"crossed bounds reject even the mean", -7.0f, 6.0f, {100, 100, 100}, 255},
  };
  learn(std::vector<cv::Mat>(5, uniformFrame({100, 100, 100})));
  for (const ScaleCase& c : cases) {
    model.scaleHigh(c.high);
    model.scaleLow(c.low);
    EXPECT_EQ(classify(c.value), c.expected) << c.name;
  }
}

// Every byte value against every pixel's bands, for factors that put the
// bounds between integers, on integers (the model of no learned frames has
// mean 0 and mean difference 1), beyond the byte range, crossed, infinite
// or NaN: foreground exactly when each channel's value v fails
// lower <= v < upper on the float bounds.
TEST_F(AvgBackgroundTest, ClassificationFollowsTheFloatBoundsForEveryByteValue) {
  // 19 wide: sixteen pixels a row go through the vector path, three through
  // the pixel-by-pixel tail.
  const cv::Size size(19, 12);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, float> factors[] = {{7.0f, 6.0f},   {0.37f, 0.61f}, {0.0f, 0.0f}, {-2.0f, -3.0f},
                                             {1e30f, 1e30f}, {inf, inf},     {nan, 1.0f},  {1.0f, -inf},
                                             {255.0f, 0.0f}, {256.0f, -255.0f}, {0.5f, 0.5f}};
  for (int learned : {7, 0}) {
    cv::RNG rng(9);
    model = AvgBackground();
    model.allocate(cv::Mat(size, CV_8UC3));
    for (int i = 0; i < learned; ++i) {
      cv::Mat f(size, CV_8UC3);
      rng.fill(f, cv::RNG::UNIFORM, 0, 256);
      model.learnFrame(f);
    }
    model.finishLearning();
    for (const auto& [high, low] : factors) {
      SCOPED_TRACE(::testing::Message() << learned << " frames learned, high " << high << ", low " << low);
      model.scaleHigh(high);
      model.scaleLow(low);
      const cv::Mat& upper = model.upperImage();
      const cv::Mat& lower = model.lowerImage();
      int wrong = 0;
      for (int v = 0; v < 256; ++v) {
        cv::Mat mask;
        model.foreground(cv::Mat(size, CV_8UC3, cv::Scalar::all(v)), mask);
        for (int y = 0; y < size.height; ++y) {
          for (int x = 0; x < size.width; ++x) {
            bool inside = false;
            for (int c = 0; c < 3; ++c) {
              const float u = upper.at<cv::Vec3f>(y, x)[c], l = lower.at<cv::Vec3f>(y, x)[c];
              inside = inside || (l <= static_cast<float>(v) && static_cast<float>(v) < u);
            }
            wrong += mask.at<uchar>(y, x) != (inside ? 0 : 255);
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(AvgBackgroundTest, FreeIsHarmlessBeforeAllocateAndTwice) {
  model.free();
  EXPECT_FALSE(model.isAllocated());
  model.allocate(uniformFrame({0, 0, 0}));
  EXPECT_TRUE(model.isAllocated());
  model.free();
  model.free();
  EXPECT_FALSE(model.isAllocated());
  EXPECT_TRUE(model.meanImage().empty());
}

TEST_F(AvgBackgroundTest, FrameOfAnotherSizeFailsInTheArgumentCheck) {
  learn({uniformFrame({1, 2, 3})});
  cv::Mat mask;
  EXPECT_THROW(model.foreground(cv::Mat(3, 3, CV_8UC3, cv::Scalar::all(0)), mask), cv::Exception);
  EXPECT_THROW(model.learnFrame(cv::Mat(kSize, CV_8UC1, cv::Scalar::all(0))), cv::Exception);
}

// ---- The same results on one thread and on many -------------------------

struct ThreadSizeCase {
  const char* name;
  cv::Size size;
};

std::ostream& operator<<(std::ostream& out, const ThreadSizeCase& c) { return out << c.name; }

class AvgBackgroundThreads : public ::testing::TestWithParam<ThreadSizeCase> {};

struct AvgRun {
  cv::Mat mean, meanDiff;
  std::vector<cv::Mat> masks;
};

// Learns noisy frames of one size, then classifies frames with a moved
// block, on `threads` threads.
AvgRun runAvgModel(cv::Size size, int threads) {
  testkit::ScopedThreadCount scoped(threads);
  cv::RNG rng(17);
  auto noisyFrame = [&](int base) {
    cv::Mat f(size, CV_8UC3);
    rng.fill(f, cv::RNG::NORMAL, base, 6);
    return f;
  };
  AvgBackground model;
  model.allocate(noisyFrame(100));
  for (int i = 0; i < 6; ++i) model.learnFrame(noisyFrame(100));
  model.finishLearning();
  model.scaleHigh(4.0f);
  model.scaleLow(3.0f);
  AvgRun run{model.meanImage().clone(), model.meanDiffImage().clone(), {}};
  for (int i = 0; i < 3; ++i) {
    cv::Mat frame = noisyFrame(100 + 20 * i);
    cv::rectangle(frame, cv::Rect(i * 7 % size.width, i * 5 % size.height, 9, 4), cv::Scalar(250, 10, 250),
                  cv::FILLED);
    cv::Mat mask(size, CV_8UC1, cv::Scalar(77));
    model.foreground(frame, mask);
    run.masks.push_back(mask);
  }
  return run;
}

TEST_P(AvgBackgroundThreads, LearningAndClassificationMatchASingleThread) {
  const cv::Size size = GetParam().size;
  const AvgRun one = runAvgModel(size, 1);
  const AvgRun many = runAvgModel(size, testkit::manyThreads());
  EXPECT_TRUE(testkit::sameImage(one.mean, many.mean));
  EXPECT_TRUE(testkit::sameImage(one.meanDiff, many.meanDiff));
  ASSERT_EQ(one.masks.size(), many.masks.size());
  for (size_t i = 0; i < one.masks.size(); ++i) EXPECT_TRUE(testkit::sameImage(one.masks[i], many.masks[i])) << i;
  // The classified frames hold foreground and background both (except where
  // the frame is too small for the block to leave background beside it).
  if (size.area() > 100) {
    EXPECT_GT(cv::countNonZero(one.masks.back()), 0);
  }
}

// Sizes that do not divide evenly into stripes, and ones with fewer rows
// than threads.
INSTANTIATE_TEST_SUITE_P(Sizes, AvgBackgroundThreads,
                         ::testing::Values(ThreadSizeCase{"Odd641x479", {641, 479}},
                                           ThreadSizeCase{"OnePixel", {1, 1}},
                                           ThreadSizeCase{"Narrow3x97", {3, 97}},
                                           ThreadSizeCase{"Flat97x3", {97, 3}},
                                           ThreadSizeCase{"Hd1920x1080", {1920, 1080}}),
                         [](const ::testing::TestParamInfo<ThreadSizeCase>& info) { return info.param.name; });

}  // namespace
