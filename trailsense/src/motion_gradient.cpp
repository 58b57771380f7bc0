#include "trailsense/motion_gradient.hpp"

#include "suite/row_stripes.hpp"

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace trailsense {
namespace {

constexpr int kAperture = 3;
// The library's threshold below which both derivatives count as no gradient.
constexpr float kGradientEpsilon = 1e-4f * kAperture * kAperture;
constexpr int kRowsPerStripe = 16;
// The library's arc tangent runs its vector code on arrays of at least two
// vectors and its scalar code (another rounding) on shorter ones, so angles
// are always asked for at least this many at a time (padded); the whole-image
// library call meets only images smaller than this, which go to the library.
constexpr int kLeastAngles = 64;

// How the library's 3 x 3 Sobel filters round. Both are separable: the x
// derivative is a difference along the row and 1 2 1 down the column, the
// y derivative 1 2 1 along the row and a difference down the column. The
// differences round once; the 1 2 1 sums round twice, in an order that
// depends on the code path: the vector path adds the outer two first, the
// scalar path the first two. Along the row, the vector path covers the
// first `vectorEnd` columns (a whole number of vectors) and the scalar path
// the rest in pairs, a last odd column again outer two first; down the
// column the scalar order holds for every column past `vectorEnd`.
struct SobelRounding {
  int lanes = 0;  // the library's vector length in floats; 0: the order is not known
};

float outerFirst(float a, float b, float c) { return (a + c) + 2 * b; }
float firstTwo(float a, float b, float c) { return (a + 2 * b) + c; }

// The two derivatives at column x of a row with the rows above and below
// (edges repeated), in the library's rounding for that column.
void derivativesAt(const float* up, const float* mid, const float* down, int width, int x, int lanes, float& dx,
                   float& dy) {
  const int l = x > 0 ? x - 1 : 0;
  const int r = x < width - 1 ? x + 1 : width - 1;
  const int vectorEnd = width / lanes * lanes;
  const int tail = width - vectorEnd;
  const bool rowVector = x < vectorEnd || x - vectorEnd >= tail - tail % 2;
  const bool columnVector = x < vectorEnd;
  const float du = up[r] - up[l], dm = mid[r] - mid[l], dd = down[r] - down[l];
  dx = columnVector ? outerFirst(du, dm, dd) : firstTwo(du, dm, dd);
  const float su = rowVector ? outerFirst(up[l], up[x], up[r]) : firstTwo(up[l], up[x], up[r]);
  const float sd = rowVector ? outerFirst(down[l], down[x], down[r]) : firstTwo(down[l], down[x], down[r]);
  dy = sd - su;
}

float spreadAt(const float* up, const float* mid, const float* down, int width, int x) {
  const int l = x > 0 ? x - 1 : 0;
  const int r = x < width - 1 ? x + 1 : width - 1;
  float lo = mid[x], hi = mid[x];
  for (const float* row : {up, mid, down}) {
    for (int i : {l, x, r}) {
      lo = std::min(lo, row[i]);
      hi = std::max(hi, row[i]);
    }
  }
  return hi - lo;
}

bool validAt(float dx, float dy, float spread, float minDelta, float maxDelta) {
  if (std::abs(dx) < kGradientEpsilon && std::abs(dy) < kGradientEpsilon) return false;
  return !(spread < minDelta || maxDelta < spread);
}

// Tries each vector length the library may have been built with on a probe
// image and returns the one whose rounding matches the library's Sobel
// filters on every pixel.
SobelRounding probeRounding() {
  const cv::Size size(2 * 16 + 13, 6);  // every column kind for 4, 8 and 16 lanes
  cv::Mat probe(size, CV_32FC1);
  cv::RNG rng(0x5eed);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      probe.at<float>(y, x) = static_cast<float>(rng.uniform(0.0, 1.0) * std::pow(10.0, rng.uniform(-2, 3)));
    }
  }
  cv::Mat dx, dy;
  cv::Sobel(probe, dx, CV_32F, 1, 0, kAperture, 1, 0, cv::BORDER_REPLICATE);
  cv::Sobel(probe, dy, CV_32F, 0, 1, kAperture, 1, 0, cv::BORDER_REPLICATE);
  for (int lanes : {4, 8, 16}) {
    bool same = true;
    for (int y = 0; y < size.height && same; ++y) {
      const float* up = probe.ptr<float>(std::max(y - 1, 0));
      const float* mid = probe.ptr<float>(y);
      const float* down = probe.ptr<float>(std::min(y + 1, size.height - 1));
      for (int x = 0; x < size.width && same; ++x) {
        float gx = 0, gy = 0;
        derivativesAt(up, mid, down, size.width, x, lanes, gx, gy);
        same = gx == dx.at<float>(y, x) && gy == dy.at<float>(y, x);
      }
    }
    if (same) return {lanes};
  }
  return {};
}

