#include "trailsense/motion_frame.hpp"

#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace trailsense {
namespace {

// Taken during static initialisation, before main runs, so that time stamps
// count from the start of the process.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

constexpr double kPi = 3.141592653589793;
// The silhouette's value for a moving pixel: 1, so that the L1 norm of a
// region counts its moving pixels.
constexpr double kSilhouetteValue = 1.0;

const cv::Scalar kWholeImageColour(255, 255, 255, 0);  // white
const cv::Scalar kComponentColour(0, 0, 255, 0);       // red

// Everything the routine keeps between calls. The images are (re)made at the
// frame size; the silhouette reuses the oldest ring slot. The zero plane lets
// one merge write the display's three channels, which is several times
// faster than zeroing it and then copying into the blue channel alone.
struct MotionState {
  std::array<cv::Mat, kFrameRingLength> frameRing;  // 8-bit grey
  int ringHead = 0;                                 // slot of the next grey frame
  cv::Mat historyImage;                             // 32-bit float, seconds of latest motion or 0
  cv::Mat orientationImage;                         // 32-bit float, degrees
  cv::Mat gradientMask;                             // 8-bit: the blue rendering, then gradient validity
  cv::Mat segmentMask;                              // 32-bit float component labels, not read
  cv::Mat zeroPlane;                                // 8-bit, all 0: green and red of the display
  std::vector<cv::Rect> components;                 // bounding rectangles of this call's segmentation
};

MotionState state;

void allocateFor(cv::Size size) {
  for (cv::Mat& slot : state.frameRing) slot = cv::Mat::zeros(size, CV_8UC1);
  state.historyImage = cv::Mat::zeros(size, CV_32FC1);
  state.orientationImage.create(size, CV_32FC1);
  state.segmentMask.create(size, CV_32FC1);
  state.gradientMask.create(size, CV_8UC1);
  state.zeroPlane = cv::Mat::zeros(size, CV_8UC1);
  // The ring head keeps its value: the newest slot is simply the next one.
}

// One pass of the drawing loop over `rect`.
void drawRegion(const cv::Rect& rect, const cv::Scalar& colour, double magnitude, const cv::Mat& silhouette,
                double timeStamp, cv::Mat& display) {
  double angle = cv::motempl::calcGlobalOrientation(state.orientationImage(rect), state.gradientMask(rect),
                                                    state.historyImage(rect), timeStamp, kHistoryDuration);
  // Turned into the counter-clockwise convention the line end formula below
  // expects; together with its minus sign the line points along the motion
  // in image coordinates.
  angle = 360.0 - angle;
  // Silhouette pixels are 0 or 1, so their count is the region's L1 norm;
  // countNonZero gives the same number an order of magnitude faster.
  const double count = cv::countNonZero(silhouette(rect));
  if (count < static_cast<double>(rect.width * rect.height) * kSilhouetteFraction) return;

  const cv::Point center(rect.x + rect.width / 2, rect.y + rect.height / 2);
  cv::circle(display, center, cvRound(magnitude * kRadiusFactor), colour, kStrokeThickness, cv::LINE_AA, 0);
  const double radians = angle * kPi / 180.0;
  const cv::Point end(cvRound(center.x + magnitude * std::cos(radians)),
                      cvRound(center.y - magnitude * std::sin(radians)));
  cv::line(display, center, end, colour, kStrokeThickness, cv::LINE_AA, 0);
}

}  // namespace

double secondsSinceStart() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

void processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold) {
  processMotionFrame(frame, display, diffThreshold, secondsSinceStart());
}

void processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold, double timeStamp) {
  CV_Assert(!frame.empty() && frame.type() == CV_8UC3);
  const cv::Size size = frame.size();
  const int newest = state.ringHead;

  if (state.historyImage.empty() || state.historyImage.size() != size) allocateFor(size);

  cv::cvtColor(frame, state.frameRing[newest], cv::COLOR_BGR2GRAY);

  // The slot after the newest holds the frame from three calls back (zeros
  // just after an allocation); it becomes this call's silhouette.
  const int oldest = (newest + 1) % kFrameRingLength;
  state.ringHead = oldest;
  cv::Mat& silhouette = state.frameRing[oldest];
  cv::absdiff(state.frameRing[newest], silhouette, silhouette);
  cv::threshold(silhouette, silhouette, static_cast<double>(diffThreshold), kSilhouetteValue, cv::THRESH_BINARY);

  cv::motempl::updateMotionHistory(silhouette, state.historyImage, timeStamp, kHistoryDuration);

  // Motion now renders as 255 and motion one duration old as 0; the shift
  // makes never-moved pixels glow while the clock is below one duration.
  state.historyImage.convertTo(state.gradientMask, CV_8U, 255.0 / kHistoryDuration,
                               (kHistoryDuration - timeStamp) * 255.0 / kHistoryDuration);
  // The display is overwritten completely: the rendering in blue, green and
  // red zero.
  const cv::Mat planes[] = {state.gradientMask, state.zeroPlane, state.zeroPlane};
  cv::merge(planes, 3, display);

  cv::motempl::calcMotionGradient(state.historyImage, state.gradientMask, state.orientationImage, kGradientDeltaMax,
                                  kGradientDeltaMin, kGradientAperture);

  // The library appends to the vector it is given.
  state.components.clear();
  cv::motempl::segmentMotion(state.historyImage, state.segmentMask, state.components, timeStamp, kGradientDeltaMax);

  // The whole image first, so that the component marks are drawn over it.
  drawRegion(cv::Rect(cv::Point(0, 0), size), kWholeImageColour, kWholeImageMagnitude, silhouette, timeStamp,
             display);
  for (const cv::Rect& rect : state.components) {
    if (rect.width + rect.height < kComponentSizeFloor) continue;
    drawRegion(rect, kComponentColour, kComponentMagnitude, silhouette, timeStamp, display);
  }
}

void resetMotionState() { state = MotionState(); }

}  // namespace trailsense
