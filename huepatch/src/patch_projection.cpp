#include "huepatch/patch_projection.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// The comparison sums below repeat, operation for operation, the order in
// which the library's histogram comparison adds them on this platform (SSE2
// baseline, two double lanes: even bins in lane 0, odd bins in lane 1,
// taken in groups of four bins). Adding the +0.0 contributions of empty bins
// changes no sum, so groups of four empty patch bins are skipped, and the
// model's own sums are taken once. This file is built without contraction
// of multiply-add, so every product is rounded where the library rounds it.

namespace huepatch {
namespace {

constexpr int kBins = kHueBins * kSatBins;  // 256, hue-major like the matrix
constexpr int kGroups = kBins / 4;
constexpr uint16_t kOutside = kBins;  // pseudo-bin of pixels outside the ranges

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
// value lies outside its range.
cv::Mat_<uint16_t> binsOf(const HueSatPlanes& planes) {
  int hueTable[256], satTable[256];
  axisTable(kHueBins, kHueLow, kHueHigh, hueTable);
  axisTable(kSatBins, kSatLow, kSatHigh, satTable);
  cv::Mat_<uint16_t> bins(planes.hue.size());
  for (int y = 0; y < bins.rows; ++y) {
    const uchar* h = planes.hue.ptr<uchar>(y);
    const uchar* s = planes.sat.ptr<uchar>(y);
    uint16_t* out = bins[y];
    for (int x = 0; x < bins.cols; ++x) {
      const int hb = hueTable[h[x]];
      const int sb = satTable[s[x]];
      out[x] = (hb < 0 || sb < 0) ? kOutside : static_cast<uint16_t>(hb * kSatBins + sb);
    }
  }
  return bins;
}

// Counts of one patch, with a bit per bin that is occupied. The outside
// pseudo-bin gets a bit too (in the last word), which is never read; that
// keeps add() and remove() free of a test.
struct PatchCounts {
  int count[kBins + 1] = {};
  uint64_t occupied[kBins / 64 + 1] = {};

