#pragma once
// Foreground-mask cleanup by connected-component analysis.
//
// Opens then closes the mask in place (3 x 3 rectangle, one iteration each),
// finds the outer contours, drops every contour whose closed perimeter is
// below (width + height) / perimeterScale (equal survives; a scale of 0
// drops everything, a negative one keeps everything), replaces each survivor
// by its polygon approximation (accuracy 2 pixels) or its convex hull, and
// redraws the mask from zero with every outline filled white (255). The
// outermost rows and columns count as background to the contour scan, so
// the cleaned mask is always 0 there and a blob touching the edge comes back
// one pixel in from it.
//
// Statistics are optional (CleanupOptions::statistics): entry i of the boxes
// and of the centroids belongs to the i-th surviving outline, in the order
// the contour finder yields them, for the first `capacity` outlines only;
// outlines past the capacity are still drawn. Centroids are those of each
// outline drawn filled on its own, truncated toward zero.
//
// The per-pixel steps run in horizontal stripes on the library's threads
// (cv::setNumThreads), the contour search in bands of rows between rows of
// background; the result is the same for any number of threads. Every
// buffer lives in a CleanupWorkspace: a caller that cleans mask after mask
// keeps one and passes it in, so that a call on masks of the usual size
// allocates next to nothing; the calls without one use a workspace of their
// own. Calls with different workspaces may overlap (each on its own masks).
// A mask must be non-empty, 8-bit, 1 channel; anything else fails in the
// library's own argument check (a cv::Exception), never by a crash.

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace background {

// Iterations of the opening and of the closing.
constexpr int kCleanupIterations = 1;
// Accuracy of the polygon approximation, pixels.
constexpr double kApproxTolerance = 2.0;

struct CleanupOptions {
  // Each surviving contour is replaced by its polygon approximation (true)
  // or by its convex hull (false).
  bool approxPolygon = true;
  // A contour survives when its perimeter is at least
  // (mask width + mask height) / perimeterScale.
  float perimeterScale = 4.0f;
  // Whether the boxes and centroids of the surviving outlines are wanted.
  bool statistics = false;
  // Most entries of each statistic; 0 or less gives none (the mask is still
  // redrawn).
  int capacity = 0;
};

// Per surviving outline, in the contour finder's order, at most `capacity`
// entries each; both empty without statistics.
struct CleanupStatistics {
  std::vector<cv::Rect> boxes;       // upright bounding rectangles
  std::vector<cv::Point> centroids;  // of each outline filled alone, truncated toward zero
};

// The buffers and contour storage of the cleanup, kept from call to call.
// Not to be shared by calls that overlap.
class CleanupWorkspace {
 public:
  CleanupWorkspace();
  ~CleanupWorkspace();
  CleanupWorkspace(const CleanupWorkspace&) = delete;
  CleanupWorkspace& operator=(const CleanupWorkspace&) = delete;

  struct State;  // defined where the cleanup is

 private:
  friend struct CleanupWorkspaceAccess;
  std::unique_ptr<State> state_;
};

CleanupStatistics cleanForegroundMask(cv::Mat& mask, const CleanupOptions& options, CleanupWorkspace& workspace);
CleanupStatistics cleanForegroundMask(cv::Mat& mask, const CleanupOptions& options);

// A mask to clean and the image that receives it cleaned: allocated at the
// source's size, 8-bit, 1 channel; it may be the source itself.
struct CleanupJob {
  const cv::Mat* source;
  cv::Mat* cleaned;
};

// Cleans the source of each job into its cleaned image as
// cleanForegroundMask cleans a mask in place, and gives each job's
// statistics (when the options ask for them) in the jobs' order; a source
// that is not its own cleaned image is left as it was. The masks go through
// each pass together, so that their stripes and their contour searches
// share the library's threads. The cleaned images must not share pixels
// with each other nor with another job's source. Every source is checked
// (as cleanForegroundMask checks its mask) before any image is touched.
std::vector<CleanupStatistics> cleanForegroundMasks(const std::vector<CleanupJob>& jobs, const CleanupOptions& options,
                                                    CleanupWorkspace& workspace);
std::vector<CleanupStatistics> cleanForegroundMasks(const std::vector<CleanupJob>& jobs,
                                                    const CleanupOptions& options);

}  // namespace background
