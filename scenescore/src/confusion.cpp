/*
 * Counts how a foreground mask agrees with a truth picture and derives the figures from the
 * counts. TruthLabels first turns the truth, cut to an optional region, into motion, background
 * and shadow pictures of 0 or 255 and their pixel totals. Its score method can then be run for
 * many masks against the same labels, adding to a Confusion. Hard shadow belongs to the background
 * as well, so a shadow pixel marked as foreground counts both as a false positive and as a shadow
 * false positive.
 */
#include "scenescore/confusion.hpp"

#include <limits>

namespace scenescore {
namespace {

// A zero denominator means the figure is undefined, and NaN lets later averaging leave it out
// instead of taking it for 0.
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

// Built once, on first use, by flipping the table of valid values: 0 for a valid value and 255 for
// any other, so a lookup marks the bad pixels.
const cv::Mat& invalidTable() {
  static const cv::Mat table = [] {
    cv::Mat valid = valueTable({kTruthStatic, kTruthShadow, kTruthOutside, kTruthUnknown, kTruthMotion});
    return cv::Mat(255 - valid);
  }();
  return table;
}

struct RowCounts {
  std::int64_t motion = 0, background = 0, shadow = 0;
};

// One row of the truth's labels, and whether all its values are valid.
// Without branches and with pointers that do not overlap, so that the
// compiler runs it on vectors: each test is a byte of 0 or 255, as are the
// region's bytes.
template <bool Region>
bool labelRow(const uchar* __restrict t, const uchar* __restrict r, uchar* __restrict motion,
              uchar* __restrict background, uchar* __restrict shadow, int cols, RowCounts& counts) {
  std::uint32_t motionRow = 0, backgroundRow = 0, shadowRow = 0;
  uchar invalid = 0;
  for (int x = 0; x < cols; ++x) {
    const uchar v = t[x];
    // The test gives 0 or 1; negating 1 and cutting it to a byte gives 255, while 0 stays 0.
    const uchar isStatic = static_cast<uchar>(-static_cast<uchar>(v == kTruthStatic));
    const uchar isShadow = static_cast<uchar>(-static_cast<uchar>(v == kTruthShadow));
    const uchar isMotion = static_cast<uchar>(-static_cast<uchar>(v == kTruthMotion));
    const uchar isOther = static_cast<uchar>(-static_cast<uchar>((v == kTruthOutside) | (v == kTruthUnknown)));
    // A value that matches no test leaves ~0, which is 255, and the OR keeps that to the end of
    // the row. The region plays no part, so a bad value outside it is found too.
    invalid |= static_cast<uchar>(~(isStatic | isShadow | isMotion | isOther));
    // Without a region r is null, and the template constant keeps it from being read.
    const uchar counted = Region ? r[x] : 0xFF;
    const uchar m = isMotion & counted, s = isShadow & counted, b = (isStatic | isShadow) & counted;
    motion[x] = m;
    shadow[x] = s;
    background[x] = b;
    // The low bit of 0 or 255 is 0 or 1, so this counts pixels without a branch.
    motionRow += m & 1;
    shadowRow += s & 1;
    backgroundRow += b & 1;
  }
  counts.motion += motionRow;
  counts.background += backgroundRow;
  counts.shadow += shadowRow;
  return invalid == 0;
}

}  // namespace

Confusion& Confusion::operator+=(const Confusion& other) {
  truePositives += other.truePositives;
  falsePositives += other.falsePositives;
  falseNegatives += other.falseNegatives;
  trueNegatives += other.trueNegatives;
  shadowFalsePositives += other.shadowFalsePositives;
  shadowPixels += other.shadowPixels;
  return *this;
}

// With tp 8, fp 2, fn 4 and tn 86, recall is 8/12 = 0.667, precision 8/10 = 0.8, percentWrong 100
// * 6/100 = 6 and fMeasure about 0.727.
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

double shadowFalsePositiveRate(const Confusion& counts) {
  return ratio(counts.shadowFalsePositives, counts.shadowPixels);
}

std::vector<double> figureValues(const Confusion& counts) {
  const Figures f = figuresOf(counts);
  return {f.recall, f.specificity, f.falsePositiveRate, f.falseNegativeRate, f.percentWrong, f.precision,
          f.fMeasure};
}

// Sets badValue and where only when it returns false.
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

// Does not check the truth: a value that is none of the three compared gets no label and is not
// counted.
void TruthLabels::assign(const cv::Mat& truth, const cv::Mat& roi) {
  // Comparisons rather than table lookups: the library runs them on vectors.
  cv::compare(truth, kTruthMotion, motion_, cv::CMP_EQ);
  cv::compare(truth, kTruthShadow, shadow_, cv::CMP_EQ);
  cv::compare(truth, kTruthStatic, background_, cv::CMP_EQ);
  cv::bitwise_or(background_, shadow_, background_);
  if (!roi.empty()) {
    // The region must hold only 0 and 255, or the labels would stop being 0 or 255, which score
    // relies on.
    cv::bitwise_and(motion_, roi, motion_);
    cv::bitwise_and(background_, roi, background_);
    cv::bitwise_and(shadow_, roi, shadow_);
  }
  motionCount_ = cv::countNonZero(motion_);
  backgroundCount_ = cv::countNonZero(background_);
  shadowCount_ = cv::countNonZero(shadow_);
}

// Labels, counts and checks the truth in one pass. On false the label pictures are partly
// overwritten while the totals are still the earlier ones, so the object must not be scored until
// a later assignment succeeds.
bool TruthLabels::assignChecked(const cv::Mat& truth, const cv::Mat& roi, int& badValue, cv::Point& where) {
  motion_.create(truth.size(), CV_8UC1);
  background_.create(truth.size(), CV_8UC1);
  shadow_.create(truth.size(), CV_8UC1);
  RowCounts counts;
  for (int y = 0; y < truth.rows; ++y) {
    const uchar* t = truth.ptr<uchar>(y);
    const bool valid = roi.empty() ? labelRow<false>(t, nullptr, motion_.ptr<uchar>(y), background_.ptr<uchar>(y),
                                                     shadow_.ptr<uchar>(y), truth.cols, counts)
                                   : labelRow<true>(t, roi.ptr<uchar>(y), motion_.ptr<uchar>(y),
                                                    background_.ptr<uchar>(y), shadow_.ptr<uchar>(y), truth.cols, counts);
    // The table lookup runs only on a row already found bad, to locate the value. It sees a single
    // row and reports y as 0, so the real row is put in afterwards.
    if (!valid && !truthValuesValid(truth.row(y), badValue, where)) {
      where.y = y;
      return false;
    }
  }
  motionCount_ = static_cast<int>(counts.motion);
  backgroundCount_ = static_cast<int>(counts.background);
  shadowCount_ = static_cast<int>(counts.shadow);
  return true;
}

// Adds to counts without clearing them, so one Confusion can gather many frames. The mask must
// have the size of the labels.
void TruthLabels::score(const cv::Mat& mask, Confusion& counts) const {
  // One pass: the labels are 0 or 255, so (mask == 255) & label is 0 or 255
  // and a sum of such bytes divided by 255 counts them; a row of up to 2^24
  // pixels fits the 32-bit sums. Hard shadow is looked at only when the
  // truth has some.
  const bool shadows = shadowCount_ > 0;
  std::int64_t truePositives = 0, falsePositives = 0, shadowPositives = 0;
  for (int y = 0; y < mask.rows; ++y) {
    const uchar* m = mask.ptr<uchar>(y);
    const uchar* motion = motion_.ptr<uchar>(y);
    const uchar* background = background_.ptr<uchar>(y);
    std::uint32_t tp = 0, fp = 0, sp = 0;
    if (shadows) {
      const uchar* shadow = shadow_.ptr<uchar>(y);
      for (int x = 0; x < mask.cols; ++x) {
        // Any mask value other than kMaskForeground is taken as background.
        const uchar foreground = m[x] == kMaskForeground ? 0xFF : 0;
        tp += static_cast<uchar>(foreground & motion[x]);
        fp += static_cast<uchar>(foreground & background[x]);
        sp += static_cast<uchar>(foreground & shadow[x]);
      }
    } else {
      for (int x = 0; x < mask.cols; ++x) {
        const uchar foreground = m[x] == kMaskForeground ? 0xFF : 0;
        tp += static_cast<uchar>(foreground & motion[x]);
        fp += static_cast<uchar>(foreground & background[x]);
      }
    }
    truePositives += tp / 255;
    falsePositives += fp / 255;
    shadowPositives += sp / 255;
  }
  counts.truePositives += truePositives;
  // The misses follow from the total: 100 motion pixels with 80 found leave 20 false negatives.
  // True negatives come from the background total in the same way.
  counts.falseNegatives += motionCount_ - truePositives;
  counts.falsePositives += falsePositives;
  counts.trueNegatives += backgroundCount_ - falsePositives;
  counts.shadowFalsePositives += shadowPositives;
  counts.shadowPixels += shadowCount_;
}

}  // namespace scenescore
