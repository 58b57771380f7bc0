#include "huepatch/patch_projection.hpp"

#include "suite/row_stripes.hpp"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#ifndef __SSE2__
#error "the patch comparison follows the library's SSE2 arithmetic; build for x86-64"
#endif
#include <emmintrin.h>

// Cost. Each band of result rows keeps one histogram per picture column of
// the patch's height; stepping a row down changes two counts per column.
// Each patch's counts come from the previous patch's: the histogram of the
// column that leaves is subtracted and that of the column that enters is
// added, a fixed number of vector operations whatever the picture holds.
// Each comparison then visits only the groups of four bins the patch
// occupies, and four neighbouring patches are compared side by side.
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
// Work split for the library's threads (cv::setNumThreads): picture rows per
// stripe when binning, result rows per band when sliding.
constexpr int kRowsPerStripe = 16;
constexpr int kPatchRowsPerBand = 8;
// Bands per thread at most: each band first counts its column histograms.
constexpr int kBandsPerThread = 4;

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
// value lies outside its range, row by row.
cv::Mat binImageOf(const HueSatPlanes& planes) {
  int hueTable[256], satTable[256];
  axisTable(kHueBins, kHueLow, kHueHigh, hueTable);
  axisTable(kSatBins, kSatLow, kSatHigh, satTable);
  const int rows = planes.hue.rows;
  const int cols = planes.hue.cols;
  cv::Mat bins(rows, cols, CV_16UC1);
  suite::forEachRowStripe(rows, kRowsPerStripe, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const uchar* h = planes.hue.ptr<uchar>(y);
      const uchar* s = planes.sat.ptr<uchar>(y);
      uint16_t* out = bins.ptr<uint16_t>(y);
      for (int x = 0; x < cols; ++x) {
        const int hb = hueTable[h[x]];
        const int sb = satTable[s[x]];
        out[x] = (hb < 0 || sb < 0) ? kOutside : static_cast<uint16_t>(hb * kSatBins + sb);
      }
    }
  });
  return bins;
}

// Counts of one patch; the last entry counts the pixels outside the ranges.
struct PatchCounts {
  static constexpr int kVectors = (kBins + 4) / 4;
  alignas(16) int count[kBins + 4] = {};

  // this = base + plus - minus, bin by bin (base may be this).
  void setSum(const PatchCounts& base, const PatchCounts& plus, const PatchCounts& minus) {
    auto* to = reinterpret_cast<__m128i*>(count);
    const auto* from = reinterpret_cast<const __m128i*>(base.count);
    const auto* p = reinterpret_cast<const __m128i*>(plus.count);
    const auto* m = reinterpret_cast<const __m128i*>(minus.count);
    for (int i = 0; i < kVectors; ++i) {
      _mm_store_si128(to + i, _mm_add_epi32(_mm_load_si128(from + i), _mm_sub_epi32(_mm_load_si128(p + i),
                                                                                     _mm_load_si128(m + i))));
    }
  }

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
  std::uint64_t occupiedGroups = 0;  // bit g: a bin of group g is not 0
  std::uint64_t occupiedPairs[2] = {0, 0};  // bit p of 128: bin 2p or 2p + 1 is not 0
  bool pairOccupied(int pair) const { return (occupiedPairs[pair >> 6] >> (pair & 63)) & 1u; }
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
  for (int k = 0; k < kBins; ++k) {
    if (m.bin[k] != 0.0f) {
      m.occupiedGroups |= std::uint64_t{1} << (k / 4);
      m.occupiedPairs[k / 128] |= std::uint64_t{1} << ((k / 2) & 63);
    }
  }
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

// ---- Four patches at once ------------------------------------------------
//
// Each comparison is a chain of dependent additions that must keep the
// library's order, so one patch at a time waits on the adder's latency. Four
// neighbouring patches, compared side by side, run four independent chains
// with every operation of each chain unchanged. They visit the groups any of
// the four occupies; a group empty in one patch adds +0.0 to that patch's
// sums (or, for chi-square, nothing), which changes none of them, as noted
// at the top.

constexpr int kBatch = 4;

struct Batch {
  const PatchCounts* counts[kBatch];
  float scale[kBatch];
};

// Calls fn(group) for each group of four bins with a pixel in any patch of
// the batch, in ascending order; only for the groups of `among` (bit g:
// group g).
template <typename Fn>
void forGroupsOccupiedInAny(const Batch& batch, Fn&& fn, std::uint64_t among = ~std::uint64_t{0}) {
  const __m128i zero = _mm_setzero_si128();
  for (int base = 0; base < kGroups; base += 16) {
    unsigned empty = 0;
    for (int g = 0; g < 16; ++g) {
      // Counts are never negative: their OR is zero only when all are.
      __m128i any = zero;
      for (int n = 0; n < kBatch; ++n)
        any = _mm_or_si128(any, _mm_load_si128(reinterpret_cast<const __m128i*>(batch.counts[n]->count) + base + g));
      empty |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(any, zero))) == 0xF) << g;
    }
    unsigned occupied = ~empty & static_cast<unsigned>(among >> base) & 0xFFFFu;
    while (occupied != 0) {
      const int g = __builtin_ctz(occupied);
      fn(base + g);
      occupied &= occupied - 1;
    }
  }
}

