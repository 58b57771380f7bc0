#pragma once
// Weighted blend of a rectangle of one picture with the rectangle of the
// same size at the top-left corner of another picture, written in place.

#include <opencv2/core.hpp>

namespace overlaymix {

// The two rectangles of one blend: `inFirst` lies in the first picture,
// `inSecond` in the second; both have the same size, and pixel (i, j) of one
// is blended with pixel (i, j) of the other.
struct BlendRegions {
  cv::Rect inFirst;
  cv::Rect inSecond;
};

// The part of the requested blend that both pictures can take: `rect` is
// placed at (x, y) in a picture of size `first` and at (0, 0) in one of size
// `second`. Pixels of either rectangle lying outside their picture drop out
// together with their partners, so the one-to-one correspondence is kept
// (a rectangle starting left of the first picture loses its left columns in
// both pictures). Zero or negative sizes, or no overlap, give empty rects.
BlendRegions clipBlendRegions(cv::Rect rect, cv::Size first, cv::Size second);

// first(r1) = saturate(round(first(r1) * alpha + second(r2) * beta)) for the
// clipped regions of `rect`, per channel in double precision, rounded to
// nearest with ties to even and clamped to 0..255, so every finite weight
// gives the clamped value; a NaN result (a NaN weight, or 0 times an
// infinite one) gives 0. Both pictures 8-bit, 3 channels. Returns the
// rectangle of `first` that changed (empty: nothing was blended).
cv::Rect blendRegion(cv::Mat& first, const cv::Mat& second, cv::Rect rect, double alpha, double beta);

}  // namespace overlaymix