const SobelRounding& libraryRounding() {
  static const SobelRounding rounding = probeRounding();
  return rounding;
}

// Derivatives, spread and validity of one row, four pixels at a time where
// the library takes its vector path and all three rows are read without
// repeating an edge. Writes the row's mask bytes and its derivatives.
void gradientRow(const float* up, const float* mid, const float* down, int width, int lanes, float minDelta,
                 float maxDelta, uchar* mask, float* dxRow, float* dyRow) {
  int x = 0;
  auto scalarAt = [&](int at) {
    derivativesAt(up, mid, down, width, at, lanes, dxRow[at], dyRow[at]);
    mask[at] = validAt(dxRow[at], dyRow[at], spreadAt(up, mid, down, width, at), minDelta, maxDelta) ? 1 : 0;
  };
  if (width > 0) scalarAt(x++);
  // Columns 1 .. fastEnd - 1 have both neighbours inside the row and lie
  // within the vector part of the library's filters.
  const int fastEnd = std::min(width / lanes * lanes, width - 1);
#if CV_SIMD128
  const cv::v_float32x4 two = cv::v_setall_f32(2.0f);
  const cv::v_uint8x16 one = cv::v_setall_u8(1);
  const cv::v_float32x4 epsilon = cv::v_setall_f32(kGradientEpsilon);
  const cv::v_float32x4 lo = cv::v_setall_f32(minDelta), hi = cv::v_setall_f32(maxDelta);
  // The neighbourhood's spread decides first: most of a history is still
  // (spread 0) or long gone, and there neither derivative is needed.
  auto inRangeAt = [&](int at) {
    const cv::v_float32x4 ul = cv::v_load(up + at - 1), uc = cv::v_load(up + at), ur = cv::v_load(up + at + 1);
    const cv::v_float32x4 ml = cv::v_load(mid + at - 1), mc = cv::v_load(mid + at), mr = cv::v_load(mid + at + 1);
    const cv::v_float32x4 dl = cv::v_load(down + at - 1), dc = cv::v_load(down + at), dr = cv::v_load(down + at + 1);
    const cv::v_float32x4 most = cv::v_max(cv::v_max(cv::v_max(ul, uc), cv::v_max(ur, ml)),
                                           cv::v_max(cv::v_max(mc, mr), cv::v_max(cv::v_max(dl, dc), dr)));
    const cv::v_float32x4 least = cv::v_min(cv::v_min(cv::v_min(ul, uc), cv::v_min(ur, ml)),
                                            cv::v_min(cv::v_min(mc, mr), cv::v_min(cv::v_min(dl, dc), dr)));
    const cv::v_float32x4 spread = most - least;
    return (spread >= lo) & (spread <= hi);
  };
  auto validity = [&](int at, const cv::v_float32x4& inRange) {
    const cv::v_float32x4 ul = cv::v_load(up + at - 1), uc = cv::v_load(up + at), ur = cv::v_load(up + at + 1);
    const cv::v_float32x4 ml = cv::v_load(mid + at - 1), mr = cv::v_load(mid + at + 1);
    const cv::v_float32x4 dl = cv::v_load(down + at - 1), dc = cv::v_load(down + at), dr = cv::v_load(down + at + 1);
    const cv::v_float32x4 dx = ((ur - ul) + (dr - dl)) + (mr - ml) * two;
    const cv::v_float32x4 dy = ((dl + dr) + dc * two) - ((ul + ur) + uc * two);
    cv::v_store(dxRow + at, dx);
    cv::v_store(dyRow + at, dy);
    const cv::v_float32x4 tiny = (cv::v_abs(dx) < epsilon) & (cv::v_abs(dy) < epsilon);
    return cv::v_reinterpret_as_s32(inRange & ~tiny);
  };
  for (; x + 16 <= fastEnd; x += 16) {
    const cv::v_float32x4 r0 = inRangeAt(x), r1 = inRangeAt(x + 4), r2 = inRangeAt(x + 8), r3 = inRangeAt(x + 12);
    if (!cv::v_check_any(cv::v_reinterpret_as_s32((r0 | r1) | (r2 | r3)))) {
      std::memset(mask + x, 0, 16);
      continue;
    }
    const cv::v_int16x8 a = cv::v_pack(validity(x, r0), validity(x + 4, r1));
    const cv::v_int16x8 b = cv::v_pack(validity(x + 8, r2), validity(x + 12, r3));
    cv::v_store(mask + x, cv::v_reinterpret_as_u8(cv::v_pack(a, b)) & one);
  }
#endif
  for (; x < width; ++x) scalarAt(x);
}

