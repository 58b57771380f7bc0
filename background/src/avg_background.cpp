#include "background/avg_background.hpp"

#include "suite/row_stripes.hpp"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>

namespace background {
namespace {

// Rows per stripe of the per-pixel passes: large enough that a stripe of a
// small frame is not worth less than the hand-over to a thread.
constexpr int kRowsPerStripe = 16;

// One model set per camera.
struct ModelSet {
  cv::Mat meanImage;      // CV_32FC3: running sum while learning, then the mean
  cv::Mat meanDiffImage;  // CV_32FC3: running sum of |frame - previous|, then mean + 1
  cv::Mat previousFrame;  // CV_32FC3: last learned frame
  cv::Mat upperImage;     // CV_32FC3: mean + high factor * meanDiff (excluded)
  cv::Mat lowerImage;     // CV_32FC3: mean - low factor * meanDiff (included)
  // CV_8UC3 each: the same bands for 8-bit values, inclusive at both ends:
  // lower <= v < upper exactly when lowBytes <= v <= highBytes (an empty
  // band is 255 .. 0). A quarter of the float bounds' memory to read per
  // classified frame.
  cv::Mat lowBytes;
  cv::Mat highBytes;
  float learnCount = 0.00001f;
};

struct ModuleState {
  ModelSet sets[kCameraCount];
  cv::Mat floatFrame;  // scratch, CV_32FC3: the scaled mean difference while a bound is derived
  bool allocated = false;
  bool firstFrame = true;  // cleared by the process's first avgLearnFrame, never set again
};

ModuleState& state() {
  static ModuleState s;
  return s;
}

void checkFrame(const cv::Mat& frame, const ModelSet& set) {
  CV_Assert(!set.meanImage.empty());
  CV_Assert(frame.type() == CV_8UC3 && frame.size() == set.meanImage.size());
}

// The byte bands of the float bounds. For an integer v, lower <= v exactly
// when ceil(lower) <= v, and v < upper exactly when v <= ceil(upper) - 1;
// clamped to the byte range, a band that holds no byte (or has a NaN end,
// which holds nothing) becomes 255 .. 0.
void updateByteBands(ModelSet& set) {
  set.lowBytes.create(set.lowerImage.size(), CV_8UC3);
  set.highBytes.create(set.upperImage.size(), CV_8UC3);
  const int values = set.lowerImage.cols * 3;
  suite::forEachRowStripe(set.lowerImage.rows, kRowsPerStripe, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const float* lower = set.lowerImage.ptr<float>(y);
      const float* upper = set.upperImage.ptr<float>(y);
      uchar* low = set.lowBytes.ptr<uchar>(y);
      uchar* high = set.highBytes.ptr<uchar>(y);
      for (int i = 0; i < values; ++i) {
        const float first = std::max(std::ceil(lower[i]), 0.0f);           // NaN stays NaN
        const float last = std::min(std::ceil(upper[i]) - 1.0f, 255.0f);  // likewise
        if (first <= last) {
          low[i] = static_cast<uchar>(first);
          high[i] = static_cast<uchar>(last);
        } else {
          low[i] = 255;
          high[i] = 0;
        }
      }
    }
  });
}

}  // namespace

void avgAllocate(const cv::Mat& frame) {
  ModuleState& s = state();
  const cv::Size size = frame.size();
  for (ModelSet& set : s.sets) {
    for (cv::Mat* image : {&set.meanImage, &set.meanDiffImage, &set.previousFrame, &set.upperImage, &set.lowerImage}) {
      image->create(size, CV_32FC3);
      image->setTo(cv::Scalar::all(0));
    }
    set.learnCount = 0.00001f;
    updateByteBands(set);
  }
  s.floatFrame.create(size, CV_32FC3);
  s.floatFrame.setTo(cv::Scalar::all(0));
  s.allocated = true;
}

void avgLearnFrame(const cv::Mat& frame, int cameraIndex) {
  ModuleState& s = state();
  ModelSet& set = s.sets[cameraIndex];
  checkFrame(frame, set);
  // One pass does what convert-to-float, accumulate, absolute difference,
  // accumulate and copy do one after another, with the same float arithmetic.
  const bool accumulate = !s.firstFrame;
  const int values = frame.cols * 3;
  suite::forEachRowStripe(frame.rows, kRowsPerStripe, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const uchar* src = frame.ptr<uchar>(y);
      float* mean = set.meanImage.ptr<float>(y);
      float* diff = set.meanDiffImage.ptr<float>(y);
      float* prev = set.previousFrame.ptr<float>(y);
      if (accumulate) {
        for (int i = 0; i < values; ++i) {
          const float value = static_cast<float>(src[i]);
          mean[i] += value;
          diff[i] += std::fabs(value - prev[i]);
          prev[i] = value;
        }
      } else {
        for (int i = 0; i < values; ++i) prev[i] = static_cast<float>(src[i]);
      }
    }
  });
  if (accumulate) set.learnCount += 1.0f;
  s.firstFrame = false;
}

