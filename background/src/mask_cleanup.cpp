#include "background/mask_cleanup.hpp"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace background {
namespace {

using Outline = std::vector<cv::Point>;

// The opening and closing only decide which pixels stay foreground: the
// mask is redrawn from zero afterwards, and the contour finder sees nonzero
// pixels only. On that question a 3 x 3 erosion (minimum) is the AND of the
// neighbourhood and a dilation (maximum) its OR, with pixels outside the
// image left out, as the library's default border for each does. So the
// four steps run on the mask packed to one bit per pixel, 64 pixels a word.
using Word = std::uint64_t;
constexpr int kWordBits = 64;

// Rows per task of the whole-image passes.
constexpr int kRowsPerStripe = 32;

// Rows of the packed input each side of a stripe that its four steps read.
constexpr int kStepMargin = 4 * kCleanupIterations;

static_assert(kCleanupIterations == 1, "the packed steps do one 3 x 3 erosion or dilation each");

// A rectangle of the opened and closed mask with background all round it,
// with what the contour search finds in it. No contour crosses background
// that runs across the whole rectangle, so each piece is searched on its
// own, and the pieces of all masks at the same time.
struct Piece {
  cv::Rect area;
  std::vector<Outline> contours;  // outer contours found in the piece
  std::vector<Outline> outlines;  // surviving outlines; only the first `outlineCount` are valid
  std::size_t outlineCount = 0;
};

// Shape of the packed mask: pixel x of a row is bit x % 64 of word x / 64;
// the bits past the last column are 0.
struct Packing {
  int rows = 0;
  int cols = 0;
  int words = 0;      // per row
  Word lastUsed = 0;  // bits of a row's last word that hold pixels

  Packing() = default;
  Packing(int rows_, int cols_)
      : rows(rows_),
        cols(cols_),
        words((cols_ + kWordBits - 1) / kWordBits),
        lastUsed(cols_ % kWordBits == 0 ? ~Word(0) : (Word(1) << (cols_ % kWordBits)) - 1) {}
  cv::Size size() const { return cv::Size(cols, rows); }
};

// One mask of a call: where it comes from and where it goes, and what its
// passes keep between calls of one workspace (the buffers keep their size
// and the contour vectors their capacity, so a call on masks of the usual
// size allocates next to nothing).
struct MaskWork {
  const cv::Mat* source = nullptr;
  cv::Mat* cleaned = nullptr;
  Packing pk;
  std::vector<Word> packed;   // the source, `pk.words` words per row
  std::vector<int> rowStart;  // per row of the opened and closed mask: first foreground column, -1 for none
  std::vector<int> rowEnd;    // per row: one past the last foreground column
  std::vector<Word> opened;   // the opened and closed mask, packed as `packed`
  std::vector<Piece> pieces;  // only the first `pieceCount` are valid
  std::size_t pieceCount = 0;
};

// Scratch of one stripe's steps.
struct StripeScratch {
  std::vector<Word> first, second, third;
};

}  // namespace

// Everything a call works in; kept between the calls of one workspace.
struct CleanupWorkspace::State {
  std::vector<MaskWork> masks;  // only the first `maskCount` are valid
  int maskCount = 0;
  std::vector<StripeScratch> stripes;                   // one per stripe of the whole-image passes
  std::vector<std::pair<int, std::size_t>> pieceTasks;  // (mask, piece) of every piece of the call
  std::vector<Word> across;                             // the OR of a band's packed rows
  cv::Mat blob;                                        // one outline filled alone (all zero between uses)
};

struct CleanupWorkspaceAccess {
  static CleanupWorkspace::State& state(CleanupWorkspace& workspace) { return *workspace.state_; }
};

CleanupWorkspace::CleanupWorkspace() : state_(std::make_unique<State>()) {}
CleanupWorkspace::~CleanupWorkspace() = default;