// The library itself on rows top .. bottom - 1 (it reads the neighbours
// beyond them from the whole image).
void libraryRows(const cv::Mat& history, cv::Mat& mask, cv::Mat& orientation, double minDelta, double maxDelta,
                 int top, int bottom) {
  const cv::Rect stripe(0, top, history.cols, bottom - top);
  cv::Mat maskRows = mask(stripe);
  cv::Mat orientationRows = orientation(stripe);
  cv::motempl::calcMotionGradient(history(stripe), maskRows, orientationRows, maxDelta, minDelta, kAperture);
}

}  // namespace

void motionGradientRows(const cv::Mat& history, cv::Mat& mask, cv::Mat& orientation, double minDelta,
                        double maxDelta, int top, int bottom) {
  CV_Assert(history.type() == CV_32FC1 && mask.type() == CV_8UC1 && orientation.type() == CV_32FC1);
  CV_Assert(mask.size() == history.size() && orientation.size() == history.size());
  if (minDelta > maxDelta) std::swap(minDelta, maxDelta);
  const int lanes = libraryRounding().lanes;
  if (lanes == 0) {
    libraryRows(history, mask, orientation, minDelta, maxDelta, top, bottom);
    return;
  }
  const int width = history.cols;
  const float minD = static_cast<float>(minDelta), maxD = static_cast<float>(maxDelta);
  // Derivatives of the valid pixels, gathered over the stripe, with their
  // places; the vector loads of a row may read three floats past its end.
  std::vector<float> dxRow(static_cast<size_t>(width) + 4), dyRow(static_cast<size_t>(width) + 4);
  std::vector<float> gx, gy;
  std::vector<std::pair<int, int>> places;  // row, column
  for (int y = top; y < bottom; ++y) {
    const float* up = history.ptr<float>(std::max(y - 1, 0));
    const float* mid = history.ptr<float>(y);
    const float* down = history.ptr<float>(std::min(y + 1, history.rows - 1));
    uchar* maskRow = mask.ptr<uchar>(y);
    gradientRow(up, mid, down, width, lanes, minD, maxD, maskRow, dxRow.data(), dyRow.data());
    std::memset(orientation.ptr<float>(y), 0, sizeof(float) * static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
      if (maskRow[x] == 0) {
        // Most rows are mostly invalid: skip eight bytes at a time.
        if (x + 8 <= width) {
          std::uint64_t eight;
          std::memcpy(&eight, maskRow + x, 8);
          if (eight == 0) x += 7;
        }
        continue;
      }
      gx.push_back(dxRow[static_cast<size_t>(x)]);
      gy.push_back(dyRow[static_cast<size_t>(x)]);
      places.emplace_back(y, x);
    }
  }
  if (places.empty()) return;
  const size_t count = places.size();
  const size_t padded = std::max(count, static_cast<size_t>(kLeastAngles));
  gx.resize(padded, 0.0f);
  gy.resize(padded, 0.0f);
  std::vector<float> angles(padded);
  cv::hal::fastAtan2(gy.data(), gx.data(), angles.data(), static_cast<int>(padded), true);
  for (size_t i = 0; i < count; ++i) orientation.at<float>(places[i].first, places[i].second) = angles[i];
}

void motionGradient(const cv::Mat& history, cv::Mat& mask, cv::Mat& orientation, double minDelta,
                    double maxDelta) {
  CV_Assert(history.type() == CV_32FC1);
  mask.create(history.size(), CV_8UC1);
  orientation.create(history.size(), CV_32FC1);
  if (history.total() < static_cast<size_t>(kLeastAngles)) {
    // The library on the whole image takes its scalar arc tangent here.
    cv::motempl::calcMotionGradient(history, mask, orientation, maxDelta, minDelta, kAperture);
    return;
  }
  suite::forEachRowStripe(history.rows, kRowsPerStripe, [&](int top, int bottom) {
    motionGradientRows(history, mask, orientation, minDelta, maxDelta, top, bottom);
  });
}

}  // namespace trailsense
