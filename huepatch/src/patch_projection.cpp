#include "huepatch/patch_projection.hpp"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#ifndef __SSE2__
#error "the patch comparison follows the library's SSE2 arithmetic; build for x86-64"
#endif
#include <emmintrin.h>

// Cost. Each patch's counts come from the previous patch's: a column segment
// leaves and one enters, each walked run by run down the column, so a
// smooth picture costs a few updates per step instead of 2 x 61. Each
// comparison then visits only the groups of four bins the patch occupies.
//
// Exactness. Every normalised bin is a function of its count and the patch's
// total, so it is recomputed per patch exactly as the library computes it;
// the comparison sums repeat, operation for operation, the order in which
// the library's histogram comparison adds them on this platform (SSE2
// baseline: two double lanes, even bins in lane 0 and odd bins in lane 1,
// taken four bins at a time). Adding the +0.0 contributions of empty bins
// changes no sum, so skipping empty groups changes no result, and the
// model's own sums are taken once. Keeping the sums running from patch to
// patch instead would change their rounding (the totals change, and with
// them every normalised bin) and turn the library's exact zeros of equal
// histograms into tiny non-zero values. This file is built without
// contraction of multiply-add, so every product is rounded where the library
// rounds it.

namespace huepatch {
namespace {

constexpr int kBins = kHueBins * kSatBins;  // 256, hue-major like the matrix
constexpr int kGroups = kBins / 4;
constexpr uint16_t kOutside = kBins;  // pseudo-bin of pixels outside the ranges
// Work split for the library's threads (cv::setNumThreads): picture rows or
// columns per stripe when binning, result rows per band when sliding.
constexpr int kRowsPerStripe = 16;
constexpr int kPatchRowsPerBand = 8;

// Bin of each 8-bit value along one axis, computed as the library's lookup
// table does it: floor(v * bins / (high - low) - low * bins / (high - low)),
// clamped to the bins, for low <= v < high; -1 outside.
void axisTable(int bins, float low, float high, int table[256]) {
  const double a = bins / (static_cast<double>(high) - low);
  const double b = -a * low;
  for (int v = 0; v < 256; ++v) {
    const int idx = cvFloor(v * a + b);
    table[v] = (v >= low && v < high) ? std::max(std::min(idx, bins - 1), 0) : -1;
  }
}

// Combined bin (hue * 16 + saturation) of every pixel, kOutside where either
// value lies outside its range, stored column by column, with the end of the
// run of equal bins each pixel belongs to down its column. A patch moving
// along a row takes a column segment out and another in; walking such a
// segment run by run costs one update per run instead of one per pixel.
struct BinColumns {
  int rows = 0;
  std::vector<uint16_t> bin;  // bin[x * rows + y]
  std::vector<int> runEnd;    // first row below y in column x with another bin

  const uint16_t* binColumn(int x) const { return bin.data() + static_cast<size_t>(x) * rows; }
  const int* runColumn(int x) const { return runEnd.data() + static_cast<size_t>(x) * rows; }
};

BinColumns binColumnsOf(const HueSatPlanes& planes) {
  int hueTable[256], satTable[256];
  axisTable(kHueBins, kHueLow, kHueHigh, hueTable);
  axisTable(kSatBins, kSatLow, kSatHigh, satTable);
  BinColumns columns;
  const int rows = planes.hue.rows;
  const int cols = planes.hue.cols;
  columns.rows = rows;
  columns.bin.resize(static_cast<size_t>(rows) * cols);
  columns.runEnd.resize(columns.bin.size());
  // Rows for the bins, columns for the runs: each stripe writes only its own
  // entries.
  cv::parallel_for_(
      cv::Range(0, rows),
      [&](const cv::Range& stripe) {
        for (int y = stripe.start; y < stripe.end; ++y) {
          const uchar* h = planes.hue.ptr<uchar>(y);
          const uchar* s = planes.sat.ptr<uchar>(y);
          for (int x = 0; x < cols; ++x) {
            const int hb = hueTable[h[x]];
            const int sb = satTable[s[x]];
            columns.bin[static_cast<size_t>(x) * rows + y] =
                (hb < 0 || sb < 0) ? kOutside : static_cast<uint16_t>(hb * kSatBins + sb);
          }
        }
      },
      std::max(1, rows / kRowsPerStripe));
  cv::parallel_for_(
      cv::Range(0, cols),
      [&](const cv::Range& stripe) {
        for (int x = stripe.start; x < stripe.end; ++x) {
          const uint16_t* bin = columns.binColumn(x);
          int* end = columns.runEnd.data() + static_cast<size_t>(x) * rows;
          end[rows - 1] = rows;
          for (int y = rows - 2; y >= 0; --y) end[y] = bin[y] == bin[y + 1] ? end[y + 1] : y + 1;
        }
      },
      std::max(1, cols / kRowsPerStripe));
  return columns;
}

// Adds `delta` for every pixel of rows [top, bottom) of one column.
inline void moveSegment(int* count, const uint16_t* bin, const int* runEnd, int top, int bottom, int delta) {
  for (int y = top; y < bottom;) {
    const int end = std::min(runEnd[y], bottom);
    count[bin[y]] += delta * (end - y);
    y = end;
  }
}

// Counts of one patch; the last entry counts the pixels outside the ranges.
struct PatchCounts {
  alignas(16) int count[kBins + 4] = {};

