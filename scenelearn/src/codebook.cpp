/*
 * Keeps a pixel's elements inside the book while they fit in kInlineElements and in a malloc block
 * beyond that, and learns or classifies one pixel or a whole image. The per-pixel operations
 * forward to the kernels; the image passes run the same kernels over row stripes, pairing pixel y
 * * cols + x with the book at that index. Learning writes the books that classification reads, so
 * the two must not run at once on the same array.
 */
#include "scenelearn/codebook.hpp"

#include "codebook_kernels.hpp"
#include "row_stripes.hpp"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace scenelearn {

using detail::forEachRowStripe;

CodeBook::CodeBook(const CodeBook& other) : updateCount(other.updateCount) {
  if (other.spilled()) {
    // Only as much room as the copy needs.
    if (other.count_ > kInlineElements) {
      auto* block = static_cast<CodeElement*>(std::malloc(other.count_ * sizeof(CodeElement)));
      if (block == nullptr) throw std::bad_alloc();
      std::copy(other.begin(), other.end(), block);
      setHeap(block);
      capacity_ = other.count_;
    } else {
      std::copy(other.begin(), other.end(), store_.inlined);
    }
  } else {
    store_ = other.store_;
  }
  count_ = other.count_;
}

// Copies first, then moves the copy in: if the allocation throws, this book still holds its old
// elements.
CodeBook& CodeBook::operator=(const CodeBook& other) {
  if (this != &other) {
    CodeBook copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Doubles the room. The new capacity is worked out first because release() resets capacity_, and
// the elements are copied before release() frees the block they may live in.
void CodeBook::grow() {
  const std::uint32_t capacity = capacity_ * 2;
  auto* block = static_cast<CodeElement*>(std::malloc(capacity * sizeof(CodeElement)));
  if (block == nullptr) throw std::bad_alloc();
  std::copy(begin(), end(), block);
  release();
  setHeap(block);
  capacity_ = capacity;
}

void CodeBook::release() noexcept {
  if (spilled()) std::free(heap());
  capacity_ = kInlineElements;
}

void CodeBook::truncate(std::size_t n) noexcept {
  if (n > count_) return;
  if (spilled() && n <= kInlineElements) {
    // The block's address is saved first, since the inline elements overwrite the storage that
    // holds it.
    CodeElement* block = heap();
    std::copy(block, block + n, store_.inlined);
    std::free(block);
    capacity_ = kInlineElements;
  }
  count_ = static_cast<std::uint32_t>(n);
}

// Returns the index of the element whose box held the pixel, or of the one appended when none did.
int cbUpdate(const std::uint8_t* pixel, CodeBook& book, const int* learnBounds, int channelCount) {
  return kernels::update(pixel, book, learnBounds, channelCount);
}

std::uint8_t cbForeground(const std::uint8_t* pixel, const CodeBook& book, int channelCount,
                          const CodeBookSides& sides) {
  return kernels::foreground(pixel, book, channelCount, sides);
}

// Drops elements unmatched for more than half of the updates and returns how many went. With
// updateCount 30 the threshold is 15: a longestMiss of 15 stays, 16 goes.
int cbClearStale(CodeBook& book) {
  const int threshold = book.updateCount >> 1;
  const std::size_t before = book.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < before; ++i) {
    if (book[i].longestMiss > threshold) continue;
    CodeElement e = book[i];
    // Match times restart along with updateCount below; an old lastMatch would make later gaps
    // negative.
    e.lastMatch = 0;
    e.longestMiss = 0;
    // kept never passes i, so compacting in place overwrites no element still to be read.
    book[kept++] = e;
  }
  book.truncate(kept);
  book.updateCount = 0;
  return static_cast<int>(before - kept);
}

int cbCountForeground(const CodeBookArray& books, const cv::Mat& image, int channelCount,
                      const CodeBookSides& sides) {
  CV_Assert(image.type() == CV_8UC3);
  CV_Assert(image.total() == books.size());
  CV_Assert(channelCount >= 1 && channelCount <= 3);
  int count = 0;
  const CodeBook* book = books.data();
  for (int y = 0; y < image.rows; ++y) {
    // Rows are fetched one by one because a cv::Mat may have padding between them, while the books
    // run on without gaps.
    const std::uint8_t* p = image.ptr<std::uint8_t>(y);
    for (int x = 0; x < image.cols; ++x, p += 3, ++book)
      count += kernels::foreground(p, *book, channelCount, sides) != 0;
  }
  return count;
}

namespace {

// cbUpdate over rows [top, bottom) of the image with C channels, the books
// of those rows starting at `book`. The kernel is chosen once per stripe and
// the bounds are copied into locals, which stores into the books cannot
// change, so nothing is decided or reloaded per pixel.
template <int C>
void learnRows(const cv::Mat& image, CodeBook* book, const int* learnBounds, int top, int bottom) {
  int bounds[3] = {0, 0, 0};
  for (int k = 0; k < C; ++k) bounds[k] = learnBounds[k];
  const int cols = image.cols;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* pixel = image.ptr<std::uint8_t>(y);
    // The step is 3 for every C: the image has three interleaved channels even when fewer are
    // compared.
    for (int x = 0; x < cols; ++x, pixel += 3, ++book) kernels::update(pixel, *book, bounds, C);
  }
}

// cbForeground over rows [top, bottom) with C channels into the same rows of
// `mask`, chosen once per stripe as learnRows is; the sides are copied
// before the rows, since the mask's bytes might otherwise alias them.
template <int C>
void foregroundRows(const cv::Mat& image, const CodeBook* book, const CodeBookSides& sides, int top, int bottom,
                    cv::Mat& mask) {
  const CodeBookSides local = sides;
  const int cols = image.cols;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* pixel = image.ptr<std::uint8_t>(y);
    std::uint8_t* out = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < cols; ++x, pixel += 3, ++book) out[x] = kernels::foreground(pixel, *book, C, local);
  }
}

}  // namespace

