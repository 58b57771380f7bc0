#include "scenescore/confusion.hpp"

#include <limits>

namespace scenescore {
namespace {

double ratio(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

// 255 for the truth values listed, 0 for every other value.
cv::Mat valueTable(std::initializer_list<int> values) {
  cv::Mat table = cv::Mat::zeros(1, 256, CV_8U);
  for (int v : values) table.at<uchar>(v) = 255;
  return table;
}

const cv::Mat& invalidTable() {
  static const cv::Mat table = [] {
    cv::Mat valid = valueTable({kTruthStatic, kTruthShadow, kTruthOutside, kTruthUnknown, kTruthMotion});
    return cv::Mat(255 - valid);
  }();
  return table;
}

const cv::Mat& motionTable() {
  static const cv::Mat table = valueTable({kTruthMotion});
  return table;
}

const cv::Mat& backgroundTable() {
  static const cv::Mat table = valueTable({kTruthStatic, kTruthShadow});
  return table;
}

}  // namespace

Confusion& Confusion::operator+=(const Confusion& other) {
  truePositives += other.truePositives;
  falsePositives += other.falsePositives;
  falseNegatives += other.falseNegatives;
  trueNegatives += other.trueNegatives;
  return *this;
}

Figures figuresOf(const Confusion& c) {
  const std::int64_t tp = c.truePositives, fp = c.falsePositives, fn = c.falseNegatives, tn = c.trueNegatives;
  Figures f;
  f.recall = ratio(tp, tp + fn);
  f.specificity = ratio(tn, tn + fp);
  f.falsePositiveRate = ratio(fp, fp + tn);
  f.falseNegativeRate = ratio(fn, tp + fn);
  f.percentWrong = 100.0 * ratio(fn + fp, tp + fn + fp + tn);
  f.precision = ratio(tp, tp + fp);
  // NaN when either is NaN; 0 when both are 0 (no true positive at all).
  const double sum = f.precision + f.recall;
  f.fMeasure = sum == 0 ? 0.0 : 2.0 * f.precision * f.recall / sum;
  return f;
}

bool truthValuesValid(const cv::Mat& truth, int& badValue, cv::Point& where) {
  cv::Mat invalid;
  cv::LUT(truth, invalidTable(), invalid);
  if (cv::countNonZero(invalid) == 0) return true;
  std::vector<cv::Point> places;
  cv::findNonZero(invalid, places);
  where = places.front();
  badValue = truth.at<uchar>(where);
  return false;
}

void TruthLabels::assign(const cv::Mat& truth, const cv::Mat& roi) {
  cv::LUT(truth, motionTable(), motion_);
  cv::LUT(truth, backgroundTable(), background_);
  if (!roi.empty()) {
    cv::bitwise_and(motion_, roi, motion_);
    cv::bitwise_and(background_, roi, background_);
  }
  motionCount_ = cv::countNonZero(motion_);
  backgroundCount_ = cv::countNonZero(background_);
}

void TruthLabels::score(const cv::Mat& mask, Confusion& counts) {
  cv::compare(mask, kMaskForeground, foreground_, cv::CMP_EQ);
  cv::bitwise_and(foreground_, motion_, overlap_);
  const int truePositives = cv::countNonZero(overlap_);
  cv::bitwise_and(foreground_, background_, overlap_);
  const int falsePositives = cv::countNonZero(overlap_);
  counts.truePositives += truePositives;
  counts.falseNegatives += motionCount_ - truePositives;
  counts.falsePositives += falsePositives;
  counts.trueNegatives += backgroundCount_ - falsePositives;
}

}  // namespace scenescore
