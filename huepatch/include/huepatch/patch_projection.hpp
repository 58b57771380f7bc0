#pragma once
// Patch back projection: for every placement of a patch in a picture, the
// hue-saturation histogram of the patch is compared with a model histogram.
//
// The values are those of the library's old cvCalcArrBackProjectPatch
// (float results bit for bit, on this library build): every patch
// histogram is normalised to `factor` the way normalizeHistogram() does it
// and compared, patch histogram first, with the model normalised the same
// way. Instead of counting each patch afresh it slides a window along each
// row, moving one column out and one in, and evaluates the comparison over
// the occupied groups of bins only.

#include "huepatch/hue_histogram.hpp"

#include <opencv2/core.hpp>

namespace huepatch {

// Comparison methods, with the library's numbers (cv::HISTCMP_*).
enum CompareMethod : int {
  kCorrelation = 0,    // 1 for equal histograms
  kChiSquare = 1,      // sum over bins the patch occupies of (p - m)^2 / p
  kIntersection = 2,   // sum of min(p, m)
  kBhattacharyya = 3,  // 0 for equal histograms, 1 for disjoint ones
};

// True for the four methods above.
bool isCompareMethod(int method);

// `result` becomes (W - patch.width + 1) x (H - patch.height + 1), CV_32F,
// where W x H is the planes' size; value (x, y) belongs to the patch whose
// top-left corner is (x, y). `model` is a hue-saturation histogram
// (16 x 16, CV_32F) and is not changed: a normalised copy is used.
// Preconditions (checked, cv::Exception otherwise): the method is one of the
// four, factor > 0, the patch has a positive size no larger than the planes.
// Runs in bands of patch rows on the library's threads (cv::setNumThreads);
// the result is the same for any number of threads.
void backProjectPatches(const HueSatPlanes& planes, cv::Size patch, const cv::Mat& model, int method, double factor,
                        cv::Mat& result);

}  // namespace huepatch