void cbLearnImage(const cv::Mat& image, CodeBookArray& books, const int* learnBounds, int channelCount) {
  CV_Assert(image.type() == CV_8UC3);
  CV_Assert(image.total() == books.size());
  const int cols = image.cols;
  forEachRowStripe(image.rows, [&](int top, int bottom) {
    // Widened before multiplying, so the index cannot overflow int. A stripe from row 8 of a
    // 1920-wide image starts at book 15360.
    CodeBook* book = books.data() + static_cast<std::size_t>(top) * cols;
    switch (channelCount) {
      case 1:
        learnRows<1>(image, book, learnBounds, top, bottom);
        break;
      case 2:
        learnRows<2>(image, book, learnBounds, top, bottom);
        break;
      // Any count other than 1 or 2 learns three channels, so learnBounds must then hold three
      // values.
      default:
        learnRows<3>(image, book, learnBounds, top, bottom);
        break;
    }
  });
}

void cbForegroundImage(const cv::Mat& image, const CodeBookArray& books, int channelCount,
                       const CodeBookSides& sides, cv::Mat& mask) {
  CV_Assert(image.type() == CV_8UC3);
  CV_Assert(image.total() == books.size());
  // Allocated before the stripes start, so the threads write into rows that already exist.
  mask.create(image.size(), CV_8UC1);
  const int cols = image.cols;
  forEachRowStripe(image.rows, [&](int top, int bottom) {
    const CodeBook* book = books.data() + static_cast<std::size_t>(top) * cols;
    switch (channelCount) {
      case 1:
        foregroundRows<1>(image, book, sides, top, bottom, mask);
        break;
      case 2:
        foregroundRows<2>(image, book, sides, top, bottom, mask);
        break;
      default:
        foregroundRows<3>(image, book, sides, top, bottom, mask);
        break;
    }
  });
}

}  // namespace scenelearn
