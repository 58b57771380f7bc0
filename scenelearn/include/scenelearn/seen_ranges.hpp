#pragma once
// The seen ranges of a frame of codebooks, packed for classification.
//
// Classifying a pixel reads only its elements' seenLow and seenHigh, six
// bytes of each 20-byte element, but a CodeBook is 32 bytes and spilled books
// live elsewhere on the heap. At 1920 x 1080 that is 66 MB per frame, more
// than the processor's caches hold, so a frame of classification costs a
// trip to memory for every book. SeenRanges copies what classification needs
// into 8 bytes per pixel (the first element in place, any further elements
// in a side table per row), which a large cache keeps from frame to frame.
//
// A table is a snapshot: build it again after the books change. Its answers
// are those of cbForeground on the books it was built from, pixel for pixel,
// for every side value.

#include "scenelearn/codebook.hpp"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace scenelearn {

class SeenRanges {
 public:
  // Copies the seen ranges of `books`, laid out as the pixels of an image of
  // `size` (books.size() must be size.area(); anything else fails with a
  // cv::Exception). Runs in horizontal stripes on the library's threads.
  void build(const CodeBookArray& books, cv::Size size);

  // The same as cbForegroundImage on the books the table was built from:
  // 0 where some element holds the pixel within the sides on each of the
  // first channelCount channels (1..3),
  // else 255. `image` is 8-bit, 3 channels, of the table's size; anything
  // else fails with a cv::Exception. `mask` is allocated as 8-bit, 1 channel
  // at that size when it is not already. Results are the same for any
  // number of threads.
  void foregroundImage(const cv::Mat& image, int channelCount, const CodeBookSides& sides, cv::Mat& mask) const;

  cv::Size size() const { return size_; }

  // One element's seen range. `kind` tells, for a pixel's first entry, how
  // many elements its book holds (kEmpty, kOne, kMore: the rest follow in
  // the row's side table); for side-table entries, whether it is the last of
  // its pixel's elements (kLast) or not (kMore).
  struct Entry {
    std::uint8_t seenLow[3];
    std::uint8_t seenHigh[3];
    std::uint8_t kind;
    std::uint8_t unused;
  };
  static constexpr std::uint8_t kEmpty = 0;
  static constexpr std::uint8_t kOne = 1;
  static constexpr std::uint8_t kMore = 2;
  static constexpr std::uint8_t kLast = 3;

 private:
  cv::Size size_;
  std::vector<Entry> first_;                 // pixel k = y * width + x
  std::vector<std::vector<Entry>> further_;  // per row: elements 1.. of its books, pixel by pixel
};

}  // namespace scenelearn
