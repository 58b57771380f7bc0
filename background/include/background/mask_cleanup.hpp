#pragma once
// Foreground-mask cleanup by connected-component analysis.
//
// Opens then closes the mask in place (3 x 3 rectangle, one iteration each),
// finds the outer contours, drops every contour whose closed perimeter is
// below (width + height) / perimeterScale (equal survives; a scale of 0
// drops everything, a negative one keeps everything), replaces each survivor by its polygon approximation
// (accuracy 2 pixels) or its convex hull, and redraws the mask from zero with
// every outline filled white (255). The outermost rows and columns count as
// background to the contour scan, so the cleaned mask is always 0 there and
// a blob touching the edge comes back one pixel in from it.
//
// Statistics are optional: with `count` non-null, *count is the capacity of
// `boxes` and `centroids` on entry (either may be null) and the number of
// entries written on return. Entry i belongs to the i-th surviving outline,
// in the order the contour finder yields them; entries past the capacity are
// untouched, and outlines past the capacity are still drawn. Centroids are
// those of each outline drawn filled on its own, truncated toward zero.
//
// The per-pixel steps run in horizontal stripes on the library's threads
// (cv::setNumThreads), the contour search in bands of rows between rows of
// background; the result is the same for any number of threads. The
// buffers and contour storage are kept per thread and reused across calls,
// so calls on different threads may overlap (each on its own mask). The
// mask must be non-empty, 8-bit, 1 channel; anything else fails in the
// library's own argument check (a cv::Exception), never by a crash.

#include <opencv2/core.hpp>

namespace background {

// Iterations of the opening and of the closing.
constexpr int kCleanupIterations = 1;
// Accuracy of the polygon approximation, pixels.
constexpr double kApproxTolerance = 2.0;

void cleanForegroundMask(cv::Mat& mask, int approxPolygon, float perimeterScale, int* count, cv::Rect* boxes,
                         cv::Point* centroids);

// A mask to clean and the image that receives it cleaned: allocated at the
// source's size, 8-bit, 1 channel; it may be the source itself.
struct CleanupJob {
  const cv::Mat* source;
  cv::Mat* cleaned;
};

// Cleans the source of each of the `jobCount` jobs into its cleaned image as
// cleanForegroundMask cleans a mask in place, without statistics; a source
// that is not its own cleaned image is left as it was. The masks go through
// each pass together, so that their stripes and their contour searches
// share the library's threads. The cleaned images must not share pixels
// with each other nor with another job's source. Every source is checked
// (as cleanForegroundMask checks its mask) before any image is touched.
void cleanForegroundMasks(const CleanupJob* jobs, int jobCount, int approxPolygon, float perimeterScale);

}  // namespace background
