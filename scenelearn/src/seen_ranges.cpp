/*
 * Copies the seen ranges of a pixel array of code books into a compact form and classifies images
 * against that copy. build puts one entry per pixel into first_ and the later elements of each
 * book into a list per row; foregroundImage then walks both in step with the pixels and writes 0
 * for background, 255 for foreground. The entries are copies, so build has to run before the first
 * classification and again after the books change. Both passes work on stripes of rows, and a
 * stripe writes only to its own rows.
 */
#include "scenelearn/seen_ranges.hpp"

#include "codebook_kernels.hpp"
#include "row_stripes.hpp"

namespace scenelearn {
namespace {

SeenRanges::Entry entryOf(const CodeElement& element, std::uint8_t kind) {
  SeenRanges::Entry entry{};
  for (int k = 0; k < 3; ++k) {
    entry.seenLow[k] = element.seenLow[k];
    entry.seenHigh[k] = element.seenHigh[k];
  }
  entry.kind = kind;
  return entry;
}

// The test of cbForeground for one element.
template <int C>
inline bool holds(const SeenRanges::Entry& e, const int* v, const int* lo, const int* hi) {
  return kernels::seenRangeHolds<C>(e.seenLow, e.seenHigh, v, lo, hi);
}

template <int C>
void classifyRow(const SeenRanges::Entry* first, const SeenRanges::Entry* further, const std::uint8_t* pixel,
                 std::uint8_t* out, int cols, const CodeBookSides& sides) {
  int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int k = 0; k < C; ++k) {
    lo[k] = sides.low[k];
    hi[k] = sides.high[k];
  }
  for (int x = 0; x < cols; ++x, pixel += 3) {
    int v[3] = {0, 0, 0};
    for (int k = 0; k < C; ++k) v[k] = pixel[k];
    const SeenRanges::Entry& e = first[x];
    // An empty book's entry has all-zero ranges, which a dark pixel or wide sides could satisfy,
    // so the kind has to be tested as well. The single & evaluates both sides instead of
    // branching.
    bool background = (e.kind != SeenRanges::kEmpty) & holds<C>(e, v, lo, hi);
    if (e.kind == SeenRanges::kMore) {
      // Every further element is read, matched or not: the next pixel's
      // elements follow them.
      for (;;) {
        background |= holds<C>(*further, v, lo, hi);
        if ((further++)->kind == SeenRanges::kLast) break;
      }
    }
    out[x] = background ? 0 : 255;
  }
}

}  // namespace

void SeenRanges::build(const CodeBookArray& books, cv::Size size) {
  CV_Assert(size.width >= 0 && size.height >= 0);
  CV_Assert(books.size() == static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
  size_ = size;
  first_.resize(books.size());
  // One list per row lets stripes append without sharing a vector. assign also drops what an
  // earlier build left, which push_back would otherwise extend.
  further_.assign(static_cast<std::size_t>(size.height), {});
  const int cols = size.width;
  detail::forEachRowStripe(size.height, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const std::size_t rowStart = static_cast<std::size_t>(y) * cols;
      std::vector<Entry>& further = further_[y];
      for (int x = 0; x < cols; ++x) {
        const CodeBook& book = books[rowStart + x];
        Entry& entry = first_[rowStart + x];
        if (book.empty()) {
          entry = Entry{};
          entry.kind = kEmpty;
          continue;
        }
        entry = entryOf(book[0], book.size() == 1 ? kOne : kMore);
        // A book of three elements becomes kMore in first_, then kMore and kLast here. classifyRow
        // finds the end of a book only by kLast, so the order and the final mark must stay.
        for (std::size_t i = 1; i < book.size(); ++i)
          further.push_back(entryOf(book[i], i + 1 == book.size() ? kLast : kMore));
      }
    }
  });
}

void SeenRanges::foregroundImage(const cv::Mat& image, int channelCount, const CodeBookSides& sides,
                                 cv::Mat& mask) const {
  CV_Assert(image.type() == CV_8UC3);
  CV_Assert(image.size() == size_);
  CV_Assert(channelCount >= 1 && channelCount <= 3);
  mask.create(image.size(), CV_8UC1);
  const int cols = image.cols;
  detail::forEachRowStripe(image.rows, [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      const Entry* first = first_.data() + static_cast<std::size_t>(y) * cols;
      const Entry* further = further_[y].data();
      const std::uint8_t* pixel = image.ptr<std::uint8_t>(y);
      std::uint8_t* out = mask.ptr<std::uint8_t>(y);
      switch (channelCount) {
        case 1:
          classifyRow<1>(first, further, pixel, out, cols, sides);
          break;
        case 2:
          classifyRow<2>(first, further, pixel, out, cols, sides);
          break;
        default:
          classifyRow<3>(first, further, pixel, out, cols, sides);
          break;
      }
    }
  });
}

}  // namespace scenelearn
