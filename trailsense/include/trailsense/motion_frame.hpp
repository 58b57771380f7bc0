#pragma once
// The motion-template core of trailsense: each call differences the grey
// frame against the one from three calls earlier, stamps what moved into a
// motion-history image, segments the recent motion and paints the result.
//
// A MotionTracker owns everything kept from call to call for one video
// stream: the ring of grey frames, the history and the work images. They are
// made on the first call and made again, zeroed, whenever the frame size
// changes. Any number of trackers may run at once, one call at a time each.
// Within a call the work is spread over the library's threads
// (cv::setNumThreads); the results are the same for any number of threads.

#include <opencv2/core.hpp>

#include <array>
#include <vector>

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

// One region a call measured: the whole image first, then each motion
// component large enough to be analysed, in the segmentation's order.
struct MotionRegion {
  cv::Rect rect;
  // The library's global orientation of the region's recent motion, degrees
  // 0 .. 360 in image coordinates (0 points right, 90 down): the way its
  // line is drawn.
  double direction = 0;
  int movingPixels = 0;  // pixels of the region that moved in this call
  bool drawn = false;    // enough of the rectangle moved for its marks
};

class MotionTracker {
 public:
  // Processes one frame and overwrites `display` completely: the motion
  // history in the blue channel (motion now = 255, fading to 0 over one
  // second; while the clock is below one second, still pixels glow at
  // 255 * (1 - t)), then a white circle (radius 120) and direction line (100)
  // for the whole image, and a red circle (36) and line (30) for each large
  // motion component. Lines point along the motion in image coordinates
  // (rows grow downwards).
  //
  // frame: 8-bit BGR, read only. display: made 8-bit, 3 channels, of the
  // frame's size if it is not already. diffThreshold: a pixel moves when its
  // grey difference is strictly greater. The time stamp is
  // secondsSinceStart() at the call.
  void processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold);

  // The same with an explicit time stamp in seconds (tests, benchmarks).
  // Time stamps are expected to grow from call to call.
  void processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold, double timeStamp);

  // The work images after the latest call (empty before the first): the
  // motion history (seconds), the gradient validity mask (8-bit, 1 valid or 0)
  // and the gradient orientation (degrees).
  const cv::Mat& motionHistory() const { return historyImage_; }
  const cv::Mat& gradientMask() const { return gradientMask_; }
  const cv::Mat& gradientOrientation() const { return orientationImage_; }
  // The regions of the latest call (empty before the first).
  const std::vector<MotionRegion>& regions() const { return regions_; }

 private:
  void allocateFor(cv::Size size);
  // The per-pixel steps of a call, in row stripes; returns the smallest
  // rectangle holding every non-zero history pixel (empty: none).
  cv::Rect updateStripes(const cv::Mat& frame, cv::Mat& grey, cv::Mat& silhouette, int diffThreshold,
                         double timeStamp, cv::Mat& display);
  // Segmentation, the regions' measures and the drawing.
  void drawRegions(const cv::Mat& silhouette, const cv::Rect& moved, double timeStamp, cv::Mat& display);

  // The silhouette reuses the oldest ring slot. The zero plane lets one
  // merge write the display's three channels, which is several times faster
  // than zeroing it and then copying into the blue channel alone.
  std::array<cv::Mat, kFrameRingLength> frameRing_;  // 8-bit grey
  int ringHead_ = 0;                                 // slot of the next grey frame
  cv::Mat historyImage_;                             // 32-bit float, seconds of latest motion or 0
  cv::Mat orientationImage_;                         // 32-bit float, degrees
  cv::Mat gradientMask_;                             // 8-bit: the blue rendering, then gradient validity
  cv::Mat segmentMask_;                              // 32-bit float component labels of the moved area, not read
  cv::Mat zeroPlane_;                                // 8-bit, all 0: green and red of the display
  std::vector<cv::Rect> components_;                 // bounding rectangles of this call's segmentation
  std::vector<MotionRegion> regions_;                // what this call measured, for callers
};

}  // namespace trailsense
