#pragma once
// The library's own old C routines on the tool's histograms, as the
// reference for tests and benchmarks: histograms built with cvCreateHist /
// cvCalcArrHist / cvNormalizeHist and the patch back projection of
// cvCalcArrBackProjectPatch. Not used by the program.

#include "huepatch/hue_histogram.hpp"

#include <opencv2/core.hpp>

namespace huepatch_reference {

// The 16 x 16 hue-saturation histogram of the planes as the C interface
// computes it, normalised to `factor` when factor > 0, copied out as CV_32F.
cv::Mat libraryHistogram(const huepatch::HueSatPlanes& planes, double factor);

// cvCalcArrBackProjectPatch of the `test` planes with the model histogram of
// the `model` planes normalised to `factor` first (as the tool does), patch
// `patch`, method `method`, factor `factor`.
cv::Mat libraryPatchProjection(const huepatch::HueSatPlanes& model, const huepatch::HueSatPlanes& test,
                               cv::Size patch, int method, double factor);

}  // namespace huepatch_reference
