#pragma once
// The codebook's per-pixel kernels, inline so that the whole-image passes
// (codebook.cpp, seen_ranges.cpp) run them without a call per pixel. Each
// rule has its one home here: the learning update (a per-channel loop and,
// where the machine has byte vectors, a three-channel version that agrees
// with it field by field), the staleness step of an update, and the test of
// a value against an element's seen range widened by the sides.

#include "scenelearn/codebook.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every kernel is inlined where it is used: a call per pixel would cost as
// much as a kernel's work, and a kernel used twice in one file (once by the
// per-pixel operation, once by a whole-image pass) is not inlined otherwise.
#define SCENELEARN_KERNEL [[gnu::always_inline]] inline

namespace scenelearn {
namespace kernels {

// c ? a : b without a branch (the compiler turns a plain conditional into
// jumps, which mispredict on noisy pixels).
SCENELEARN_KERNEL int select(bool c, int a, int b) { return b ^ ((a ^ b) & -static_cast<int>(c)); }

// The staleness step of an update at `now` (the book's new updateCount)
// over the `n` elements that were there before it, the match included (its
// gap is then 0): each keeps the longest gap since its last match.
SCENELEARN_KERNEL void noteMisses(CodeElement* e, std::size_t n, int now) {
  for (std::size_t i = 0; i < n; ++i) {
    const int gap = now - e[i].lastMatch;
    if (e[i].longestMiss < gap) e[i].longestMiss = gap;
  }
}

// Whether value v lies within seenLow - lo .. seenHigh + hi on each of the
// first C channels. Every channel is tested (the same answer as stopping at
// the first that fails, without branches); seenLow - v <= lo and
// v - seenHigh <= hi are the same test for every side value, and no side
// (however large) can overflow.
template <int C>
SCENELEARN_KERNEL bool seenRangeHolds(const std::uint8_t* seenLow, const std::uint8_t* seenHigh, const int* v,
                                      const int* lo, const int* hi) {
  bool inside = true;
  for (int k = 0; k < C; ++k) inside &= (seenLow[k] - v[k] <= lo[k]) & (v[k] - seenHigh[k] <= hi[k]);
  return inside;
}

// cbUpdate on the first C channels, one channel at a time.
template <int C>
SCENELEARN_KERNEL int updateN(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds) {
  // Copies first: the pixel bytes could alias the book, which would make the
  // compiler reload them after every store into an element.
  int v[3] = {0, 0, 0};
  int high[3] = {0, 0, 0};
  int low[3] = {0, 0, 0};
  for (int k = 0; k < C; ++k) {
    v[k] = pixel[k];
    // In 64 bits: any int bound is taken as given without overflowing.
    const long long h = static_cast<long long>(v[k]) + learnBounds[k];
    const long long l = static_cast<long long>(v[k]) - learnBounds[k];
    high[k] = static_cast<int>(h > 255 ? 255 : h);
    low[k] = static_cast<int>(l < 0 ? 0 : l);
  }

  const std::size_t n = book.size();
  if (n == 0) book.updateCount = 0;
  const int now = ++book.updateCount;
  CodeElement* e = book.begin();
  std::size_t found = n;
  for (std::size_t i = 0; i < n; ++i) {
    bool inside = true;
    for (int k = 0; k < C; ++k) inside &= (e[i].boxLow[k] <= v[k]) & (v[k] <= e[i].boxHigh[k]);
    if (inside) {
      found = i;
      break;
    }
  }
  if (found < n) e[found].lastMatch = now;
  noteMisses(e, n, now);
  if (found == n) {
    CodeElement fresh{};
    for (int k = 0; k < C; ++k) {
      fresh.boxHigh[k] = static_cast<std::uint8_t>(high[k]);
      fresh.boxLow[k] = static_cast<std::uint8_t>(low[k]);
      fresh.seenHigh[k] = static_cast<std::uint8_t>(v[k]);
      fresh.seenLow[k] = static_cast<std::uint8_t>(v[k]);
    }
    fresh.lastMatch = now;
    fresh.longestMiss = 0;
    book.append(fresh);  // its box already sits at the limits
    return static_cast<int>(n);
  }
  // The match: take the value into the seen range (raise the
  // high, or else lower the low), and move each box edge one level towards
  // the current limits. Written as selects: with sensor noise these
  // conditions are unpredictable.
  CodeElement& m = e[found];
  for (int k = 0; k < C; ++k) {
    const int sh = m.seenHigh[k];
    const int sl = m.seenLow[k];
    const int bh = m.boxHigh[k];
    const int bl = m.boxLow[k];
    const bool above = v[k] > sh;
    m.seenHigh[k] = static_cast<std::uint8_t>(select(above, v[k], sh));
    m.seenLow[k] = static_cast<std::uint8_t>(select(above, sl, select(v[k] < sl, v[k], sl)));
    m.boxHigh[k] = static_cast<std::uint8_t>(bh + (bh < high[k]));
    m.boxLow[k] = static_cast<std::uint8_t>(bl - (bl > low[k]));
  }
  return static_cast<int>(found);
}

#if defined(__SSE2__)
// Three channels with byte vectors. An element's first 12 bytes are
// boxHigh, boxLow, seenHigh and seenLow, 3 bytes each; one vector holds them
// all, and the pixel (and the learning bounds) repeated four times line up
// with them, so each step of the update is one or two saturating byte
// operations for all four arrays at once.

// Bytes b0 b1 b2 (w = b0 | b1 << 8 | b2 << 16) repeated in bytes 0..11.
SCENELEARN_KERNEL __m128i repeat3(std::uint32_t w) {
  const std::uint64_t w64 = w;
  const std::uint64_t low = w64 | (w64 << 24) | (w64 << 48);
  const std::uint64_t high = (w64 >> 16) | (w64 << 8);
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

SCENELEARN_KERNEL __m128i loadBoxes(const CodeElement& e) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&e));
}