  void add(uint16_t bin) {
    if (count[bin]++ == 0) occupied[bin >> 6] |= uint64_t{1} << (bin & 63);
  }
  void remove(uint16_t bin) {
    if (--count[bin] == 0) occupied[bin >> 6] &= ~(uint64_t{1} << (bin & 63));
  }
  // Calls fn(group) for each group of four bins with at least one pixel,
  // in ascending order.
  template <typename Fn>
  void forOccupiedGroups(Fn&& fn) const {
    for (int word = 0; word < kBins / 64; ++word) {
      uint64_t bits = occupied[word];
      while (bits != 0) {
        const int bit = __builtin_ctzll(bits);
        fn((word * 64 + bit) >> 2);
        bits &= ~(uint64_t{0xF} << (bit & ~3));
      }
    }
  }
};

// The model histogram, normalised, and the sums over it alone.
struct Model {
  float bin[kBins];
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

// The normalised patch bins of one group: count * (float)(factor / total),
// in single precision.
inline void groupValues(const PatchCounts& counts, int group, float scale, double out[4]) {
  const int* c = counts.count + group * 4;
  for (int j = 0; j < 4; ++j) out[j] = static_cast<float>(c[j]) * scale;
}

double correlation(const PatchCounts& counts, float scale, const Model& m) {
  double s12[2] = {0, 0}, s11[2] = {0, 0}, s1[2] = {0, 0};
  counts.forOccupiedGroups([&](int group) {
    double a[4];
    groupValues(counts, group, scale, a);
    const float* b = m.bin + group * 4;
    for (int j = 0; j < 4; ++j) {
      const int lane = j & 1;
      s12[lane] = a[j] * static_cast<double>(b[j]) + s12[lane];
      s11[lane] = a[j] * a[j] + s11[lane];
      s1[lane] += a[j];
    }
  });
  const double sum12 = s12[0] + s12[1];
  const double sum11 = s11[0] + s11[1];
  const double sum1 = s1[0] + s1[1];
  const double total = 1. / kBins;
  const double num = sum12 - sum1 * m.s2 * total;
  const double denom2 = (sum11 - sum1 * sum1 * total) * (m.s22 - m.s2 * m.s2 * total);
  return std::abs(denom2) > DBL_EPSILON ? num / std::sqrt(denom2) : 1.;
}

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
  double lane[2] = {0, 0};
  counts.forOccupiedGroups([&](int group) {
    const int* c = counts.count + group * 4;
    const float* b = m.bin + group * 4;
    float v[4];
    for (int j = 0; j < 4; ++j) v[j] = std::min(static_cast<float>(c[j]) * scale, b[j]);
    lane[0] += static_cast<double>(v[0]) + static_cast<double>(v[2]);
    lane[1] += static_cast<double>(v[1]) + static_cast<double>(v[3]);
  });
  return lane[0] + lane[1];
}

double bhattacharyya(const PatchCounts& counts, float scale, const Model& m) {
  double sum[2] = {0, 0}, s1[2] = {0, 0};
  counts.forOccupiedGroups([&](int group) {
    double a[4];
    groupValues(counts, group, scale, a);
    const float* b = m.bin + group * 4;
    for (int j = 0; j < 4; ++j) {
      const int lane = j & 1;
      sum[lane] += std::sqrt(a[j] * static_cast<double>(b[j]));
      s1[lane] += a[j];
    }
  });
  const double result = sum[0] + sum[1];
  double s = (s1[0] + s1[1]) * m.s2;
  s = std::fabs(s) > FLT_EPSILON ? 1. / std::sqrt(s) : 1.;
  return std::sqrt(std::max(1. - result * s, 0.));
}

template <double (*Compare)(const PatchCounts&, float, const Model&)>
void slide(const cv::Mat_<uint16_t>& bins, cv::Size patch, const Model& model, double factor, cv::Mat& result) {
  const int area = patch.area();
  PatchCounts rowStart;
  for (int y = 0; y < patch.height; ++y) {
    for (int x = 0; x < patch.width; ++x) rowStart.add(bins(y, x));
  }
  const size_t stride = bins.step1();
  auto value = [&](const PatchCounts& counts) {
    // The library's normalisation: the total in double, 1 when empty, the
    // factor over it rounded to single precision.
    const int total = area - counts.count[kOutside];
    const float scale = static_cast<float>(factor / (total == 0 ? 1.0 : static_cast<double>(total)));
    return static_cast<float>(Compare(counts, scale, model));
  };

  for (int y = 0; y < result.rows; ++y) {
    if (y > 0) {
      const uint16_t* leaving = bins[y - 1];
      const uint16_t* entering = bins[y - 1 + patch.height];
      for (int x = 0; x < patch.width; ++x) {
        if (leaving[x] == entering[x]) continue;
        rowStart.remove(leaving[x]);
        rowStart.add(entering[x]);
      }
    }
    PatchCounts counts = rowStart;
    float* out = result.ptr<float>(y);
    out[0] = value(counts);
    for (int x = 1; x < result.cols; ++x) {
      // Column x - 1 leaves the patch, column x - 1 + width enters it.
      const uint16_t* leaving = bins[y] + (x - 1);
      const uint16_t* entering = leaving + patch.width;
      for (int r = 0; r < patch.height; ++r, leaving += stride, entering += stride) {
        if (*leaving == *entering) continue;
        counts.remove(*leaving);
        counts.add(*entering);
      }
      out[x] = value(counts);
    }
  }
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
  const cv::Mat_<uint16_t> bins = binsOf(planes);
  result.create(size.height - patch.height + 1, size.width - patch.width + 1, CV_32FC1);
  switch (method) {
    case kCorrelation: slide<correlation>(bins, patch, m, factor, result); break;
    case kChiSquare: slide<chiSquare>(bins, patch, m, factor, result); break;
    case kIntersection: slide<intersection>(bins, patch, m, factor, result); break;
    default: slide<bhattacharyya>(bins, patch, m, factor, result); break;
  }
}

}  // namespace huepatch
