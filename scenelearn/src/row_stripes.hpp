#pragma once
// Horizontal stripes of a whole-image pass over the codebooks, on the
// library's threads (cv::setNumThreads).

#include <opencv2/core/utility.hpp>

#include <algorithm>

namespace scenelearn {
namespace detail {

// Rows per stripe of the whole-image passes.
constexpr int kRowsPerStripe = 8;

// Runs fn(top, bottom) over stripes of `rows` rows. Pixel k touches only
// its own book (and its own entries of a packed table), so a stripe reads
// and writes only its own rows, and the result is the same for any number of
// threads; with one thread fn may see all rows at once.
template <typename Fn>
void forEachRowStripe(int rows, Fn&& fn) {
  cv::parallel_for_(
      cv::Range(0, rows), [&](const cv::Range& stripe) { fn(stripe.start, stripe.end); },
      std::max(1, rows / kRowsPerStripe));
}

}  // namespace detail
}  // namespace scenelearn
