#pragma once
// Horizontal stripes of a whole-image pass over the codebooks, on the
// library's threads (cv::setNumThreads).

#include "suite/row_stripes.hpp"

#include <utility>

namespace scenelearn {
namespace detail {

// Rows per stripe of the whole-image passes.
constexpr int kRowsPerStripe = 8;

// Runs fn(top, bottom) over stripes of `rows` rows. Pixel k touches only
// its own book (and its own entries of a packed table), so a stripe reads
// and writes only its own rows, and the result is the same for any number of
// threads.
template <typename Fn>
void forEachRowStripe(int rows, Fn&& fn) {
  suite::forEachRowStripe(rows, kRowsPerStripe, std::forward<Fn>(fn));
}

}  // namespace detail
}  // namespace scenelearn
