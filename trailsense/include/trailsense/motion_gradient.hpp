#pragma once
// The motion gradient of a motion-history image, the same numbers as the
// library's cv::motempl::calcMotionGradient with a 3 x 3 aperture on the
// whole image, bit for bit, at a fraction of its cost.
//
// The library filters the whole image four times (two Sobel derivatives, an
// erosion and a dilation, each into a full float image), takes the angle of
// every pixel and then throws most of them away. Here one pass per row
// computes both derivatives and the neighbourhood's spread from the three
// history rows, and angles are taken only for the pixels whose gradient is
// valid, through the library's own vectorised arc tangent.
//
// Bit-identical needs the library's order of additions, which its vector
// and scalar code paths do differently (the last columns of a row go through
// the scalar path). That order is checked once per process on a probe image
// against the library; where it does not hold (another build of the library)
// every call goes to the library instead.

#include <opencv2/core.hpp>

namespace trailsense {

// Writes rows top .. bottom - 1 of `mask` (8-bit: 1 where the gradient is
// valid, else 0, as the library writes it) and `orientation` (32-bit float degrees 0 .. 360, 0 where
// not valid), both already made at the history's size. Neighbours are read
// from the whole `history` (32-bit float), with its edge rows and columns
// repeated beyond the image, so stripes of rows may be computed on
// different threads once the history is complete. A pixel's gradient is
// valid when its Sobel derivatives are not both tiny and the largest minus
// the smallest history value of its 3 x 3 neighbourhood lies within
// [minDelta, maxDelta] (the two are swapped when given the other way round).
void motionGradientRows(const cv::Mat& history, cv::Mat& mask, cv::Mat& orientation, double minDelta,
                        double maxDelta, int top, int bottom);

// The whole image, in stripes on the library's threads. Makes `mask` and
// `orientation` at the history's size.
void motionGradient(const cv::Mat& history, cv::Mat& mask, cv::Mat& orientation, double minDelta,
                    double maxDelta);

}  // namespace trailsense