namespace {

using CleanupState = CleanupWorkspace::State;

// Runs fn(work, rows, scratch) over horizontal stripes of every mask of the
// call on the library's threads (cv::setNumThreads), the masks' rows laid
// end to end so that the stripes of all masks share the threads; `scratch`
// belongs to the stripe. Each stripe writes only its own rows.
template <typename Fn>
void forEachStripe(CleanupState& s, Fn&& fn) {
  int total = 0;
  for (int m = 0; m < s.maskCount; ++m) total += s.masks[static_cast<std::size_t>(m)].pk.rows;
  const int stripes = std::max(1, total / kRowsPerStripe);
  if (s.stripes.size() < static_cast<std::size_t>(stripes)) s.stripes.resize(static_cast<std::size_t>(stripes));
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      const int top = static_cast<int>(static_cast<long long>(total) * i / stripes);
      const int bottom = static_cast<int>(static_cast<long long>(total) * (i + 1) / stripes);
      StripeScratch& scratch = s.stripes[static_cast<std::size_t>(i)];
      int m = 0;
      int first = 0;  // row of the whole where mask m starts
      while (first + s.masks[static_cast<std::size_t>(m)].pk.rows <= top)
        first += s.masks[static_cast<std::size_t>(m++)].pk.rows;
      for (int y = top; y < bottom; ++m) {
        MaskWork& work = s.masks[static_cast<std::size_t>(m)];
        const int end = std::min(bottom, first + work.pk.rows);
        fn(work, cv::Range(y - first, end - first), scratch);
        y = end;
        first += work.pk.rows;
      }
    }
  });
}

// Bits of row p[0 .. cols): 1 for every nonzero byte.
void packRow(const std::uint8_t* p, int cols, Word* out) {
  int x = 0;
  int k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + kWordBits <= cols; x += kWordBits, ++k) {
    Word word = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + 16 * part));
      const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
      word |= static_cast<Word>(~zeros & 0xFFFFu) << (16 * part);
    }
    out[k] = word;
  }
#endif
  for (; x < cols; x += kWordBits, ++k) {
    const int n = std::min(kWordBits, cols - x);
    Word word = 0;
    for (int j = 0; j < n; ++j) word |= static_cast<Word>(p[x + j] != 0) << j;
    out[k] = word;
  }
}

// The bytes (0 or 255) of every value of eight bits, pixel 0 from bit 0.
struct ByteSpread {
  std::uint8_t bytes[256][8];
  constexpr ByteSpread() : bytes() {
    for (int v = 0; v < 256; ++v)
      for (int j = 0; j < 8; ++j) bytes[v][j] = ((v >> j) & 1) != 0 ? 255 : 0;
  }
};
constexpr ByteSpread kSpread;

// Row p[0 .. cols) from its bits: 255 for a 1, 0 for a 0. Whole words go
// with sizes known at compile time, so the copies are plain stores.
void unpackRow(const Word* bits, int cols, std::uint8_t* p) {
  const int whole = cols / kWordBits;
  for (int k = 0; k < whole; ++k, p += kWordBits) {
    const Word word = bits[k];
    if (word == 0) {
      std::memset(p, 0, kWordBits);
    } else {
      for (int j = 0; j < kWordBits; j += 8) std::memcpy(p + j, kSpread.bytes[(word >> j) & 0xFF], 8);
    }
  }
  const int rest = cols - whole * kWordBits;
  if (rest == 0) return;
  std::uint8_t tail[kWordBits];
  for (int j = 0; j < kWordBits; j += 8) std::memcpy(tail + j, kSpread.bytes[(bits[whole] >> j) & 0xFF], 8);
  std::memcpy(p, tail, static_cast<std::size_t>(rest));
}

enum class Step { kErode, kDilate };

