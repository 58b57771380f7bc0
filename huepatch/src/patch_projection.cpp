#include "huepatch/patch_projection.hpp"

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
// A column segment is walked run by run when it has fewer than one run per
// this many pixels; otherwise pixel by pixel.
constexpr int kRunsPerPixelWalk = 6;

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
  std::vector<int> runStarts;  // runs that start in rows 0 .. y of column x

  const uint16_t* binColumn(int x) const { return bin.data() + static_cast<size_t>(x) * rows; }
  const int* runColumn(int x) const { return runEnd.data() + static_cast<size_t>(x) * rows; }
  // Runs of equal bins in rows [top, bottom) of column x.
  int runsIn(int x, int top, int bottom) const {
    const int* starts = runStarts.data() + static_cast<size_t>(x) * rows;
    return starts[bottom - 1] - starts[top] + 1;
  }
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
  columns.runStarts.resize(columns.bin.size());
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
          int* starts = columns.runStarts.data() + static_cast<size_t>(x) * rows;
          starts[0] = 1;
          for (int y = 1; y < rows; ++y) starts[y] = starts[y - 1] + (bin[y] != bin[y - 1]);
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

// Moves the patch one column right: column `out` leaves rows [top, bottom),
// column `in` enters. Walking run by run pays when runs are long (drawn
// pictures, flat areas); in a photograph most runs are a pixel or two, and
// one plain update per pixel, without the unpredictable run ends, is
// cheaper.
inline void slideColumns(int* count, const BinColumns& columns, int out, int in, int top, int bottom) {
  const int height = bottom - top;
  if ((columns.runsIn(out, top, bottom) + columns.runsIn(in, top, bottom)) * kRunsPerPixelWalk < 2 * height) {
    moveSegment(count, columns.binColumn(out), columns.runColumn(out), top, bottom, -1);
    moveSegment(count, columns.binColumn(in), columns.runColumn(in), top, bottom, +1);
    return;
  }
  const uint16_t* leaving = columns.binColumn(out) + top;
  const uint16_t* entering = columns.binColumn(in) + top;
  for (int k = 0; k < height; ++k) {
    --count[leaving[k]];
    ++count[entering[k]];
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
// the batch, in ascending order.
template <typename Fn>
void forGroupsOccupiedInAny(const Batch& batch, Fn&& fn) {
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
    unsigned occupied = ~empty & 0xFFFFu;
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
  forGroupsOccupiedInAny(batch, [&](int group) {
    const __m128 b = modelValues(m, group);
    for (int n = 0; n < kBatch; ++n) {
      const __m128 v = _mm_min_ps(groupValues(*batch.counts[n], group, vscale[n]), b);
      sum[n] = _mm_add_pd(sum[n], _mm_add_pd(lowPair(v), highPair(v)));
    }
  });
  for (int n = 0; n < kBatch; ++n) out[n] = static_cast<float>(laneSum(sum[n]));
}

void bhattacharyyaBatch(const Batch& batch, const Model& m, float* out) {
  __m128 vscale[kBatch];
  __m128d sum[kBatch], s1[kBatch];
  for (int n = 0; n < kBatch; ++n) {
    vscale[n] = _mm_set1_ps(batch.scale[n]);
    sum[n] = s1[n] = _mm_setzero_pd();
  }
  forGroupsOccupiedInAny(batch, [&](int group) {
    const __m128 b = modelValues(m, group);
    const __m128d bLow = lowPair(b), bHigh = highPair(b);
    for (int n = 0; n < kBatch; ++n) {
      const __m128 a = groupValues(*batch.counts[n], group, vscale[n]);
      for (const auto& [ad, bd] : {std::pair(lowPair(a), bLow), std::pair(highPair(a), bHigh)}) {
        sum[n] = _mm_add_pd(sum[n], _mm_sqrt_pd(_mm_mul_pd(ad, bd)));
        s1[n] = _mm_add_pd(s1[n], ad);
      }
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
void slide(const BinColumns& columns, cv::Size patch, const Model& model, double factor, cv::Mat& result) {
  const int area = patch.area();
  // The library's normalisation: the total in double, 1 when empty, the
  // factor over it rounded to single precision.
  auto scaleOf = [&](const PatchCounts& counts) {
    const int total = area - counts.count[kOutside];
    return static_cast<float>(factor / (total == 0 ? 1.0 : static_cast<double>(total)));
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
      // Column x - 1 leaves the patch, column x - 1 + width enters it.
      auto step = [&](PatchCounts& counts, int x) {
        slideColumns(counts.count, columns, x - 1, x - 1 + patch.width, y, y + patch.height);
      };
      float* out = result.ptr<float>(y);
      PatchCounts patches[kBatch];
      patches[0] = rowStart;  // the patch at x
      int x = 0;
      for (; x + kBatch <= result.cols; x += kBatch) {
        Batch batch;
        for (int n = 0; n < kBatch; ++n) {
          if (n > 0) {
            patches[n] = patches[n - 1];
            step(patches[n], x + n);
          }
          batch.counts[n] = &patches[n];
          batch.scale[n] = scaleOf(patches[n]);
        }
        CompareBatch(batch, model, out + x);
        if (x + kBatch < result.cols) {
          patches[0] = patches[kBatch - 1];
          step(patches[0], x + kBatch);
        }
      }
      for (; x < result.cols; ++x) {
        if (x % kBatch != 0) step(patches[0], x);
        out[x] = static_cast<float>(Compare(patches[0], scaleOf(patches[0]), model));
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
    case kCorrelation: slide<correlation, correlationBatch>(columns, patch, m, factor, result); break;
    case kChiSquare: slide<chiSquare, chiSquareBatch>(columns, patch, m, factor, result); break;
    case kIntersection: slide<intersection, intersectionBatch>(columns, patch, m, factor, result); break;
    default: slide<bhattacharyya, bhattacharyyaBatch>(columns, patch, m, factor, result); break;
  }
}

}  // namespace huepatch
