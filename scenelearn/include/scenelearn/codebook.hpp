#pragma once
// Codebook background model.
//
// Every pixel has its own CodeBook: a short list of CodeElement boxes in
// colour space (three 8-bit channels, channel 0 first), learned from the
// values the pixel takes while the scene is still. After learning, a pixel
// value is background when, on every channel, it lies inside the range one
// of its elements has seen, widened by per-channel tolerances ("sides").
//
// The operations work on one pixel at a time so that a driver can walk a
// frame in a single pass; cbUpdate and cbForeground are inline for that
// reason. They check nothing: channelCount is 1..3, the parameter arrays hold
// at least channelCount entries, and the pixel has channelCount readable
// bytes. Channels at and above channelCount of an element are unused (0 in
// elements that cbUpdate appends).

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scenelearn {

// One box of a codebook. All arrays are indexed by channel.
struct CodeElement {
  std::uint8_t boxHigh[3];   // upper edge of the learning box (inclusive)
  std::uint8_t boxLow[3];    // lower edge of the learning box (inclusive)
  std::uint8_t seenHigh[3];  // highest value taken in
  std::uint8_t seenLow[3];   // lowest value taken in
  int lastMatch;             // the book's updateCount when last matched or made
  int longestMiss;           // longest run of updates without a match so far
};

// The elements of one pixel, in creation order, plus its update counter.
//
// Read access: size(), empty(), operator[](i) and begin()/end() (contiguous
// CodeElement pointers), index 0 being the oldest element; elements may also
// be written in place. The first kInlineElements elements live inside the
// object itself (a book is 32 bytes, two to a cache line), so a whole frame
// of books is one contiguous block that a pass reads front to back. A pixel
// of a still scene needs one element; a book that grows beyond that moves all
// its elements to one heap block, which grows by doubling. Nothing allocates
// except append() on a full book.
class CodeBook {
 public:
  static constexpr std::uint32_t kInlineElements = 1;

  CodeBook() noexcept : store_{} {}
  CodeBook(const CodeBook& other);
  CodeBook& operator=(const CodeBook& other);
  CodeBook(CodeBook&& other) noexcept { takeFrom(other); }
  CodeBook& operator=(CodeBook&& other) noexcept {
    if (this != &other) {
      release();
      takeFrom(other);
    }
    return *this;
  }
  ~CodeBook() { release(); }

  // Number of cbUpdate calls since the book was last found empty by an
  // update or last cleared by cbClearStale. 0 for a new book.
  int updateCount = 0;

  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  const CodeElement& operator[](std::size_t i) const noexcept { return data()[i]; }
  CodeElement& operator[](std::size_t i) noexcept { return data()[i]; }
  const CodeElement* begin() const noexcept { return data(); }
  const CodeElement* end() const noexcept { return data() + count_; }
  CodeElement* begin() noexcept { return data(); }
  CodeElement* end() noexcept { return data() + count_; }

  // Adds `element` at the end of the list (the only way the list grows).
  // Taken by value: it may be one of this book's own elements, which a
  // growing list would move away.
  void append(CodeElement element) {
    if (count_ == capacity_) grow();
    data()[count_++] = element;
  }
  // Keeps the first `n` elements (n <= size()); frees the heap block when the
  // rest fits inline again.
  void truncate(std::size_t n) noexcept;

 private:
  bool spilled() const noexcept { return capacity_ > kInlineElements; }
  CodeElement* heap() const noexcept {
    CodeElement* p;
    std::memcpy(&p, store_.pointerBytes, sizeof p);
    return p;
  }
  void setHeap(CodeElement* p) noexcept { std::memcpy(store_.pointerBytes, &p, sizeof p); }
  const CodeElement* data() const noexcept { return spilled() ? heap() : store_.inlined; }
  CodeElement* data() noexcept { return spilled() ? heap() : store_.inlined; }
  void grow();
  void release() noexcept;
  void takeFrom(CodeBook& other) noexcept {
    updateCount = other.updateCount;
    count_ = other.count_;
    capacity_ = other.capacity_;
    store_ = other.store_;
    other.count_ = 0;
    other.capacity_ = kInlineElements;
  }

  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = kInlineElements;
  // The inline elements, or (when spilled) the heap block's address, kept as
  // bytes so that the book needs no 8-byte alignment and stays small.
  union Store {
    CodeElement inlined[kInlineElements];
    unsigned char pointerBytes[sizeof(CodeElement*)];
  } store_;
};

// The books of one frame, indexed by pixel number k = y * width + x:
// `CodeBookArray books(pixelCount); books[k]` is the book of pixel k.
using CodeBookArray = std::vector<CodeBook>;

namespace detail {

// c ? a : b without a branch (the compiler turns a plain conditional into
// jumps, which mispredict on noisy pixels).
inline int select(bool c, int a, int b) { return b ^ ((a ^ b) & -static_cast<int>(c)); }

template <int C>
inline int cbUpdateN(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds) {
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
  // Staleness over the elements that were there before this update (the
  // match included: its gap is now 0).
  for (std::size_t i = 0; i < n; ++i) {
    const int gap = now - e[i].lastMatch;
    if (e[i].longestMiss < gap) e[i].longestMiss = gap;
  }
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
inline __m128i repeat3(std::uint32_t w) {
  const std::uint64_t w64 = w;
  const std::uint64_t low = w64 | (w64 << 24) | (w64 << 48);
  const std::uint64_t high = (w64 >> 16) | (w64 << 8);
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

inline __m128i loadBoxes(const CodeElement& e) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&e)); }

inline int cbUpdate3(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds) {
  // Bounds outside one byte do not fit the saturating arithmetic.
  if (static_cast<unsigned>(learnBounds[0]) > 255u || static_cast<unsigned>(learnBounds[1]) > 255u ||
      static_cast<unsigned>(learnBounds[2]) > 255u)
    return cbUpdateN<3>(pixel, book, learnBounds);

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
    for (std::size_t i = 0; i < n; ++i) {
      const int gap = now - e[i].lastMatch;
      if (e[i].longestMiss < gap) e[i].longestMiss = gap;
    }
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
  // Staleness over the elements that were there before this update (the
  // match included: its gap is now 0).
  for (std::size_t i = 0; i < n; ++i) {
    const int gap = now - e[i].lastMatch;
    if (e[i].longestMiss < gap) e[i].longestMiss = gap;
  }
  return static_cast<int>(found);
}
#endif

template <int C>
inline std::uint8_t cbForegroundN(const std::uint8_t* p, const CodeBook& book, const int* lowSide,
                                  const int* highSide) {
  int lo[3], hi[3], v[3];
  for (int k = 0; k < C; ++k) {
    lo[k] = lowSide[k];
    hi[k] = highSide[k];
    v[k] = p[k];
  }
  for (const CodeElement& e : book) {
    // Testing every channel gives the same answer as stopping at the first
    // one that fails, and it needs no branches. seenLow - low <= p <= seenHigh
    // + high is tested as seenLow - p <= low and p - seenHigh <= high: the
    // same for every side value, and no side (however large) can overflow.
    bool inside = true;
    for (int k = 0; k < C; ++k)
      inside &= (e.seenLow[k] - v[k] <= lo[k]) & (v[k] - e.seenHigh[k] <= hi[k]);
    if (inside) return 0;
  }
  return 255;
}

}  // namespace detail

