#include "background/mask_cleanup.hpp"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace background {
namespace {

using Outline = std::vector<cv::Point>;

// Everything the cleanup keeps between calls, so that a call on a frame of
// the usual size allocates nothing: the contour buffers keep their capacity
// and the per-blob temporary keeps its pixels.
struct CleanupState {
  std::vector<Outline> contours;  // outer contours of the current call
  std::vector<Outline> outlines;  // surviving outlines; only the first `outlineCount` are valid
  std::size_t outlineCount = 0;
  cv::Mat blob;                   // one outline filled alone (all zero between uses)
};

CleanupState& state() {
  static CleanupState s;
  return s;
}

// The contour scanner of the library's scanning interface treats the
// outermost rows and columns as background (it clears them in the image it
// scans); the whole-image finder pads instead. Clearing the frame here gives
// the outlines of the scanning interface, so blobs touching the edge come
// back one pixel in from it.
void clearFrame(cv::Mat& mask) {
  mask.row(0).setTo(0);
  mask.row(mask.rows - 1).setTo(0);
  mask.col(0).setTo(0);
  mask.col(mask.cols - 1).setTo(0);
}

// Centroid of `outline` drawn filled on its own into a zero image of the
// mask's size, truncated toward zero. Only the outline's bounding rectangle
// is drawn and measured: the fill never leaves it, so the moments equal
// those of the whole image after shifting by the rectangle's corner.
cv::Point filledCentroid(const std::vector<Outline>& outlines, int index, const cv::Rect& box, cv::Mat& blob) {
  cv::Mat roi = blob(box);
  cv::drawContours(roi, outlines, index, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), 0,
                   cv::Point(-box.x, -box.y));
  const cv::Moments m = cv::moments(roi, true);
  roi.setTo(0);
  if (m.m00 == 0) return box.tl();  // an outline that covers no pixel; cannot arise from a blob
  const double m10 = m.m10 + box.x * m.m00;
  const double m01 = m.m01 + box.y * m.m00;
  return cv::Point(static_cast<int>(m10 / m.m00), static_cast<int>(m01 / m.m00));
}

}  // namespace

void cleanForegroundMask(cv::Mat& mask, int approxPolygon, float perimeterScale, int* count, cv::Rect* boxes,
                         cv::Point* centroids) {
  CV_Assert(!mask.empty() && mask.type() == CV_8UC1);
  CleanupState& s = state();

  cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::Mat(), cv::Point(-1, -1), kCleanupIterations);
  cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::Mat(), cv::Point(-1, -1), kCleanupIterations);

  clearFrame(mask);
  cv::findContours(mask, s.contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);

  // (height + width) / scale in double. A scale of 0 makes the limit
  // infinite, signed as the zero is, as the division would: +0 removes
  // everything, -0 (like any negative scale) keeps everything.
  const double limit =
      perimeterScale == 0.0f
          ? std::copysign(std::numeric_limits<double>::infinity(), static_cast<double>(perimeterScale))
          : static_cast<double>(mask.rows + mask.cols) / perimeterScale;
  s.outlineCount = 0;
  for (const Outline& contour : s.contours) {
    const double perimeter = cv::arcLength(contour, true);
    if (limit > perimeter) continue;
    if (s.outlines.size() == s.outlineCount) s.outlines.emplace_back();
    Outline& outline = s.outlines[s.outlineCount++];
    if (approxPolygon != 0)
      cv::approxPolyDP(contour, outline, kApproxTolerance, true);
    else
      cv::convexHull(contour, outline, true, true);
  }

  mask.setTo(0);
  const int capacity = count != nullptr ? *count : 0;
  int filled = 0;
  if (count != nullptr && capacity > 0 && centroids != nullptr &&
      (s.blob.size() != mask.size() || s.blob.type() != CV_8UC1))
    s.blob = cv::Mat::zeros(mask.size(), CV_8UC1);

  for (std::size_t i = 0; i < s.outlineCount; ++i) {
    const int index = static_cast<int>(i);
    if (count != nullptr && index < capacity) {
      const cv::Rect box = cv::boundingRect(s.outlines[i]);
      if (centroids != nullptr) centroids[i] = filledCentroid(s.outlines, index, box, s.blob);
      if (boxes != nullptr) boxes[i] = box;
      ++filled;
    }
    cv::drawContours(mask, s.outlines, index, cv::Scalar(255), cv::FILLED, cv::LINE_8);
  }
  if (count != nullptr) *count = filled;
}

}  // namespace background
