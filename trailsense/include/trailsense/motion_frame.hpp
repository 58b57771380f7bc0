#pragma once
// The motion-template core of trailsense: each call differences the grey
// frame against the one from three calls earlier, stamps what moved into a
// motion-history image, segments the recent motion and paints the result.
//
// The routine keeps its work images as module-level state (one video stream
// per process, not reentrant). They are made on the first call and made
// again, zeroed, whenever the frame size changes. Within a call the work is
// spread over the library's threads (cv::setNumThreads); the results are the
// same for any number of threads.

#include <opencv2/core.hpp>

namespace trailsense {

// Grey frames kept; the oldest slot is overwritten by the silhouette.
constexpr int kFrameRingLength = 4;
// Seconds of motion the history keeps; also the span of the blue rendering
// and of the global-orientation weighting.
constexpr double kHistoryDuration = 1.0;
// Largest history spread (seconds) in a neighbourhood for a valid gradient;
// also the segmentation threshold.
constexpr double kGradientDeltaMax = 0.5;
// Smallest history spread (seconds) for a valid gradient.
constexpr double kGradientDeltaMin = 0.05;
constexpr int kGradientAperture = 3;
// A motion component is analysed only when its rectangle's width + height
// reaches this many pixels; the whole-image pass is never skipped.
constexpr int kComponentSizeFloor = 100;
// A region is drawn only when at least this fraction of its rectangle moved.
constexpr double kSilhouetteFraction = 0.05;
// Line lengths (pixels); circle radii are 1.2 times these (120 and 36).
constexpr double kWholeImageMagnitude = 100.0;
constexpr double kComponentMagnitude = 30.0;
constexpr double kRadiusFactor = 1.2;
constexpr int kStrokeThickness = 3;

// Seconds since the process started, from a steady clock (microsecond
// resolution or better). The time stamp processMotionFrame uses by default.
double secondsSinceStart();

// Processes one frame and overwrites `display` completely: the motion history
// in the blue channel (motion now = 255, fading to 0 over one second; while
// the clock is below one second, still pixels glow at 255 * (1 - t)), then a
// white circle (radius 120) and direction line (100) for the whole image,
// and a red circle (36) and line (30) for each large motion component.
// Lines point along the motion in image coordinates (rows grow downwards).
//
// frame: 8-bit BGR, read only. display: made 8-bit, 3 channels, of the
// frame's size if it is not already. diffThreshold: a pixel moves when its
// grey difference is strictly greater.
void processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold);

// The same with an explicit time stamp in seconds (tests, benchmarks).
// Time stamps are expected to grow from call to call.
void processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold, double timeStamp);

// Test hook: drops every work image and sets the ring head back to 0, as at
// process start, so each test begins from an empty state.
void resetMotionState();

namespace testing {
// The work images after the latest call: the motion history (seconds), the
// gradient validity mask (8-bit, 0 or 255) and the gradient orientation
// (degrees).
const cv::Mat& motionHistory();
const cv::Mat& gradientMask();
const cv::Mat& gradientOrientation();
}  // namespace testing

}  // namespace trailsense