  // Calls fn(group) for each group of four bins with at least one pixel,
  // in ascending order.
  template <typename Fn>
  void forOccupiedGroups(Fn&& fn) const {
    const __m128i zero = _mm_setzero_si128();
    for (int base = 0; base < kGroups; base += 16) {
      unsigned empty = 0;
      for (int g = 0; g < 16; ++g) {
        const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(count) + base + g);
        empty |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(c, zero))) == 0xF) << g;
      }
      unsigned occupied = ~empty & 0xFFFFu;
      while (occupied != 0) {
        const int g = __builtin_ctz(occupied);
        fn(base + g);
        occupied &= occupied - 1;
      }
    }
  }
};

// The model histogram, normalised, and the sums over it alone.
struct Model {
  alignas(16) float bin[kBins];
  double s2 = 0;   // sum of the bins
  double s22 = 0;  // sum of the squared bins
};

Model prepareModel(const cv::Mat& model, double factor) {
  CV_Assert(model.type() == CV_32FC1 && model.rows == kHueBins && model.cols == kSatBins);
  cv::Mat normalised = model.clone();
  normalizeHistogram(normalised, factor);
  Model m;
  std::memcpy(m.bin, normalised.ptr<float>(), sizeof m.bin);
  double s2[2] = {0, 0}, s22[2] = {0, 0};
  for (int k = 0; k < kBins; ++k) {
    const double b = m.bin[k];
    s22[k & 1] = b * b + s22[k & 1];
    s2[k & 1] += b;
  }
  m.s2 = s2[0] + s2[1];
  m.s22 = s22[0] + s22[1];
  return m;
}

// The normalised patch bins of one group, count * (float)(factor / total)
// in single precision, as the library's normalisation computes them.
inline __m128 groupValues(const PatchCounts& counts, int group, __m128 scale) {
  const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(counts.count) + group);
  return _mm_mul_ps(_mm_cvtepi32_ps(c), scale);
}

inline __m128 modelValues(const Model& m, int group) { return _mm_load_ps(m.bin + group * 4); }

// Bins 0, 1 and then 2, 3 of a group of four, widened to double.
inline __m128d lowPair(__m128 v) { return _mm_cvtps_pd(v); }
inline __m128d highPair(__m128 v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }

inline double laneSum(__m128d v) { return _mm_cvtsd_f64(_mm_add_pd(v, _mm_unpackhi_pd(v, v))); }

double correlation(const PatchCounts& counts, float scale, const Model& m) {
  const __m128 vscale = _mm_set1_ps(scale);
  __m128d s12 = _mm_setzero_pd(), s11 = _mm_setzero_pd(), s1 = _mm_setzero_pd();
  counts.forOccupiedGroups([&](int group) {
    const __m128 a = groupValues(counts, group, vscale);
    const __m128 b = modelValues(m, group);
    for (const auto& [ad, bd] : {std::pair(lowPair(a), lowPair(b)), std::pair(highPair(a), highPair(b))}) {
      s12 = _mm_add_pd(_mm_mul_pd(ad, bd), s12);
      s11 = _mm_add_pd(_mm_mul_pd(ad, ad), s11);
      s1 = _mm_add_pd(s1, ad);
    }
  });
  const double sum12 = laneSum(s12);
  const double sum11 = laneSum(s11);
  const double sum1 = laneSum(s1);
  const double total = 1. / kBins;
  const double num = sum12 - sum1 * m.s2 * total;
  const double denom2 = (sum11 - sum1 * sum1 * total) * (m.s22 - m.s2 * m.s2 * total);
  return std::abs(denom2) > DBL_EPSILON ? num / std::sqrt(denom2) : 1.;
}

// The library adds these terms one by one, in bin order, in one sum.
double chiSquare(const PatchCounts& counts, float scale, const Model& m) {
  double result = 0;
  counts.forOccupiedGroups([&](int group) {
    const int* c = counts.count + group * 4;
    const float* b = m.bin + group * 4;
    for (int j = 0; j < 4; ++j) {
      const float p = static_cast<float>(c[j]) * scale;
      const double diff = p - b[j];
      const double denom = p;
      if (std::fabs(denom) > DBL_EPSILON) result += diff * diff / denom;
    }
  });
  return result;
}