// Rows [top, bottom) of one 3 x 3 step into out (row `top` first), from the
// rows of `in` (row `inTop` first) next to them inside the image, which
// `in` must hold. Neighbours outside the image count as the step's neutral
// value (1 for erosion, 0 for dilation): they never change the result.
template <Step step>
void stepRows(const Word* in, int inTop, Word* out, int top, int bottom, const Packing& pk) {
  constexpr bool erode = step == Step::kErode;
  const auto join = [](Word a, Word b) { return erode ? (a & b) : (a | b); };
  const Word outside = erode ? ~Word(0) : Word(0);
  const int words = pk.words;
  for (int y = top; y < bottom; ++y) {
    const Word* mid = in + static_cast<std::ptrdiff_t>(y - inTop) * words;
    const Word* up = y > 0 ? mid - words : mid;
    const Word* down = y + 1 < pk.rows ? mid + words : mid;
    Word* o = out + static_cast<std::ptrdiff_t>(y - top) * words;
    // Down the columns first (a row outside the image is replaced by the
    // row itself, which changes nothing), then along the row: the clipped
    // 3 x 3 square is the product of its clipped column and row ranges.
    for (int k = 0; k < words; ++k) o[k] = join(join(up[k], mid[k]), down[k]);
    o[words - 1] = erode ? (o[words - 1] | ~pk.lastUsed) : (o[words - 1] & pk.lastUsed);
    Word previous = outside;  // word k - 1 before this pass changed it
    for (int k = 0; k < words; ++k) {
      const Word current = o[k];
      const Word next = k + 1 < words ? o[k + 1] : outside;
      const Word left = (current << 1) | (previous >> (kWordBits - 1));  // pixel x - 1 at bit x
      const Word right = (current >> 1) | (next << (kWordBits - 1));     // pixel x + 1 at bit x
      o[k] = join(join(current, left), right);
      previous = current;
    }
    o[words - 1] &= pk.lastUsed;
  }
}

int lowestBit(Word w) { return __builtin_ctzll(w); }
int highestBit(Word w) { return kWordBits - 1 - __builtin_clzll(w); }

// Opening and closing of rows `rows`, from the whole packed mask: erosion,
// dilation, dilation, erosion, each step on the rows the next one reads.
// Then the outermost rows and columns are cleared: the contour scanner of
// the library's scanning interface treats them as background (it clears
// them in the image it scans), where the whole-image finder pads instead;
// clearing them gives the outlines of the scanning interface, so blobs
// touching the edge come back one pixel in from it. The rows are written
// into the cleaned image as 0 and 255, and where each holds foreground is
// noted.
void openCloseStripe(MaskWork& work, const cv::Range& rows, StripeScratch& scratch) {
  const Packing& pk = work.pk;
  const auto span = [&](int margin) {
    return cv::Range(std::max(0, rows.start - margin), std::min(pk.rows, rows.end + margin));
  };
  const auto sized = [&](std::vector<Word>& buffer, const cv::Range& r) {
    buffer.resize(static_cast<std::size_t>(r.size()) * static_cast<std::size_t>(pk.words));
    return buffer.data();
  };
  const cv::Range r1 = span(kStepMargin - 1), r2 = span(kStepMargin - 2), r3 = span(kStepMargin - 3);
  Word* const b1 = sized(scratch.first, r1);
  Word* const b2 = sized(scratch.second, r2);
  Word* const b3 = sized(scratch.third, r3);
  Word* const b4 = work.opened.data() + static_cast<std::ptrdiff_t>(rows.start) * pk.words;
  stepRows<Step::kErode>(work.packed.data(), 0, b1, r1.start, r1.end, pk);
  stepRows<Step::kDilate>(b1, r1.start, b2, r2.start, r2.end, pk);
  stepRows<Step::kDilate>(b2, r2.start, b3, r3.start, r3.end, pk);
  stepRows<Step::kErode>(b3, r3.start, b4, rows.start, rows.end, pk);

  const int lastCol = pk.cols - 1;
  for (int y = rows.start; y < rows.end; ++y) {
    Word* bits = b4 + static_cast<std::ptrdiff_t>(y - rows.start) * pk.words;
    if (y == 0 || y == pk.rows - 1) {
      std::fill(bits, bits + pk.words, Word(0));
    } else {
      bits[0] &= ~Word(1);
      bits[lastCol / kWordBits] &= ~(Word(1) << (lastCol % kWordBits));
    }
    int start = -1, end = 0;
    for (int k = 0; k < pk.words; ++k) {
      if (bits[k] != 0) {
        start = k * kWordBits + lowestBit(bits[k]);
        break;
      }
    }
    if (start >= 0) {
      for (int k = pk.words - 1;; --k) {
        if (bits[k] != 0) {
          end = k * kWordBits + highestBit(bits[k]) + 1;
          break;
        }
      }
    }
    work.rowStart[static_cast<std::size_t>(y)] = start;
    work.rowEnd[static_cast<std::size_t>(y)] = end;
    unpackRow(bits, pk.cols, work.cleaned->ptr<std::uint8_t>(y));
  }
}

