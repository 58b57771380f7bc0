#include "trailsense/motion_frame.hpp"

#include "trailsense/motion_gradient.hpp"

#include "suite/row_stripes.hpp"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// Rows per stripe of the per-pixel passes on the library's threads. They
// are used only for steps whose every output pixel depends on its own input
// pixels, so the result is the same for any number of threads.
constexpr int kRowsPerStripe = 16;

// The smallest rectangle holding every non-zero history pixel, gathered
// stripe by stripe (empty when there is none).
class MovedArea {
 public:
  explicit MovedArea(cv::Size size) : left_(size.width), top_(size.height) {}

  // Adds rows first .. end - 1 of `history`.
  void addRows(const cv::Mat& history, int first, int end) {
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
    const std::lock_guard<std::mutex> guard(lock_);
    left_ = std::min(left_, l);
    right_ = std::max(right_, r);
    top_ = std::min(top_, t);
    bottom_ = std::max(bottom_, b);
  }

  cv::Rect rect() const {
    if (right_ < 0) return {};
    return {left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
  }

 private:
  std::mutex lock_;
  int left_, right_ = -1, top_, bottom_ = -1;
};

// What the drawing loop needs of one region.
struct RegionMeasure {
  double orientation = 0;  // the library's degrees, image coordinates
  double angle = 0;        // degrees, counter-clockwise
  double count = 0;        // moving pixels in the region
};

// The first and one past the last column of `row` (of `width` bytes) that
// are not 0; first == end when there is none.
void nonZeroSpan(const uchar* row, int width, int& first, int& end) {
  first = 0;
  while (first + 8 <= width) {
    std::uint64_t eight;
    std::memcpy(&eight, row + first, 8);
    if (eight != 0) break;
    first += 8;
  }
  while (first < width && row[first] == 0) ++first;
  end = width;
  while (end > first && row[end - 1] == 0) --end;
}

// The smallest rectangle holding every non-zero pixel of `mask` inside
// `rect` (empty when there is none). The library's cv::boundingRect is not
// used: on a region of a larger mask it can miss a pixel (a mask whose
// non-zero pixels were columns 0 and 1 of a region's last row gave a
// rectangle one pixel wide).
cv::Rect nonZeroArea(const cv::Mat& mask, const cv::Rect& rect) {
  int left = rect.width, right = 0, top = -1, bottom = -1;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    int first = 0, end = 0;
    nonZeroSpan(mask.ptr<uchar>(y) + rect.x, rect.width, first, end);
    if (first == end) continue;
    left = std::min(left, first);
    right = std::max(right, end);
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return {};
  return {rect.x + left, top, right - left, bottom - top + 1};
}

// The global orientation of `rect` and its count of moving pixels. The
// orientation depends only on the pixels with a valid gradient (it weighs
// their angles by their history, in row order, and takes its time stamp from
// their largest history value), so it is computed on the smallest rectangle
// holding them: the same pixels in the same order, hence the same value. A
// region with none is given one of its pixels, which has none either.
RegionMeasure measureRegion(const cv::Rect& rect, const cv::Mat& silhouette, const cv::Mat& gradientMask,
                            const cv::Mat& orientation, const cv::Mat& history, double timeStamp) {
  cv::Rect valid = nonZeroArea(gradientMask, rect);
  if (valid.empty()) valid = cv::Rect(rect.x, rect.y, 1, 1);
  RegionMeasure m;
  m.orientation = cv::motempl::calcGlobalOrientation(orientation(valid), gradientMask(valid), history(valid),
                                                     timeStamp, kHistoryDuration);
  // Turned into the counter-clockwise convention the line end formula below
  // expects; together with its minus sign the line points along the motion
  // in image coordinates.
  m.angle = 360.0 - m.orientation;
  // Silhouette pixels are 0 or 1, so their count is the region's L1 norm;
  // countNonZero gives the same number an order of magnitude faster.
  m.count = cv::countNonZero(silhouette(rect));
  return m;
}

// Whether enough of `rect` moved for its marks to be drawn.
bool regionDrawn(const cv::Rect& rect, const RegionMeasure& m) {
  return m.count >= static_cast<double>(rect.width * rect.height) * kSilhouetteFraction;
}

// One pass of the drawing loop over `rect`.
void drawRegion(const cv::Rect& rect, const RegionMeasure& m, const cv::Scalar& colour, double magnitude,
                cv::Mat& display) {
  if (!regionDrawn(rect, m)) return;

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

void MotionTracker::allocateFor(cv::Size size) {
  for (cv::Mat& slot : frameRing_) slot = cv::Mat::zeros(size, CV_8UC1);
  historyImage_ = cv::Mat::zeros(size, CV_32FC1);
  orientationImage_.create(size, CV_32FC1);
  gradientMask_.create(size, CV_8UC1);
  zeroPlane_ = cv::Mat::zeros(size, CV_8UC1);
  // The ring head keeps its value: the newest slot is simply the next one.
}

void MotionTracker::processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold) {
  processMotionFrame(frame, display, diffThreshold, secondsSinceStart());
}

void MotionTracker::processMotionFrame(const cv::Mat& frame, cv::Mat& display, int diffThreshold, double timeStamp) {
  CV_Assert(!frame.empty() && frame.type() == CV_8UC3);
  const cv::Size size = frame.size();
  const int newest = ringHead_;

  if (historyImage_.empty() || historyImage_.size() != size) allocateFor(size);

  // The slot after the newest holds the frame from three calls back (zeros
  // just after an allocation); it becomes this call's silhouette.
  const int oldest = (newest + 1) % kFrameRingLength;
  ringHead_ = oldest;
  display.create(size, CV_8UC3);
  const cv::Rect moved = updateStripes(frame, frameRing_[newest], frameRing_[oldest], diffThreshold, timeStamp, display);
  // The gradient reaches one row beyond a stripe; it reads those rows from
  // the whole history, which is complete by now, and overwrites the
  // rendering only after the merge.
  motionGradient(historyImage_, gradientMask_, orientationImage_, kGradientDeltaMin, kGradientDeltaMax);
  drawRegions(frameRing_[oldest], moved, timeStamp, display);
}

// Every step whose output pixel depends on its own input pixels, in row
// stripes: grey conversion, frame difference, silhouette, history update,
// its blue rendering and the display's three channels; and the area that
// moved.
cv::Rect MotionTracker::updateStripes(const cv::Mat& frame, cv::Mat& grey, cv::Mat& silhouette, int diffThreshold,
                                      double timeStamp, cv::Mat& display) {
  const cv::Size size = frame.size();
  MovedArea moved(size);
  suite::forEachRowStripe(size.height, kRowsPerStripe, [&](int top, int bottom) {
    const cv::Rect stripe(0, top, size.width, bottom - top);
    cv::Mat greyRows = grey(stripe);
    cv::Mat silhouetteRows = silhouette(stripe);
    cv::cvtColor(frame(stripe), greyRows, cv::COLOR_BGR2GRAY);
    cv::absdiff(greyRows, silhouetteRows, silhouetteRows);
    cv::threshold(silhouetteRows, silhouetteRows, static_cast<double>(diffThreshold), kSilhouetteValue,
                  cv::THRESH_BINARY);
    cv::Mat history = historyImage_(stripe);
    cv::Mat rendering = gradientMask_(stripe);
    cv::motempl::updateMotionHistory(silhouetteRows, history, timeStamp, kHistoryDuration);
    // Motion now renders as 255 and motion one duration old as 0; the shift
    // makes never-moved pixels glow while the clock is below one duration.
    history.convertTo(rendering, CV_8U, 255.0 / kHistoryDuration,
                      (kHistoryDuration - timeStamp) * 255.0 / kHistoryDuration);
    // The display is overwritten completely: the rendering in blue, green
    // and red zero.
    const cv::Mat planes[] = {rendering, zeroPlane_(stripe), zeroPlane_(stripe)};
    cv::Mat out = display(stripe);
    cv::merge(planes, 3, out);
    moved.addRows(historyImage_, top, bottom);
  });
  return moved.rect();
}

// Segments the motion, measures the whole image and every large component,
// and draws them: the whole image first, so that the component marks are
// drawn over it.
//
// The whole image's measure needs no segmentation, so the two run side by
// side: one thread segments and then measures the components, another
// measures the whole image meanwhile.
void MotionTracker::drawRegions(const cv::Mat& silhouette, const cv::Rect& moved, double timeStamp,
                                cv::Mat& display) {
  const cv::Rect whole(cv::Point(0, 0), display.size());
  RegionMeasure wholeMeasure;
  struct Component {
    cv::Rect rect;
    RegionMeasure measure;
  };
  std::vector<Component> components;
  auto segmentAndMeasure = [&] {
    // Segmentation only has to look where the history is non-zero: pixels
    // outside that rectangle are never part of a component, and inside it
    // the components are found in the same order, at positions shifted by
    // its corner. The library appends to the vector it is given.
    components_.clear();
    if (!moved.empty()) {
      cv::motempl::segmentMotion(historyImage_(moved), segmentMask_, components_, timeStamp, kGradientDeltaMax);
      for (cv::Rect& rect : components_) rect += moved.tl();
    }
    for (const cv::Rect& rect : components_) {
      if (rect.width + rect.height < kComponentSizeFloor) continue;
      components.push_back({rect, measureRegion(rect, silhouette, gradientMask_, orientationImage_, historyImage_,
                                                timeStamp)});
    }
  };
  cv::parallel_for_(cv::Range(0, 2), [&](const cv::Range& range) {
    for (int task = range.start; task < range.end; ++task) {
      if (task == 0) {
        segmentAndMeasure();
      } else {
        wholeMeasure = measureRegion(whole, silhouette, gradientMask_, orientationImage_, historyImage_, timeStamp);
      }
    }
  }, 2);
  drawRegion(whole, wholeMeasure, kWholeImageColour, kWholeImageMagnitude, display);
  for (const Component& c : components) drawRegion(c.rect, c.measure, kComponentColour, kComponentMagnitude, display);
  regions_.clear();
  const auto record = [&](const cv::Rect& rect, const RegionMeasure& m) {
    regions_.push_back({rect, m.orientation, static_cast<int>(m.count), regionDrawn(rect, m)});
  };
  record(whole, wholeMeasure);
  for (const Component& c : components) record(c.rect, c.measure);
}

}  // namespace trailsense
