#pragma once
// Horizontal stripes of a per-pixel pass on the library's threads, so that
// the pass follows cv::setNumThreads like the library's own calls.

#include <opencv2/core/utility.hpp>

#include <algorithm>

namespace suite {

// Runs fn(top, bottom) over stripes of rows top .. bottom - 1 that cover
// rows 0 .. rows - 1, about `rowsPerStripe` rows each. The caller's pass
// must write only the rows of its stripe (reading other rows only where no
// stripe writes them), so that the result is the same for any number of
// threads; with one thread fn may see all rows at once.
template <typename Fn>
void forEachRowStripe(int rows, int rowsPerStripe, Fn&& fn) {
  cv::parallel_for_(
      cv::Range(0, rows), [&](const cv::Range& stripe) { fn(stripe.start, stripe.end); },
      std::max(1, rows / rowsPerStripe));
}

}  // namespace suite