// First x in [from, limit) whose bit in `bits` is `value`, else limit.
// Bits past the last column are 0.
int findBit(const Word* bits, int from, int limit, bool value) {
  for (int k = from / kWordBits; k * kWordBits < limit; ++k) {
    Word w = value ? bits[k] : ~bits[k];
    if (k == from / kWordBits) w &= ~Word(0) << (from % kWordBits);
    if (w != 0) return std::min(limit, k * kWordBits + lowestBit(w));
  }
  return limit;
}

// Whether row `bits` holds foreground in columns [left, right).
bool anyBit(const Word* bits, int left, int right) { return findBit(bits, left, right, true) < right; }

void addPiece(MaskWork& work, const cv::Rect& area) {
  if (work.pieces.size() == work.pieceCount) work.pieces.emplace_back();
  work.pieces[work.pieceCount++].area = area;
}

// Splits the mask into bands of rows at the rows of background, each band
// reaching over the columns its foreground spans. With `splitColumns`, a
// band is split further at the columns of background that cross it, and
// each part keeps only the rows its foreground reaches: the pieces then
// come in no particular order.
void collectPieces(MaskWork& work, bool splitColumns, std::vector<Word>& across) {
  work.pieceCount = 0;
  const Packing& pk = work.pk;
  const std::vector<int>& starts = work.rowStart;
  const std::vector<int>& ends = work.rowEnd;
  const auto bitsOf = [&](int y) { return work.opened.data() + static_cast<std::ptrdiff_t>(y) * pk.words; };
  int y = 0;
  while (y < pk.rows) {
    if (starts[static_cast<std::size_t>(y)] < 0) {
      ++y;
      continue;
    }
    const int top = y;
    int left = starts[static_cast<std::size_t>(y)];
    int right = ends[static_cast<std::size_t>(y)];
    for (++y; y < pk.rows && starts[static_cast<std::size_t>(y)] >= 0; ++y) {
      left = std::min(left, starts[static_cast<std::size_t>(y)]);
      right = std::max(right, ends[static_cast<std::size_t>(y)]);
    }
    const int bottom = y;
    if (!splitColumns) {
      addPiece(work, cv::Rect(left, top, right - left, bottom - top));
      continue;
    }
    across.assign(static_cast<std::size_t>(pk.words), Word(0));
    for (int r = top; r < bottom; ++r) {
      const Word* bits = bitsOf(r);
      for (int k = 0; k < pk.words; ++k) across[static_cast<std::size_t>(k)] |= bits[k];
    }
    for (int x = left; x < right;) {
      const int x0 = findBit(across.data(), x, right, true);
      if (x0 == right) break;
      const int x1 = findBit(across.data(), x0, right, false);
      int t = top;
      while (!anyBit(bitsOf(t), x0, x1)) ++t;
      int b = bottom;
      while (!anyBit(bitsOf(b - 1), x0, x1)) --b;
      addPiece(work, cv::Rect(x0, t, x1 - x0, b - t));
      x = x1;
    }
  }
}