void correlationBatch(const Batch& batch, const Model& m, float* out) {
  __m128 vscale[kBatch];
  __m128d s12[kBatch], s11[kBatch], s1[kBatch];
  for (int n = 0; n < kBatch; ++n) {
    vscale[n] = _mm_set1_ps(batch.scale[n]);
    s12[n] = s11[n] = s1[n] = _mm_setzero_pd();
  }
  forGroupsOccupiedInAny(batch, [&](int group) {
    const __m128 b = modelValues(m, group);
    const __m128d bLow = lowPair(b), bHigh = highPair(b);
    for (int n = 0; n < kBatch; ++n) {
      const __m128 a = groupValues(*batch.counts[n], group, vscale[n]);
      for (const auto& [ad, bd] : {std::pair(lowPair(a), bLow), std::pair(highPair(a), bHigh)}) {
        s12[n] = _mm_add_pd(_mm_mul_pd(ad, bd), s12[n]);
        s11[n] = _mm_add_pd(_mm_mul_pd(ad, ad), s11[n]);
        s1[n] = _mm_add_pd(s1[n], ad);
      }
    }
  });
  for (int n = 0; n < kBatch; ++n) {
    const double sum12 = laneSum(s12[n]);
    const double sum11 = laneSum(s11[n]);
    const double sum1 = laneSum(s1[n]);
    const double total = 1. / kBins;
    const double num = sum12 - sum1 * m.s2 * total;
    const double denom2 = (sum11 - sum1 * sum1 * total) * (m.s22 - m.s2 * m.s2 * total);
    out[n] = static_cast<float>(std::abs(denom2) > DBL_EPSILON ? num / std::sqrt(denom2) : 1.);
  }
}

// The four patches' running sums sit in the lanes of two double vectors;
// each lane repeats the single-patch sequence: the float bin, its float
// difference to the model's bin, widened, squared, divided by the widened
// bin, added unless the bin is 0.
void chiSquareBatch(const Batch& batch, const Model& m, float* out) {
  const __m128 vscale = _mm_setr_ps(batch.scale[0], batch.scale[1], batch.scale[2], batch.scale[3]);
  const __m128d epsilon = _mm_set1_pd(DBL_EPSILON);
  __m128d sum01 = _mm_setzero_pd(), sum23 = _mm_setzero_pd();
  forGroupsOccupiedInAny(batch, [&](int group) {
    // Rows: patches; columns: the group's four bins. Transposed, each
    // vector holds one bin of the four patches.
    __m128 bins[kBatch];
    for (int n = 0; n < kBatch; ++n)
      bins[n] = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(batch.counts[n]->count) + group));
    _MM_TRANSPOSE4_PS(bins[0], bins[1], bins[2], bins[3]);
    const float* b = m.bin + group * 4;
    for (int j = 0; j < 4; ++j) {
      const __m128 p = _mm_mul_ps(bins[j], vscale);
      const __m128 diff = _mm_sub_ps(p, _mm_set1_ps(b[j]));
      for (const auto& [d, denom, sum] : {std::tuple(lowPair(diff), lowPair(p), &sum01),
                                          std::tuple(highPair(diff), highPair(p), &sum23)}) {
        const __m128d term = _mm_div_pd(_mm_mul_pd(d, d), denom);
        *sum = _mm_add_pd(*sum, _mm_and_pd(term, _mm_cmpgt_pd(denom, epsilon)));
      }
    }
  });
  double sums[kBatch];
  _mm_storeu_pd(sums, sum01);
  _mm_storeu_pd(sums + 2, sum23);
  for (int n = 0; n < kBatch; ++n) out[n] = static_cast<float>(sums[n]);
}

