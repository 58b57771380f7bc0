/*
 * Reduces a BGR picture to hue and saturation planes and counts their pairs in a histogram with
 * hue along the rows and saturation along the columns. That matrix can be rescaled in place,
 * drawn, or looked up for another picture's pixels. Counting and lookup share the same channel
 * numbers and ranges, so a pixel is looked up in the bin it would be counted in.
 */
#include "huepatch/hue_histogram.hpp"

#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <cmath>

namespace huepatch {
namespace {

const int kChannels[] = {0, 1};
const int kHistSize[] = {kHueBins, kSatBins};
const float kHueRange[] = {kHueLow, kHueHigh};
const float kSatRange[] = {kSatLow, kSatHigh};
const float* const kRanges[] = {kHueRange, kSatRange};

}  // namespace

HueSatPlanes hueSatPlanes(const cv::Mat& bgr) {
  CV_Assert(bgr.type() == CV_8UC3);
  cv::Mat hsv;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
  cv::Mat hsvPlanes[3];
  cv::split(hsv, hsvPlanes);
  return {hsvPlanes[0], hsvPlanes[1]};
}

cv::Mat hueSatHistogram(const HueSatPlanes& planes) {
  const cv::Mat images[] = {planes.hue, planes.sat};
  cv::Mat hist;
  const float** ranges = const_cast<const float**>(kRanges);
  cv::calcHist(images, 2, kChannels, cv::Mat(), hist, 2, kHistSize, ranges, true, false);
  return hist;
}

void normalizeHistogram(cv::Mat& hist, double factor) {
  double sum = cv::sum(hist)[0];
  // An all-zero histogram stays all zero, where dividing by 0 would give NaN. Bins 3 and 1 with
  // factor 1 become 0.75 and 0.25.
  if (std::fabs(sum) < DBL_EPSILON) sum = 1;
  hist.convertTo(hist, -1, factor / sum, 0);
}

cv::Mat histogramPicture(const cv::Mat& hist) {
  CV_Assert(hist.type() == CV_32FC1 && hist.rows == kHueBins && hist.cols == kSatBins);
  cv::Mat picture = cv::Mat::zeros(kSatBins * kBinScale, kHueBins * kBinScale, CV_8UC3);
  double largest = 0;
  cv::minMaxLoc(hist, nullptr, &largest);
  const float maxValue = static_cast<float>(largest);
  for (int h = 0; h < kHueBins; ++h) {
    for (int s = 0; s < kSatBins; ++s) {
      const float value = hist.at<float>(h, s);
      // An empty histogram has no largest bin to be relative to; its
      // picture stays black.
      const int intensity = maxValue > 0 ? cvRound(static_cast<double>(value) * 255 / maxValue) : 0;
      // Hue runs across and saturation down, the transpose of the matrix. The far corner is
      // inclusive, hence the - 1.
      cv::rectangle(picture, cv::Point(h * kBinScale, s * kBinScale),
                    cv::Point((h + 1) * kBinScale - 1, (s + 1) * kBinScale - 1),
                    cv::Scalar(intensity, intensity, intensity), cv::FILLED, cv::LINE_8, 0);
    }
  }
  return picture;
}

cv::Mat backProjectPixels(const HueSatPlanes& planes, const cv::Mat& hist) {
  const cv::Mat images[] = {planes.hue, planes.sat};
  cv::Mat back;
  const float** ranges = const_cast<const float**>(kRanges);
  // The result is 8-bit like the planes, so bins above 255 saturate.
  cv::calcBackProject(images, 2, kChannels, hist, back, ranges, 1.0, true);
  return back;
}

}  // namespace huepatch
