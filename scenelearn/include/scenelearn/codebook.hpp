#pragma once
// Codebook background model.
//
// Every pixel has its own CodeBook: a short list of CodeElement boxes in
// colour space (three 8-bit channels, channel 0 first), learned from the
// values the pixel takes while the scene is still. After learning, a pixel
// value is background when, on every channel, it lies inside the range one
// of its elements has seen, widened by per-channel tolerances ("sides").
//
// cbUpdate and cbForeground work on one pixel at a time; the whole-image
// passes below run the same kernels inlined over a frame, which is what a
// driver uses. The per-pixel operations check nothing: channelCount is 1..3,
// the bounds hold at least channelCount entries, and the pixel has
// channelCount readable bytes. Channels at and above channelCount of an
// element are unused (0 in elements that cbUpdate appends).

#include <opencv2/core.hpp>

#include <array>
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

// Most channels a pixel has (y, u, v).
constexpr int kChannels = 3;

// One int per channel, channel 0 first.
using ChannelValues = std::array<int, kChannels>;

// The tolerances of classification, which always go together: a value is
// inside an element on channel k when it lies within
// seenLow[k] - low[k] .. seenHigh[k] + high[k] (int, not clamped; a side may
// be zero or negative).
struct CodeBookSides {
  ChannelValues low{};   // taken below the lowest value seen
  ChannelValues high{};  // added above the highest value seen
};

// Learns pixel value `pixel` into `book`. The first element (in creation
// order) whose box holds the pixel on every channel is matched: its seen
// range takes the value in and its box edges move one level towards
// pixel -/+ learnBounds (clamped to 0..255). With no match, a new element is
// appended whose box is that clamped range and whose seen range is the pixel.
// Every element present before the call updates its longest miss. Returns the
// index of the matched or appended element.
int cbUpdate(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds, int channelCount);

// 0 (background) when some element holds the pixel on every channel within
// the sides, else 255 (foreground). An empty book gives 255.
std::uint8_t cbForeground(const std::uint8_t* pixel, const CodeBook& book, int channelCount,
                          const CodeBookSides& sides);

// Drops every element whose longestMiss exceeds updateCount / 2 (rounded
// down), keeps the rest in order with lastMatch and longestMiss reset to 0,
// and sets updateCount to 0. Returns the number of elements dropped.
int cbClearStale(CodeBook& book);

// Counts the pixels of `image` (8-bit, 3 channels; pixel k = y * width + x
// against books[k]) that cbForeground calls foreground. An image that is not
// 8-bit 3-channel, or whose pixel count differs from books.size(), fails with
// a cv::Exception.
int cbCountForeground(const CodeBookArray& books, const cv::Mat& image, int channelCount,
                      const CodeBookSides& sides);

// Whole-image passes, pixel k = y * width + x against books[k]. `image` is
// 8-bit with 3 channels and as many pixels as books.size(); anything else
// fails with a cv::Exception. Both run in horizontal stripes on the
// library's threads (cv::setNumThreads); the results are the same for any
// number of threads.
// cbUpdate for every pixel of the image.
void cbLearnImage(const cv::Mat& image, CodeBookArray& books, const int* learnBounds, int channelCount);
// cbForeground for every pixel into `mask` (8-bit, 1 channel, allocated at
// the image's size when it is not already).
void cbForegroundImage(const cv::Mat& image, const CodeBookArray& books, int channelCount,
                       const CodeBookSides& sides, cv::Mat& mask);

}  // namespace scenelearn