void intersectionBatch(const Batch& batch, const Model& m, float* out) {
  __m128 vscale[kBatch];
  __m128d sum[kBatch];
  for (int n = 0; n < kBatch; ++n) {
    vscale[n] = _mm_set1_ps(batch.scale[n]);
    sum[n] = _mm_setzero_pd();
  }
  // Where the model is 0 the minimum is +0.0: only groups the model
  // occupies change a sum.
  forGroupsOccupiedInAny(
      batch,
      [&](int group) {
        const __m128 b = modelValues(m, group);
        for (int n = 0; n < kBatch; ++n) {
          const __m128 v = _mm_min_ps(groupValues(*batch.counts[n], group, vscale[n]), b);
          sum[n] = _mm_add_pd(sum[n], _mm_add_pd(lowPair(v), highPair(v)));
        }
      },
      m.occupiedGroups);
  for (int n = 0; n < kBatch; ++n) out[n] = static_cast<float>(laneSum(sum[n]));
}

void bhattacharyyaBatch(const Batch& batch, const Model& m, float* out) {
  __m128 vscale[kBatch];
  __m128d sum[kBatch], s1[kBatch];
  for (int n = 0; n < kBatch; ++n) {
    vscale[n] = _mm_set1_ps(batch.scale[n]);
    sum[n] = s1[n] = _mm_setzero_pd();
  }
  // Where the model is 0 the root is +0.0: the square roots, the costly
  // part, are taken only for pairs of bins the model occupies.
  forGroupsOccupiedInAny(batch, [&](int group) {
    const __m128 b = modelValues(m, group);
    const __m128d bLow = lowPair(b), bHigh = highPair(b);
    const bool modelLow = m.pairOccupied(2 * group), modelHigh = m.pairOccupied(2 * group + 1);
    for (int n = 0; n < kBatch; ++n) {
      const __m128 a = groupValues(*batch.counts[n], group, vscale[n]);
      const __m128d aLow = lowPair(a), aHigh = highPair(a);
      // Both counts of a pair in one 64-bit word: 0 when the patch has
      // neither bin.
      std::uint64_t pairs[2];
      std::memcpy(pairs, batch.counts[n]->count + group * 4, sizeof pairs);
      if (modelLow && pairs[0] != 0) sum[n] = _mm_add_pd(sum[n], _mm_sqrt_pd(_mm_mul_pd(aLow, bLow)));
      s1[n] = _mm_add_pd(s1[n], aLow);
      if (modelHigh && pairs[1] != 0) sum[n] = _mm_add_pd(sum[n], _mm_sqrt_pd(_mm_mul_pd(aHigh, bHigh)));
      s1[n] = _mm_add_pd(s1[n], aHigh);
    }
  });
  for (int n = 0; n < kBatch; ++n) {
    const double result = laneSum(sum[n]);
    double scale = laneSum(s1[n]) * m.s2;
    scale = std::fabs(scale) > FLT_EPSILON ? 1. / std::sqrt(scale) : 1.;
    out[n] = static_cast<float>(std::sqrt(std::max(1. - result * scale, 0.)));
  }
}

