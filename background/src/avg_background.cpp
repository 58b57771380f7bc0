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

}  // namespace

void AvgBackground::checkFrame(const cv::Mat& frame) const {
  CV_Assert(!meanImage_.empty());
  CV_Assert(frame.type() == CV_8UC3 && frame.size() == meanImage_.size());
}

// The byte bands of the float bounds. For an integer v, lower <= v exactly
// when ceil(lower) <= v, and v < upper exactly when v <= ceil(upper) - 1;
// clamped to the byte range, a band that holds no byte (or has a NaN end,
// which holds nothing) becomes 255 .. 0.
namespace {
void byteBandsOf(const float* lower, const float* upper, uchar* low, uchar* high, int values) {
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
}  // namespace

void AvgBackground::updateByteBands() {
  lowBytes_.create(lowerImage_.size(), CV_8UC3);
  highBytes_.create(upperImage_.size(), CV_8UC3);
  const int values = lowerImage_.cols * 3;
  suite::forEachRowStripe(lowerImage_.rows, kRowsPerStripe, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const float* lower = lowerImage_.ptr<float>(y);
      const float* upper = upperImage_.ptr<float>(y);
      uchar* low = lowBytes_.ptr<uchar>(y);
      uchar* high = highBytes_.ptr<uchar>(y);
      int i = 0;
#if CV_SIMD128
      // Sixteen values at a time, as byteBandsOf gives them: the ends are
      // first clamped to -1 .. 256 (257 for the upper), which changes no
      // band, so that their ceilings fit an integer; a NaN end is clamped
      // too, and its band then made empty.
      const cv::v_float32x4 minusOne = cv::v_setall_f32(-1.0f), lowTop = cv::v_setall_f32(256.0f),
                            highTop = cv::v_setall_f32(257.0f);
      const cv::v_int32x4 zero = cv::v_setzero_s32(), one = cv::v_setall_s32(1), byteTop = cv::v_setall_s32(255);
      for (; i + 16 <= values; i += 16) {
        cv::v_int32x4 lows[4], highs[4];
        for (int k = 0; k < 4; ++k) {
          const cv::v_float32x4 l = cv::v_load(lower + i + 4 * k), u = cv::v_load(upper + i + 4 * k);
          const cv::v_int32x4 numbers = cv::v_reinterpret_as_s32((l == l) & (u == u));
          const cv::v_int32x4 first = cv::v_max(cv::v_ceil(cv::v_min(cv::v_max(l, minusOne), lowTop)), zero);
          const cv::v_int32x4 last = cv::v_min(cv::v_ceil(cv::v_min(cv::v_max(u, minusOne), highTop)) - one, byteTop);
          const cv::v_int32x4 holds = numbers & (first <= last);
          lows[k] = cv::v_select(holds, first, byteTop);
          highs[k] = cv::v_select(holds, last, zero);
        }
        cv::v_store(low + i, cv::v_pack_u(cv::v_pack(lows[0], lows[1]), cv::v_pack(lows[2], lows[3])));
        cv::v_store(high + i, cv::v_pack_u(cv::v_pack(highs[0], highs[1]), cv::v_pack(highs[2], highs[3])));
      }
#endif
      byteBandsOf(lower + i, upper + i, low + i, high + i, values - i);
    }
  });
}

void AvgBackground::allocate(const cv::Mat& frame) {
  const cv::Size size = frame.size();
  for (cv::Mat* image : {&meanImage_, &meanDiffImage_, &previousFrame_, &upperImage_, &lowerImage_}) {
    image->create(size, CV_32FC3);
    image->setTo(cv::Scalar::all(0));
  }
  learnCount_ = 0.00001f;
  updateByteBands();
  floatFrame_.create(size, CV_32FC3);
  floatFrame_.setTo(cv::Scalar::all(0));
  allocated_ = true;
}

void AvgBackground::learnFrame(const cv::Mat& frame) {
  checkFrame(frame);
  // One pass does what convert-to-float, accumulate, absolute difference,
  // accumulate and copy do one after another, with the same float arithmetic.
  const bool accumulate = !firstFrame_;
  const int values = frame.cols * 3;
  suite::forEachRowStripe(frame.rows, kRowsPerStripe, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const uchar* src = frame.ptr<uchar>(y);
      float* mean = meanImage_.ptr<float>(y);
      float* diff = meanDiffImage_.ptr<float>(y);
      float* prev = previousFrame_.ptr<float>(y);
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
  if (accumulate) learnCount_ += 1.0f;
  firstFrame_ = false;
}

void AvgBackground::finishLearning() {
  const double reciprocal = 1.0 / static_cast<double>(learnCount_);
  meanImage_.convertTo(meanImage_, -1, reciprocal, 0.0);
  meanDiffImage_.convertTo(meanDiffImage_, -1, reciprocal, 0.0);
  cv::add(meanDiffImage_, cv::Scalar(1.0, 1.0, 1.0, 0.0), meanDiffImage_);
  scaleHigh(kDefaultHighScale);
  scaleLow(kDefaultLowScale);
}

void AvgBackground::scaleHigh(float scale) {
  meanDiffImage_.convertTo(floatFrame_, -1, static_cast<double>(scale), 0.0);
  cv::add(floatFrame_, meanImage_, upperImage_);
  updateByteBands();
}

void AvgBackground::scaleLow(float scale) {
  meanDiffImage_.convertTo(floatFrame_, -1, static_cast<double>(scale), 0.0);
  cv::subtract(meanImage_, floatFrame_, lowerImage_);
  updateByteBands();
}

void AvgBackground::foreground(const cv::Mat& frame, cv::Mat& mask) const {
  checkFrame(frame);
  mask.create(frame.size(), CV_8UC1);
  // Per channel: inside the band when lower <= value < upper. The three
  // results are ORed and the OR is inverted: foreground only when every
  // channel is outside its band.
  const int values = frame.cols * 3;
  suite::forEachRowStripe(frame.rows, kRowsPerStripe, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const uchar* src = frame.ptr<uchar>(y);
      const uchar* low = lowBytes_.ptr<uchar>(y);
      const uchar* high = highBytes_.ptr<uchar>(y);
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

void AvgBackground::free() {
  for (cv::Mat* image : {&meanImage_, &meanDiffImage_, &previousFrame_, &upperImage_, &lowerImage_, &lowBytes_,
                         &highBytes_, &floatFrame_}) {
    image->release();
  }
  allocated_ = false;
}

}  // namespace background
