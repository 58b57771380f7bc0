#pragma once
// Scoring a foreground mask against a ground-truth picture, as the
// change-detection benchmark does it.
//
// Ground-truth values: 0 (static) and 50 (shadow) are background, 255 is
// motion, 85 (outside the region of interest) and 170 (unknown) are not
// counted; any other value makes the picture invalid. A mask pixel is
// foreground when it is 255; every other value (MOG2's shadow 127 among
// them) is background.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace scenescore {

// Ground-truth values.
constexpr int kTruthStatic = 0;
constexpr int kTruthShadow = 50;
constexpr int kTruthOutside = 85;
constexpr int kTruthUnknown = 170;
constexpr int kTruthMotion = 255;
// The foreground value of a scored mask.
constexpr int kMaskForeground = 255;

// Pixel counts summed over the counted pixels of the counted frames.
struct Confusion {
  std::int64_t truePositives = 0;   // mask foreground, truth motion
  std::int64_t falsePositives = 0;  // mask foreground, truth background
  std::int64_t falseNegatives = 0;  // mask background, truth motion
  std::int64_t trueNegatives = 0;   // mask background, truth background
  // Hard shadow (truth 50, background): the counted pixels marked
  // foreground (also counted in falsePositives) and all counted ones.
  std::int64_t shadowFalsePositives = 0;
  std::int64_t shadowPixels = 0;

  Confusion& operator+=(const Confusion& other);
};

// The seven figures of the benchmark. A figure whose denominator is 0 (no
// motion in the truth, say) is NaN.
struct Figures {
  double recall = 0;                  // TP / (TP + FN)
  double specificity = 0;             // TN / (TN + FP)
  double falsePositiveRate = 0;       // FP / (FP + TN)
  double falseNegativeRate = 0;       // FN / (TP + FN)
  double percentWrong = 0;            // 100 (FN + FP) / (TP + FN + FP + TN)
  double precision = 0;               // TP / (TP + FP)
  double fMeasure = 0;                // 2 precision recall / (precision + recall)
};

Figures figuresOf(const Confusion& counts);
// shadowFalsePositives / shadowPixels: the false-positive rate in hard
// shadow that the benchmark's tables give beside the seven; NaN without
// shadow pixels.
double shadowFalsePositiveRate(const Confusion& counts);
// The seven figures in the order above: the columns of the tables.
std::vector<double> figureValues(const Confusion& counts);

// True when every value of `truth` (8-bit, one channel) is one of the five
// above; otherwise false with the first offending value and its place.
bool truthValuesValid(const cv::Mat& truth, int& badValue, cv::Point& where);

// One truth picture split into the two kinds of counted pixels, with the
// region of interest applied. Reused from frame to frame.
class TruthLabels {
 public:
  // `truth` 8-bit one channel with valid values; `roi` empty (everything
  // counts) or 8-bit one channel of the same size, 0 = not counted.
  void assign(const cv::Mat& truth, const cv::Mat& roi);
  // Adds the counts of `mask` (8-bit, one channel, the truth's size).
  void score(const cv::Mat& mask, Confusion& counts) const;

  int motionPixels() const { return motionCount_; }
  int backgroundPixels() const { return backgroundCount_; }
  int shadowPixels() const { return shadowCount_; }

 private:
  cv::Mat motion_;      // 255 where counted and motion
  cv::Mat background_;  // 255 where counted and background
  cv::Mat shadow_;      // 255 where counted and hard shadow
  int motionCount_ = 0;
  int backgroundCount_ = 0;
  int shadowCount_ = 0;
};

}  // namespace scenescore