double intersection(const PatchCounts& counts, float scale, const Model& m) {
  const __m128 vscale = _mm_set1_ps(scale);
  __m128d sum = _mm_setzero_pd();
  counts.forOccupiedGroups([&](int group) {
    const __m128 v = _mm_min_ps(groupValues(counts, group, vscale), modelValues(m, group));
    sum = _mm_add_pd(sum, _mm_add_pd(lowPair(v), highPair(v)));
  });
  return laneSum(sum);
}

double bhattacharyya(const PatchCounts& counts, float scale, const Model& m) {
  const __m128 vscale = _mm_set1_ps(scale);
  __m128d sum = _mm_setzero_pd(), s1 = _mm_setzero_pd();
  counts.forOccupiedGroups([&](int group) {
    const __m128 a = groupValues(counts, group, vscale);
    const __m128 b = modelValues(m, group);
    for (const auto& [ad, bd] : {std::pair(lowPair(a), lowPair(b)), std::pair(highPair(a), highPair(b))}) {
      sum = _mm_add_pd(sum, _mm_sqrt_pd(_mm_mul_pd(ad, bd)));
      s1 = _mm_add_pd(s1, ad);
    }
  });
  const double result = laneSum(sum);
  double s = laneSum(s1) * m.s2;
  s = std::fabs(s) > FLT_EPSILON ? 1. / std::sqrt(s) : 1.;
  return std::sqrt(std::max(1. - result * s, 0.));
}

template <double (*Compare)(const PatchCounts&, float, const Model&)>
void slide(const BinColumns& columns, cv::Size patch, const Model& model, double factor, cv::Mat& result) {
  const int area = patch.area();
  auto value = [&](const PatchCounts& counts) {
    // The library's normalisation: the total in double, 1 when empty, the
    // factor over it rounded to single precision.
    const int total = area - counts.count[kOutside];
    const float scale = static_cast<float>(factor / (total == 0 ? 1.0 : static_cast<double>(total)));
    return static_cast<float>(Compare(counts, scale, model));
  };

  // Bands of result rows on the library's threads. A band counts its first
  // patch afresh and slides from there; counts are integers, so every patch
  // gets the same counts, and hence the same value, as in one pass from the
  // top.
  auto band = [&](const cv::Range& rows) {
    PatchCounts rowStart;
    for (int x = 0; x < patch.width; ++x) {
      moveSegment(rowStart.count, columns.binColumn(x), columns.runColumn(x), rows.start, rows.start + patch.height,
                  +1);
    }
    for (int y = rows.start; y < rows.end; ++y) {
      if (y > rows.start) {
        // Row y - 1 leaves the first patch of the row, row y - 1 + height enters.
        for (int x = 0; x < patch.width; ++x) {
          const uint16_t* bin = columns.binColumn(x);
          --rowStart.count[bin[y - 1]];
          ++rowStart.count[bin[y - 1 + patch.height]];
        }
      }
      PatchCounts counts = rowStart;
      float* out = result.ptr<float>(y);
      out[0] = value(counts);
      for (int x = 1; x < result.cols; ++x) {
        // Column x - 1 leaves the patch, column x - 1 + width enters it.
        moveSegment(counts.count, columns.binColumn(x - 1), columns.runColumn(x - 1), y, y + patch.height, -1);
        moveSegment(counts.count, columns.binColumn(x - 1 + patch.width), columns.runColumn(x - 1 + patch.width), y,
                    y + patch.height, +1);
        out[x] = value(counts);
      }
    }
  };
  cv::parallel_for_(cv::Range(0, result.rows), band, std::max(1, result.rows / kPatchRowsPerBand));
}

}  // namespace

bool isCompareMethod(int method) { return method >= kCorrelation && method <= kBhattacharyya; }

void backProjectPatches(const HueSatPlanes& planes, cv::Size patch, const cv::Mat& model, int method, double factor,
                        cv::Mat& result) {
  CV_Assert(planes.hue.type() == CV_8UC1 && planes.sat.type() == CV_8UC1 && planes.hue.size() == planes.sat.size());
  if (!isCompareMethod(method)) CV_Error(cv::Error::StsBadArg, "Unknown comparison method");
  if (!(factor > 0)) CV_Error(cv::Error::StsOutOfRange, "The normalisation factor must be positive");
  const cv::Size size = planes.hue.size();
  if (patch.width <= 0 || patch.height <= 0 || patch.width > size.width || patch.height > size.height)
    CV_Error(cv::Error::StsBadSize, "The patch must have a positive size no larger than the picture");

  const Model m = prepareModel(model, factor);
  const BinColumns columns = binColumnsOf(planes);
  result.create(size.height - patch.height + 1, size.width - patch.width + 1, CV_32FC1);
  switch (method) {
    case kCorrelation: slide<correlation>(columns, patch, m, factor, result); break;
    case kChiSquare: slide<chiSquare>(columns, patch, m, factor, result); break;
    case kIntersection: slide<intersection>(columns, patch, m, factor, result); break;
    default: slide<bhattacharyya>(columns, patch, m, factor, result); break;
  }
}

}  // namespace huepatch