// Learns pixel value `pixel` into `book`. The first element (in creation
// order) whose box holds the pixel on every channel is matched: its seen
// range takes the value in and its box edges move one level towards
// pixel -/+ learnBounds (clamped to 0..255). With no match, a new element is
// appended whose box is that clamped range and whose seen range is the pixel.
// Every element present before the call updates its longest miss. Returns the
// index of the matched or appended element.
inline int cbUpdate(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds, int channelCount) {
  switch (channelCount) {
    case 1:
      return detail::cbUpdateN<1>(pixel, book, learnBounds);
    case 2:
      return detail::cbUpdateN<2>(pixel, book, learnBounds);
    default:
#if defined(__SSE2__)
      return detail::cbUpdate3(pixel, book, learnBounds);
#else
      return detail::cbUpdateN<3>(pixel, book, learnBounds);
#endif
  }
}

// 0 (background) when some element holds the pixel on every channel within
// seenLow - lowSide .. seenHigh + highSide (int, not clamped; sides may be
// zero or negative), else 255 (foreground). An empty book gives 255.
inline std::uint8_t cbForeground(const std::uint8_t* pixel, const CodeBook& book, int channelCount,
                                 const int* lowSide, const int* highSide) {
  switch (channelCount) {
    case 1:
      return detail::cbForegroundN<1>(pixel, book, lowSide, highSide);
    case 2:
      return detail::cbForegroundN<2>(pixel, book, lowSide, highSide);
    default:
      return detail::cbForegroundN<3>(pixel, book, lowSide, highSide);
  }
}

// Drops every element whose longestMiss exceeds updateCount / 2 (rounded
// down), keeps the rest in order with lastMatch and longestMiss reset to 0,
// and sets updateCount to 0. Returns the number of elements dropped.
int cbClearStale(CodeBook& book);

// Counts the pixels of `image` (8-bit, 3 channels; pixel k = y * width + x
// against books[k]) that cbForeground calls foreground. An image that is not
// 8-bit 3-channel, or whose pixel count differs from books.size(), fails with
// a cv::Exception.
int cbCountForeground(const CodeBookArray& books, const cv::Mat& image, int channelCount, const int* lowSide,
                      const int* highSide);

// Whole-image passes, pixel k = y * width + x against books[k]. `image` is
// 8-bit with 3 channels and as many pixels as books.size(); anything else
// fails with a cv::Exception. Both run in horizontal stripes on the
// library's threads (cv::setNumThreads); the results are the same for any
// number of threads.
// cbUpdate for every pixel of the image.
void cbLearnImage(const cv::Mat& image, CodeBookArray& books, const int* learnBounds, int channelCount);
// cbForeground for every pixel into `mask` (8-bit, 1 channel, allocated at
// the image's size when it is not already).
void cbForegroundImage(const cv::Mat& image, const CodeBookArray& books, int channelCount, const int* lowSide,
                       const int* highSide, cv::Mat& mask);

}  // namespace scenelearn