// Outer contours of the piece, the survivors of the perimeter filter
// replaced by their outlines, and the piece's rectangle redrawn from zero
// with those outlines. What is drawn stays inside the rectangle, since the
// outlines' points are points of the contours.
void cleanPiece(cv::Mat& mask, Piece& piece, bool approxPolygon, double limit) {
  cv::Mat area = mask(piece.area);
  cv::findContours(area, piece.contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, piece.area.tl());
  piece.outlineCount = 0;
  for (const Outline& contour : piece.contours) {
    const double perimeter = cv::arcLength(contour, true);
    if (limit > perimeter) continue;
    if (piece.outlines.size() == piece.outlineCount) piece.outlines.emplace_back();
    Outline& outline = piece.outlines[piece.outlineCount++];
    if (approxPolygon)
      cv::approxPolyDP(contour, outline, kApproxTolerance, true);
    else
      cv::convexHull(contour, outline, true, true);
  }
  area.setTo(0);
  for (std::size_t i = 0; i < piece.outlineCount; ++i)
    cv::drawContours(area, piece.outlines, static_cast<int>(i), cv::Scalar(255), cv::FILLED, cv::LINE_8,
                     cv::noArray(), 0, -piece.area.tl());
}

// Centroid of outline `index` drawn filled on its own into a zero image of
// the mask's size, truncated toward zero. Only the outline's bounding
// rectangle is drawn and measured: the fill never leaves it, so the moments
// equal those of the whole image after shifting by the rectangle's corner.
cv::Point filledCentroid(const std::vector<Outline>& outlines, int index, const cv::Rect& box, cv::Mat& blob) {
  cv::Mat roi = blob(box);
  cv::drawContours(roi, outlines, index, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), 0,
                   cv::Point(-box.x, -box.y));
  const cv::Moments m = cv::moments(roi, true);
  roi.setTo(0);
  if (m.m00 == 0) return box.tl();  // an outline that covers no pixel; cannot arise from a blob
  const double m10 = m.m10 + box.x * m.m00;
  const double m01 = m.m01 + box.y * m.m00;
  return cv::Point(static_cast<int>(m10 / m.m00), static_cast<int>(m01 / m.m00));
}

// (height + width) / scale in double. A scale of 0 makes the limit
// infinite, signed as the zero is, as the division would: +0 removes
// everything, -0 (like any negative scale) keeps everything.
double perimeterLimit(const cv::Size& size, float perimeterScale) {
  if (perimeterScale == 0.0f)
    return std::copysign(std::numeric_limits<double>::infinity(), static_cast<double>(perimeterScale));
  return static_cast<double>(size.height + size.width) / perimeterScale;
}

// The cleanup of every job, up to the redrawn masks; leaves the outlines of
// mask m in s.masks[m]. With `inFinderOrder` the pieces are whole bands, top
// to bottom, so that their outlines, the bottom band's first, come in the
// contour finder's order.
void cleanJobs(CleanupState& s, const CleanupJob* jobs, int jobCount, bool approxPolygon, float perimeterScale,
               bool inFinderOrder) {
  for (int j = 0; j < jobCount; ++j) {
    const cv::Mat& source = *jobs[j].source;
    CV_Assert(!source.empty() && source.type() == CV_8UC1);
  }
  if (s.masks.size() < static_cast<std::size_t>(jobCount)) s.masks.resize(static_cast<std::size_t>(jobCount));
  s.maskCount = jobCount;
  for (int j = 0; j < jobCount; ++j) {
    MaskWork& work = s.masks[static_cast<std::size_t>(j)];
    work.source = jobs[j].source;
    work.cleaned = jobs[j].cleaned;
    work.pk = Packing(work.source->rows, work.source->cols);
    const std::size_t words = static_cast<std::size_t>(work.pk.rows) * static_cast<std::size_t>(work.pk.words);
    work.packed.resize(words);
    work.opened.resize(words);
    work.rowStart.resize(static_cast<std::size_t>(work.pk.rows));
    work.rowEnd.resize(static_cast<std::size_t>(work.pk.rows));
  }

  // Every source is packed before any stripe writes its rows, since each
  // stripe reads the rows around its own (and a source may be its own
  // cleaned image).
  forEachStripe(s, [](MaskWork& work, const cv::Range& rows, StripeScratch&) {
    for (int y = rows.start; y < rows.end; ++y)
      packRow(work.source->ptr<std::uint8_t>(y), work.pk.cols,
              work.packed.data() + static_cast<std::ptrdiff_t>(y) * work.pk.words);
  });
  for (int m = 0; m < s.maskCount; ++m) {
    MaskWork& work = s.masks[static_cast<std::size_t>(m)];
    work.cleaned->create(work.pk.rows, work.pk.cols, CV_8UC1);
  }
  forEachStripe(s, [](MaskWork& work, const cv::Range& rows, StripeScratch& scratch) {
    openCloseStripe(work, rows, scratch);
  });

  // Outside the pieces the mask is background already; each piece clears
  // and redraws its rectangle. The pieces of all masks share the threads.
  s.pieceTasks.clear();
  for (int m = 0; m < s.maskCount; ++m) {
    MaskWork& work = s.masks[static_cast<std::size_t>(m)];
    collectPieces(work, !inFinderOrder, s.across);
    for (std::size_t i = 0; i < work.pieceCount; ++i) s.pieceTasks.emplace_back(m, i);
  }
  cv::parallel_for_(cv::Range(0, static_cast<int>(s.pieceTasks.size())), [&](const cv::Range& range) {
    for (int t = range.start; t < range.end; ++t) {
      const auto [m, i] = s.pieceTasks[static_cast<std::size_t>(t)];
      MaskWork& work = s.masks[static_cast<std::size_t>(m)];
      cleanPiece(*work.cleaned, work.pieces[i], approxPolygon, perimeterLimit(work.pk.size(), perimeterScale));
    }
  });
}

