#include "trailsense/motion_frame.hpp"

#include "suite/row_stripes.hpp"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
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
  cv::Mat segmentMask;                              // 32-bit float component labels of the moved area, not read
  cv::Mat zeroPlane;                                // 8-bit, all 0: green and red of the display
  std::vector<cv::Rect> components;                 // bounding rectangles of this call's segmentation
};

MotionState state;

void allocateFor(cv::Size size) {
  for (cv::Mat& slot : state.frameRing) slot = cv::Mat::zeros(size, CV_8UC1);
  state.historyImage = cv::Mat::zeros(size, CV_32FC1);
  state.orientationImage.create(size, CV_32FC1);
  state.gradientMask.create(size, CV_8UC1);
  state.zeroPlane = cv::Mat::zeros(size, CV_8UC1);
  // The ring head keeps its value: the newest slot is simply the next one.
}

// Rows per stripe of the per-pixel passes on the library's threads. They
// are used only for steps whose every output pixel depends on its own input
// pixels (or, for the filters inside the gradient, on neighbours the library
// reads through the stripe's edges from the whole image), so the result is
// the same for any number of threads.
constexpr int kRowsPerStripe = 16;


// The smallest rectangle holding every non-zero history pixel (empty when
// there is none), found stripe by stripe.
cv::Rect movedArea(const cv::Mat& history) {
  std::mutex lock;
  int left = history.cols, right = -1, top = history.rows, bottom = -1;
  suite::forEachRowStripe(history.rows, kRowsPerStripe, [&](int first, int end) {
    int l = history.cols, r = -1, t = history.rows, b = -1;
    for (int y = first; y < end; ++y) {
      const float* h = history.ptr<float>(y);
      int x = 0;
      while (x < history.cols && h[x] == 0.0f) ++x;
      if (x == history.cols) continue;
      int last = history.cols - 1;
      while (h[last] == 0.0f) --last;
      l = std::min(l, x);
      r = std::max(r, last);
      t = std::min(t, y);
      b = y;
    }
    const std::lock_guard<std::mutex> guard(lock);
    left = std::min(left, l);
    right = std::max(right, r);
    top = std::min(top, t);
    bottom = std::max(bottom, b);
  });
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// What the drawing loop needs of one region.
struct RegionMeasure {
  double angle = 0;  // degrees, counter-clockwise
  double count = 0;  // moving pixels in the region
};

// The global orientation of `rect` and its count of moving pixels. The
// orientation depends only on the pixels with a valid gradient (it weighs
// their angles by their history, in row order, and takes its time stamp from
// their largest history value), so it is computed on the smallest rectangle
// holding them: the same pixels in the same order, hence the same value. A
// region with none is given one of its pixels, which has none either.
RegionMeasure measureRegion(const cv::Rect& rect, const cv::Mat& silhouette, double timeStamp) {
  cv::Rect valid = cv::boundingRect(state.gradientMask(rect));
  valid = valid.empty() ? cv::Rect(rect.x, rect.y, 1, 1) : valid + rect.tl();
  RegionMeasure m;
  m.angle = cv::motempl::calcGlobalOrientation(state.orientationImage(valid), state.gradientMask(valid),
                                               state.historyImage(valid), timeStamp, kHistoryDuration);
  // Turned into the counter-clockwise convention the line end formula below
  // expects; together with its minus sign the line points along the motion
  // in image coordinates.
  m.angle = 360.0 - m.angle;
  // Silhouette pixels are 0 or 1, so their count is the region's L1 norm;
  // countNonZero gives the same number an order of magnitude faster.
  m.count = cv::countNonZero(silhouette(rect));
  return m;
}

// One pass of the drawing loop over `rect`.
void drawRegion(const cv::Rect& rect, const RegionMeasure& m, const cv::Scalar& colour, double magnitude,
                cv::Mat& display) {
  if (m.count < static_cast<double>(rect.width * rect.height) * kSilhouetteFraction) return;

  const cv::Point center(rect.x + rect.width / 2, rect.y + rect.height / 2);
  cv::circle(display, center, cvRound(magnitude * kRadiusFactor), colour, kStrokeThickness, cv::LINE_AA, 0);
  const double radians = m.angle * kPi / 180.0;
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

  // The per-pixel steps in stripes: history update, its blue rendering, the
  // display's three channels, the gradient.
  display.create(size, CV_8UC3);
  suite::forEachRowStripe(size.height, kRowsPerStripe, [&](int top, int bottom) {
    const cv::Rect stripe(0, top, size.width, bottom - top);
    cv::Mat history = state.historyImage(stripe);
    cv::Mat rendering = state.gradientMask(stripe);
    cv::motempl::updateMotionHistory(silhouette(stripe), history, timeStamp, kHistoryDuration);
    // Motion now renders as 255 and motion one duration old as 0; the shift
    // makes never-moved pixels glow while the clock is below one duration.
    history.convertTo(rendering, CV_8U, 255.0 / kHistoryDuration,
                      (kHistoryDuration - timeStamp) * 255.0 / kHistoryDuration);
    // The display is overwritten completely: the rendering in blue, green
    // and red zero.
    const cv::Mat planes[] = {rendering, state.zeroPlane(stripe), state.zeroPlane(stripe)};
    cv::Mat out = display(stripe);
    cv::merge(planes, 3, out);
  });
  // The gradient's filters reach one row beyond a stripe (3 x 3 aperture);
  // they read those rows from the whole history, which is complete by now,
  // and the gradient only overwrites the rendering within its own stripe
  // after the merge above.
  suite::forEachRowStripe(size.height, kRowsPerStripe, [&](int top, int bottom) {
    const cv::Rect stripe(0, top, size.width, bottom - top);
    cv::Mat mask = state.gradientMask(stripe);
    cv::Mat orientation = state.orientationImage(stripe);
    cv::motempl::calcMotionGradient(state.historyImage(stripe), mask, orientation, kGradientDeltaMax,
                                    kGradientDeltaMin, kGradientAperture);
  });

  // Segmentation only has to look where the history is non-zero: pixels
  // outside that rectangle are never part of a component, and inside it the
  // components are found in the same order, at positions shifted by its
  // corner. The library appends to the vector it is given.
  state.components.clear();
  const cv::Rect moved = movedArea(state.historyImage);
  if (!moved.empty()) {
    cv::motempl::segmentMotion(state.historyImage(moved), state.segmentMask, state.components, timeStamp,
                               kGradientDeltaMax);
    for (cv::Rect& rect : state.components) rect += moved.tl();
  }

  // The whole image first, so that the component marks are drawn over it.
  // The regions are measured side by side and drawn in order.
  struct Region {
    cv::Rect rect;
    const cv::Scalar* colour;
    double magnitude;
    RegionMeasure measure;
  };
  std::vector<Region> regions{{cv::Rect(cv::Point(0, 0), size), &kWholeImageColour, kWholeImageMagnitude, {}}};
  for (const cv::Rect& rect : state.components) {
    if (rect.width + rect.height < kComponentSizeFloor) continue;
    regions.push_back({rect, &kComponentColour, kComponentMagnitude, {}});
  }
  cv::parallel_for_(cv::Range(0, static_cast<int>(regions.size())), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      regions[i].measure = measureRegion(regions[i].rect, silhouette, timeStamp);
    }
  });
  for (const Region& region : regions) {
    drawRegion(region.rect, region.measure, *region.colour, region.magnitude, display);
  }
}

void resetMotionState() { state = MotionState(); }

namespace testing {
const cv::Mat& motionHistory() { return state.historyImage; }
const cv::Mat& gradientMask() { return state.gradientMask; }
const cv::Mat& gradientOrientation() { return state.orientationImage; }
}  // namespace testing

}  // namespace trailsense
