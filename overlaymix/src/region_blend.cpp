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
  cv::addWeighted(target, alpha, second(regions.inSecond), beta, 0.0, target);
  return regions.inFirst;
}

}  // namespace overlaymix