void avgFinishLearning() {
  ModuleState& s = state();
  for (int camera = 0; camera < kCameraCount; ++camera) {
    ModelSet& set = s.sets[camera];
    const double reciprocal = 1.0 / static_cast<double>(set.learnCount);
    set.meanImage.convertTo(set.meanImage, -1, reciprocal, 0.0);
    set.meanDiffImage.convertTo(set.meanDiffImage, -1, reciprocal, 0.0);
    cv::add(set.meanDiffImage, cv::Scalar(1.0, 1.0, 1.0, 0.0), set.meanDiffImage);
    avgScaleHigh(kDefaultHighScale, camera);
    avgScaleLow(kDefaultLowScale, camera);
  }
}

void avgScaleHigh(float scale, int cameraIndex) {
  ModuleState& s = state();
  ModelSet& set = s.sets[cameraIndex];
  set.meanDiffImage.convertTo(s.floatFrame, -1, static_cast<double>(scale), 0.0);
  cv::add(s.floatFrame, set.meanImage, set.upperImage);
  updateByteBands(set);
}

void avgScaleLow(float scale, int cameraIndex) {
  ModuleState& s = state();
  ModelSet& set = s.sets[cameraIndex];
  set.meanDiffImage.convertTo(s.floatFrame, -1, static_cast<double>(scale), 0.0);
  cv::subtract(set.meanImage, s.floatFrame, set.lowerImage);
  updateByteBands(set);
}

void avgForeground(const cv::Mat& frame, cv::Mat& mask, int cameraIndex) {
  const ModelSet& set = state().sets[cameraIndex];
  checkFrame(frame, set);
  mask.create(frame.size(), CV_8UC1);
  // Per channel: inside the band when lower <= value < upper. The three
  // results are ORed and the OR is inverted: foreground only when every
  // channel is outside its band.
  const int values = frame.cols * 3;
  suite::forEachRowStripe(frame.rows, kRowsPerStripe, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const uchar* src = frame.ptr<uchar>(y);
      const uchar* low = set.lowBytes.ptr<uchar>(y);
      const uchar* high = set.highBytes.ptr<uchar>(y);
      uchar* out = mask.ptr<uchar>(y);
      int i = 0;
      int x = 0;
#if CV_SIMD128
      // Sixteen pixels at a time, the channels taken apart by the
      // de-interleaving loads; the same comparisons as below, byte by byte.
      for (; i + 48 <= values; i += 48, x += 16) {
        cv::v_uint8x16 s0, s1, s2, l0, l1, l2, h0, h1, h2;
        cv::v_load_deinterleave(src + i, s0, s1, s2);
        cv::v_load_deinterleave(low + i, l0, l1, l2);
        cv::v_load_deinterleave(high + i, h0, h1, h2);
        const cv::v_uint8x16 inside = ((s0 >= l0) & (s0 <= h0)) | ((s1 >= l1) & (s1 <= h1)) | ((s2 >= l2) & (s2 <= h2));
        cv::v_store(out + x, ~inside);
      }
#endif
      for (; i < values; i += 3, ++x) {
        const bool inside0 = (low[i] <= src[i]) & (src[i] <= high[i]);
        const bool inside1 = (low[i + 1] <= src[i + 1]) & (src[i + 1] <= high[i + 1]);
        const bool inside2 = (low[i + 2] <= src[i + 2]) & (src[i + 2] <= high[i + 2]);
        out[x] = (inside0 | inside1 | inside2) ? 0 : 255;
      }
    }
  });
}

void avgFree() {
  ModuleState& s = state();
  for (ModelSet& set : s.sets) {
    set.meanImage.release();
    set.meanDiffImage.release();
    set.previousFrame.release();
    set.upperImage.release();
    set.lowerImage.release();
    set.lowBytes.release();
    set.highBytes.release();
  }
  s.floatFrame.release();
  s.allocated = false;
}

bool avgIsAllocated() { return state().allocated; }

namespace testing {
void avgResetProcessState() {
  avgFree();
  ModuleState& s = state();
  s.firstFrame = true;
  for (ModelSet& set : s.sets) set.learnCount = 0.00001f;
}
const cv::Mat& avgMeanImage() { return state().sets[0].meanImage; }
const cv::Mat& avgMeanDiffImage() { return state().sets[0].meanDiffImage; }
const cv::Mat& avgUpperImage() { return state().sets[0].upperImage; }
const cv::Mat& avgLowerImage() { return state().sets[0].lowerImage; }
float avgLearnCount() { return state().sets[0].learnCount; }
}  // namespace testing

}  // namespace background
