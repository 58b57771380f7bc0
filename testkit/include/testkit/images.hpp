#pragma once
// Image comparisons for GoogleTest, and the picture builders.

#include "testkit/pictures.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace testkit {

// Same size, type and every element equal; the message names the first
// differing pixel and the number of differing elements.
::testing::AssertionResult sameImage(const cv::Mat& expected, const cv::Mat& actual);

}  // namespace testkit
