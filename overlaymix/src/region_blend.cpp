#include "overlaymix/region_blend.hpp"

#include <opencv2/core.hpp>

#include <algorithm>

namespace overlaymix {

namespace {

// Offsets [begin, end) along one axis, counted from the rectangle's own
// corner, that fall inside both pictures. Computed in 64 bits so that
// extreme command-line numbers cannot overflow.
void overlap(long long start, long long length, long long firstExtent, long long secondExtent, long long& begin,
             long long& end) {
  begin = std::max(0LL, -start);
  end = std::min({length, firstExtent - start, secondExtent});
  if (end < begin) end = begin;
}

// saturate(round(v)) for any double: clamped to 0..255 before the rounding,
// so that no weight, however large, can overflow the conversion to int
// (which would turn a bright channel black). NaN gives 0.
inline uchar blendedChannel(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uchar>(cvRound(v));
}

}  // namespace

BlendRegions clipBlendRegions(cv::Rect rect, cv::Size first, cv::Size second) {
  long long x0, x1, y0, y1;
  overlap(rect.x, rect.width, first.width, second.width, x0, x1);
  overlap(rect.y, rect.height, first.height, second.height, y0, y1);
  if (x1 <= x0 || y1 <= y0) return {};
  const int w = static_cast<int>(x1 - x0);
  const int h = static_cast<int>(y1 - y0);
  return {cv::Rect(static_cast<int>(rect.x + x0), static_cast<int>(rect.y + y0), w, h),
          cv::Rect(static_cast<int>(x0), static_cast<int>(y0), w, h)};
}

cv::Rect blendRegion(cv::Mat& first, const cv::Mat& second, cv::Rect rect, double alpha, double beta) {
  const BlendRegions regions = clipBlendRegions(rect, first.size(), second.size());
  if (regions.inFirst.empty()) return {};
  cv::Mat target = first(regions.inFirst);
  const cv::Mat source = second(regions.inSecond);
  const int values = target.cols * target.channels();
  for (int y = 0; y < target.rows; ++y) {
    uchar* out = target.ptr<uchar>(y);
    const uchar* in = source.ptr<uchar>(y);
    for (int i = 0; i < values; ++i) out[i] = blendedChannel(out[i] * alpha + in[i] * beta);
  }
  return regions.inFirst;
}

}  // namespace overlaymix