SCENELEARN_KERNEL int update3(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds) {
  // Bounds outside one byte do not fit the saturating arithmetic.
  if (static_cast<unsigned>(learnBounds[0]) > 255u || static_cast<unsigned>(learnBounds[1]) > 255u ||
      static_cast<unsigned>(learnBounds[2]) > 255u)
    return updateN<3>(pixel, book, learnBounds);

  const __m128i v = repeat3(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16));
  const __m128i bounds = repeat3(static_cast<std::uint32_t>(learnBounds[0] | (learnBounds[1] << 8) |
                                                            (learnBounds[2] << 16)));
  const __m128i boxHighBytes = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i boxLowBytes = _mm_setr_epi8(0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i seenHighBytes = _mm_setr_epi8(0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0);
  const __m128i seenLowBytes = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0);
  // The clamped limits p + bound (over the boxHigh bytes) and p - bound (over
  // the boxLow bytes).
  const __m128i limits = _mm_or_si128(_mm_and_si128(_mm_adds_epu8(v, bounds), boxHighBytes),
                                      _mm_and_si128(_mm_subs_epu8(v, bounds), boxLowBytes));

  const std::size_t n = book.size();
  if (n == 0) book.updateCount = 0;
  const int now = ++book.updateCount;
  CodeElement* e = book.begin();
  std::size_t found = n;
  __m128i boxes = _mm_setzero_si128();
  __m128i notAbove = _mm_setzero_si128();  // bytes where p <= the element's byte
  for (std::size_t i = 0; i < n; ++i) {
    boxes = loadBoxes(e[i]);
    notAbove = _mm_cmpeq_epi8(_mm_max_epu8(v, boxes), boxes);
    const __m128i notBelow = _mm_cmpeq_epi8(_mm_min_epu8(v, boxes), boxes);  // p >= byte
    if ((_mm_movemask_epi8(notAbove) & 0x07) == 0x07 && (_mm_movemask_epi8(notBelow) & 0x38) == 0x38) {
      found = i;
      break;
    }
  }

  if (found == n) {
    const __m128i fresh =
        _mm_or_si128(limits, _mm_and_si128(v, _mm_or_si128(seenHighBytes, seenLowBytes)));
    CodeElement element;
    std::memcpy(&element, &fresh, 12);
    element.lastMatch = now;
    element.longestMiss = 0;
    noteMisses(e, n, now);
    book.append(element);  // its box already sits at the limits
    return static_cast<int>(n);
  }

  // Boxes: one step towards the limits, min(edge + 1, max(edge, limit)) up
  // and max(edge - 1, min(edge, limit)) down. Seen range: the high takes
  // max(high, p); the low takes min(low, p) unless p was above the high.
  const __m128i one = _mm_set1_epi8(1);
  const __m128i grownHigh = _mm_min_epu8(_mm_adds_epu8(boxes, one), _mm_max_epu8(boxes, limits));
  const __m128i grownLow = _mm_max_epu8(_mm_subs_epu8(boxes, one), _mm_min_epu8(boxes, limits));
  const __m128i seenHigh = _mm_max_epu8(boxes, v);
  const __m128i aboveHigh = _mm_slli_si128(_mm_andnot_si128(notAbove, seenHighBytes), 3);
  const __m128i seenLow =
      _mm_or_si128(_mm_and_si128(aboveHigh, boxes), _mm_andnot_si128(aboveHigh, _mm_min_epu8(boxes, v)));
  const __m128i updated = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(grownHigh, boxHighBytes), _mm_and_si128(grownLow, boxLowBytes)),
      _mm_or_si128(_mm_and_si128(seenHigh, seenHighBytes), _mm_and_si128(seenLow, seenLowBytes)));
  CodeElement& m = e[found];
  std::memcpy(&m, &updated, 12);
  m.lastMatch = now;
  noteMisses(e, n, now);
  return static_cast<int>(found);
}
#endif

// cbUpdate: the per-channel loop for one or two channels, the byte vectors
// (where there are any) for three.
SCENELEARN_KERNEL int update(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds, int channelCount) {
  switch (channelCount) {
    case 1:
      return updateN<1>(pixel, book, learnBounds);
    case 2:
      return updateN<2>(pixel, book, learnBounds);
    default:
#if defined(__SSE2__)
      return update3(pixel, book, learnBounds);
#else
      return updateN<3>(pixel, book, learnBounds);
#endif
  }
}

template <int C>
SCENELEARN_KERNEL std::uint8_t foregroundN(const std::uint8_t* p, const CodeBook& book,
                                           const CodeBookSides& sides) {
  int lo[3], hi[3], v[3];
  for (int k = 0; k < C; ++k) {
    lo[k] = sides.low[k];
    hi[k] = sides.high[k];
    v[k] = p[k];
  }
  for (const CodeElement& e : book) {
    if (seenRangeHolds<C>(e.seenLow, e.seenHigh, v, lo, hi)) return 0;
  }
  return 255;
}

// cbForeground.
SCENELEARN_KERNEL std::uint8_t foreground(const std::uint8_t* pixel, const CodeBook& book, int channelCount,
                                          const CodeBookSides& sides) {
  switch (channelCount) {
    case 1:
      return foregroundN<1>(pixel, book, sides);
    case 2:
      return foregroundN<2>(pixel, book, sides);
    default:
      return foregroundN<3>(pixel, book, sides);
  }
}

}  // namespace kernels
}  // namespace scenelearn

#undef SCENELEARN_KERNEL
