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
// CodeElement pointers), index 0 being the oldest element. The first
// kInlineElements elements live inside the object itself, so a whole frame of
// books is one contiguous block that a pass reads front to back; only a book
// that grows beyond that spills all its elements to one heap block (which
// grows by doubling). Nothing allocates except append() on a full book.
class CodeBook {
 public:
  static constexpr std::uint32_t kInlineElements = 2;

  CodeBook() noexcept {}  // empty; the inline room is left uninitialised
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
  void append(const CodeElement& element) {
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

template <int C>
inline int cbUpdateN(const std::uint8_t* p, CodeBook& book, const int* learnBounds) {
  if (book.empty()) book.updateCount = 0;
  const int now = ++book.updateCount;
  int high[3] = {0, 0, 0};
  int low[3] = {0, 0, 0};
  for (int k = 0; k < C; ++k) {
    const int h = p[k] + learnBounds[k];
    const int l = p[k] - learnBounds[k];
    high[k] = h > 255 ? 255 : h;
    low[k] = l < 0 ? 0 : l;
  }

  const std::size_t n = book.size();
  CodeElement* e = book.begin();
  std::size_t found = n;
  for (std::size_t i = 0; i < n; ++i) {
    bool inside = true;
    for (int k = 0; k < C; ++k) inside &= (e[i].boxLow[k] <= p[k]) & (p[k] <= e[i].boxHigh[k]);
    if (inside) {
      found = i;
      break;
    }
  }
  if (found < n) {
    CodeElement& m = e[found];
    m.lastMatch = now;
    for (int k = 0; k < C; ++k) {
      if (p[k] > m.seenHigh[k])
        m.seenHigh[k] = p[k];
      else if (p[k] < m.seenLow[k])
        m.seenLow[k] = p[k];
    }
  }
  // Staleness over the elements that were there before this update.
  for (std::size_t i = 0; i < n; ++i) {
    const int gap = now - e[i].lastMatch;
    if (e[i].longestMiss < gap) e[i].longestMiss = gap;
  }
  if (found == n) {
    CodeElement fresh{};
    for (int k = 0; k < C; ++k) {
      fresh.boxHigh[k] = static_cast<std::uint8_t>(high[k]);
      fresh.boxLow[k] = static_cast<std::uint8_t>(low[k]);
      fresh.seenHigh[k] = p[k];
      fresh.seenLow[k] = p[k];
    }
    fresh.lastMatch = now;
    fresh.longestMiss = 0;
    book.append(fresh);  // its box already sits at the limits
    return static_cast<int>(n);
  }
  // One step of growth towards the current limits, per channel and side.
  CodeElement& m = e[found];
  for (int k = 0; k < C; ++k) {
    if (m.boxHigh[k] < high[k]) ++m.boxHigh[k];
    if (m.boxLow[k] > low[k]) --m.boxLow[k];
  }
  return static_cast<int>(found);
}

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
    // one that fails, and it needs no branches.
    bool inside = true;
    for (int k = 0; k < C; ++k)
      inside &= (e.seenLow[k] - lo[k] <= v[k]) & (v[k] <= e.seenHigh[k] + hi[k]);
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
      return detail::cbUpdateN<3>(pixel, book, learnBounds);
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

}  // namespace scenelearn
