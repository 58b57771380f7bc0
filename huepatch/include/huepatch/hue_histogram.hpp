#pragma once
// Hue-saturation histograms of colour pictures, their pictures, and the
// per-pixel back projection, with the library's bin and rounding rules.
//
// A histogram is a 16 x 16 CV_32F matrix: row = hue bin (hue 0..179, bins
// 11.25 hue units wide), column = saturation bin (saturation 0..254, bins
// 15.9375 units wide). Saturation 255 lies outside the range and is not
// counted, so a fully saturated pure colour adds nothing.

#include <opencv2/core.hpp>

namespace huepatch {

constexpr int kHueBins = 16;
constexpr int kSatBins = 16;
constexpr float kHueLow = 0.0f, kHueHigh = 180.0f;  // high bound exclusive
constexpr float kSatLow = 0.0f, kSatHigh = 255.0f;  // high bound exclusive
// Side in pixels of one bin's square in a histogram picture.
constexpr int kBinScale = 10;

// The two planes the histograms are built from, 8-bit, one channel each,
// the size of the picture.
struct HueSatPlanes {
  cv::Mat hue;
  cv::Mat sat;
};

// Blue-green-red (8-bit, 3 channels) to HSV, split into hue and saturation.
HueSatPlanes hueSatPlanes(const cv::Mat& bgr);

// Raw pixel counts per (hue, saturation) bin.
cv::Mat hueSatHistogram(const HueSatPlanes& planes);

// Scales the bins in place so that they sum to `factor`, as the library's
// histogram normalisation does: the sum is taken in double, a sum below
// DBL_EPSILON is taken as 1 (an empty histogram stays empty), and every bin
// is multiplied in single precision by (float)(factor / sum).
void normalizeHistogram(cv::Mat& hist, double factor);

// 160 x 160, 8-bit, 3 channels: hue bins left to right, saturation bins top
// to bottom, each a 10 x 10 grey square of intensity
// cvRound(value * 255 / largest value). An all-zero histogram gives a black
// picture.
cv::Mat histogramPicture(const cv::Mat& hist);

// Each pixel receives the histogram value of its (hue, saturation) bin,
// rounded and limited to 0..255; pixels outside the ranges receive 0.
// 8-bit, one channel, the size of the planes.
cv::Mat backProjectPixels(const HueSatPlanes& planes, const cv::Mat& hist);

}  // namespace huepatch
