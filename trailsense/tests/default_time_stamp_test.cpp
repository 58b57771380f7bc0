// The time stamp the tracker stamps into its motion history when the caller
// gives none: elapsed seconds since the process started. The history keeps
// the stamp of a pixel's latest motion as it is, so the stamps can be read
// back and held against a steady clock of the test's own.

#include "trailsense/motion_frame.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Taken during static initialisation as the tracker's own start is, so both
// count from (nearly) the same moment before main.
const std::chrono::steady_clock::time_point kTestStart = std::chrono::steady_clock::now();

double testSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kTestStart).count();
}

constexpr int kThreshold = 30;
const cv::Size kSize(160, 120);
const cv::Rect kFirstBlock(10, 10, 30, 30);
const cv::Rect kSecondBlock(100, 60, 30, 30);

cv::Mat blockFrame(const cv::Rect& block) {
  cv::Mat frame(kSize, CV_8UC3, cv::Scalar::all(0));
  frame(block).setTo(cv::Scalar::all(255));
  return frame;
}

float historyAt(const trailsense::MotionTracker& tracker, const cv::Rect& block) {
  const cv::Point centre(block.x + block.width / 2, block.y + block.height / 2);
  return tracker.motionHistory().at<float>(centre);
}

// The test clock before and after one call of the default overload, and the
// stamp that call left in the history where its block moved. The first three
// calls difference against zeroed ring slots, so each block counts as motion.
struct StampedCall {
  double before;
  double after;
  double stamp;
};

StampedCall stampBlock(trailsense::MotionTracker& tracker, const cv::Rect& block) {
  cv::Mat display;
  StampedCall call{};
  call.before = testSeconds();
  tracker.processMotionFrame(blockFrame(block), display, kThreshold);
  call.after = testSeconds();
  call.stamp = historyAt(tracker, block);
  return call;
}

TEST(DefaultTimeStamp, IsElapsedSecondsSinceTheProcessStarted) {
  trailsense::MotionTracker tracker;
  const StampedCall first = stampBlock(tracker, kFirstBlock);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const StampedCall second = stampBlock(tracker, kSecondBlock);

  // Counted from the start of the process, as the test's clock is: a clock
  // counting from the boot or the epoch gives far more. The allowance
  // covers the other static initialisers run between the two starts.
  constexpr double kStartAllowance = 0.5;
  EXPECT_GT(first.stamp, 0.0);
  EXPECT_LE(first.stamp, first.after + kStartAllowance);
  EXPECT_GE(first.stamp, first.before - kStartAllowance);

  // Between the two stamps lies the sleep, measured on the test's clock from
  // outside both calls and from inside them: seconds, whatever the load (a
  // clock in milliseconds gives about 300). The allowance is the history's
  // float precision.
  constexpr double kFloatAllowance = 1e-3;
  const double between = second.stamp - first.stamp;
  EXPECT_GE(between, second.before - first.after - kFloatAllowance);
  EXPECT_LE(between, second.after - first.before + kFloatAllowance);

  // 0.3 s is within the history's one-second span: the first block's stamp
  // is still there, unchanged.
  EXPECT_FLOAT_EQ(historyAt(tracker, kFirstBlock), static_cast<float>(first.stamp));
}

}  // namespace
