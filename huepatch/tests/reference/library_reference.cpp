/*
 * Computes the expected histograms and patch projections with OpenCV's C routines, so that the
 * tool's own functions have an independent result to match. Both public functions build a
 * temporary C histogram from the planes, copy or compute their result into a cv::Mat and then
 * release it. The image headers share the planes' pixels without copying.
 */
#include "reference/library_reference.hpp"

#include <opencv2/imgproc/imgproc_c.h>

namespace huepatch_reference {
namespace {

// A histogram of the tool's layout, filled from the planes and normalised
// when factor > 0. The caller releases it.
CvHistogram* makeHistogram(const huepatch::HueSatPlanes& planes, double factor) {
  int sizes[] = {huepatch::kHueBins, huepatch::kSatBins};
  float hueRange[] = {huepatch::kHueLow, huepatch::kHueHigh};
  float satRange[] = {huepatch::kSatLow, huepatch::kSatHigh};
  float* ranges[] = {hueRange, satRange};
  CvHistogram* hist = cvCreateHist(2, sizes, CV_HIST_ARRAY, ranges, 1);
  IplImage hue = cvIplImage(planes.hue);
  IplImage sat = cvIplImage(planes.sat);
  IplImage* images[] = {&hue, &sat};
  cvCalcArrHist(reinterpret_cast<CvArr**>(images), hist, 0, nullptr);
  if (factor > 0) cvNormalizeHist(hist, factor);
  return hist;
}

}  // namespace

cv::Mat libraryHistogram(const huepatch::HueSatPlanes& planes, double factor) {
  CvHistogram* hist = makeHistogram(planes, factor);
  // The clone must come before the release, which frees the bins this header points to.
  cv::Mat bins = cv::cvarrToMat(hist->bins).clone();
  cvReleaseHist(&hist);
  return bins;
}

cv::Mat libraryPatchProjection(const huepatch::HueSatPlanes& model, const huepatch::HueSatPlanes& test,
                               cv::Size patch, int method, double factor) {
  CvHistogram* hist = makeHistogram(model, factor);
  // The patch must fit into the test planes, or a dimension drops to zero or below.
  cv::Mat result = cv::Mat::zeros(test.hue.rows - patch.height + 1, test.hue.cols - patch.width + 1, CV_32FC1);
  // Shares result's memory, so the routine writes straight into it.
  CvMat dst = cvMat(result);
  IplImage hue = cvIplImage(test.hue);
  IplImage sat = cvIplImage(test.sat);
  IplImage* images[] = {&hue, &sat};
  cvCalcArrBackProjectPatch(reinterpret_cast<CvArr**>(images), &dst, cvSize(patch.width, patch.height), hist, method,
                            factor);
  cvReleaseHist(&hist);
  return result;
}

}  // namespace huepatch_reference