// The statistics of mask m after cleanJobs with `inFinderOrder`: the
// outlines of the bottom band first, each band's in the finder's order.
CleanupStatistics statisticsOf(CleanupState& s, int m, int capacity) {
  CleanupStatistics stats;
  const MaskWork& work = s.masks[static_cast<std::size_t>(m)];
  if (capacity <= 0) return stats;
  const cv::Size size = work.pk.size();
  if (s.blob.size() != size || s.blob.type() != CV_8UC1) s.blob = cv::Mat::zeros(size, CV_8UC1);
  for (std::size_t b = work.pieceCount; b-- > 0 && static_cast<int>(stats.boxes.size()) < capacity;) {
    const Piece& band = work.pieces[b];
    for (std::size_t i = 0; i < band.outlineCount && static_cast<int>(stats.boxes.size()) < capacity; ++i) {
      const cv::Rect box = cv::boundingRect(band.outlines[i]);
      stats.centroids.push_back(filledCentroid(band.outlines, static_cast<int>(i), box, s.blob));
      stats.boxes.push_back(box);
    }
  }
  return stats;
}

}  // namespace

CleanupStatistics cleanForegroundMask(cv::Mat& mask, const CleanupOptions& options, CleanupWorkspace& workspace) {
  return std::move(cleanForegroundMasks({{&mask, &mask}}, options, workspace).front());
}

CleanupStatistics cleanForegroundMask(cv::Mat& mask, const CleanupOptions& options) {
  CleanupWorkspace workspace;
  return cleanForegroundMask(mask, options, workspace);
}

std::vector<CleanupStatistics> cleanForegroundMasks(const std::vector<CleanupJob>& jobs, const CleanupOptions& options,
                                                    CleanupWorkspace& workspace) {
  CleanupState& s = CleanupWorkspaceAccess::state(workspace);
  const bool statistics = options.statistics && options.capacity > 0;
  cleanJobs(s, jobs.data(), static_cast<int>(jobs.size()), options.approxPolygon, options.perimeterScale, statistics);
  std::vector<CleanupStatistics> stats(jobs.size());
  if (statistics) {
    for (std::size_t j = 0; j < jobs.size(); ++j) stats[j] = statisticsOf(s, static_cast<int>(j), options.capacity);
  }
  return stats;
}

std::vector<CleanupStatistics> cleanForegroundMasks(const std::vector<CleanupJob>& jobs,
                                                    const CleanupOptions& options) {
  CleanupWorkspace workspace;
  return cleanForegroundMasks(jobs, options, workspace);
}

}  // namespace background