template <double (*Compare)(const PatchCounts&, float, const Model&),
          void (*CompareBatch)(const Batch&, const Model&, float*)>
void slide(const cv::Mat& bins, cv::Size patch, const Model& model, double factor, cv::Mat& result) {
  const int area = patch.area();
  // The library's normalisation: the total in double, 1 when empty, the
  // factor over it rounded to single precision.
  auto scaleOf = [&](const PatchCounts& counts) {
    const int total = area - counts.count[kOutside];
    return static_cast<float>(factor / (total == 0 ? 1.0 : static_cast<double>(total)));
  };

  // Bands of result rows on the library's threads. A band counts its first
  // patches afresh and slides from there; counts are integers, so every
  // patch gets the same counts, and hence the same value, as in one pass
  // from the top.
  auto band = [&](const cv::Range& rows) {
    // Histogram of rows [y, y + height) of each picture column.
    std::vector<PatchCounts> columns(static_cast<size_t>(bins.cols));
    for (int y = rows.start; y < rows.start + patch.height; ++y) {
      const uint16_t* bin = bins.ptr<uint16_t>(y);
      for (int x = 0; x < bins.cols; ++x) ++columns[static_cast<size_t>(x)].count[bin[x]];
    }
    for (int y = rows.start; y < rows.end; ++y) {
      if (y > rows.start) {
        // Row y - 1 leaves every column histogram, row y - 1 + height enters.
        const uint16_t* leaving = bins.ptr<uint16_t>(y - 1);
        const uint16_t* entering = bins.ptr<uint16_t>(y - 1 + patch.height);
        for (int x = 0; x < bins.cols; ++x) {
          --columns[static_cast<size_t>(x)].count[leaving[x]];
          ++columns[static_cast<size_t>(x)].count[entering[x]];
        }
      }
      // The patch at x from the one at x - 1: column x - 1 leaves, column
      // x - 1 + width enters.
      auto step = [&](PatchCounts& to, const PatchCounts& from, int x) {
        to.setSum(from, columns[static_cast<size_t>(x - 1 + patch.width)], columns[static_cast<size_t>(x - 1)]);
      };
      float* out = result.ptr<float>(y);
      PatchCounts patches[kBatch];
      const PatchCounts none;
      patches[0] = none;  // the patch at x = 0
      for (int x = 0; x < patch.width; ++x) patches[0].setSum(patches[0], columns[static_cast<size_t>(x)], none);
      int x = 0;
      for (; x + kBatch <= result.cols; x += kBatch) {
        Batch batch;
        for (int n = 0; n < kBatch; ++n) {
          if (n > 0) step(patches[n], patches[n - 1], x + n);
          batch.counts[n] = &patches[n];
          batch.scale[n] = scaleOf(patches[n]);
        }
        CompareBatch(batch, model, out + x);
        if (x + kBatch < result.cols) step(patches[0], patches[kBatch - 1], x + kBatch);
      }
      for (; x < result.cols; ++x) {
        if (x % kBatch != 0) step(patches[0], patches[0], x);
        out[x] = static_cast<float>(Compare(patches[0], scaleOf(patches[0]), model));
      }
    }
  };
  const int bands = std::max(1, std::min(result.rows / kPatchRowsPerBand, kBandsPerThread * cv::getNumThreads()));
  cv::parallel_for_(cv::Range(0, result.rows), band, bands);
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
  const cv::Mat bins = binImageOf(planes);
  result.create(size.height - patch.height + 1, size.width - patch.width + 1, CV_32FC1);
  switch (method) {
    case kCorrelation: slide<correlation, correlationBatch>(bins, patch, m, factor, result); break;
    case kChiSquare: slide<chiSquare, chiSquareBatch>(bins, patch, m, factor, result); break;
    case kIntersection: slide<intersection, intersectionBatch>(bins, patch, m, factor, result); break;
    default: slide<bhattacharyya, bhattacharyyaBatch>(bins, patch, m, factor, result); break;
  }
}

}  // namespace huepatch
