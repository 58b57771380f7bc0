/*
 * Compares two images exactly and returns a GoogleTest result that says what differs: size and
 * type first, otherwise how many elements are unequal and where one of them is.
 */
#include "testkit/images.hpp"

#include <sstream>

namespace testkit {

::testing::AssertionResult sameImage(const cv::Mat& expected, const cv::Mat& actual) {
  if (expected.size() != actual.size() || expected.type() != actual.type()) {
    std::ostringstream msg;
    msg << "size/type differ: expected " << expected.cols << "x" << expected.rows << " type " << expected.type()
        << ", actual " << actual.cols << "x" << actual.rows << " type " << actual.type();
    return ::testing::AssertionFailure() << msg.str();
  }
  // Two empty images of equal size and type count as the same; there is nothing to reshape or
  // compare.
  if (expected.empty()) return ::testing::AssertionSuccess();
  cv::Mat diff;
  cv::compare(expected.reshape(1), actual.reshape(1), diff, cv::CMP_NE);
  const int count = cv::countNonZero(diff);
  if (count == 0) return ::testing::AssertionSuccess();
  cv::Point where;
  cv::minMaxLoc(diff, nullptr, nullptr, nullptr, &where);
  // reshape(1) laid the channels side by side, so where.x counts elements: with 3 channels,
  // element 7 is in column 2.
  return ::testing::AssertionFailure() << count << " elements differ; first at column " << where.x / expected.channels()
                                       << ", row " << where.y;
}

}  // namespace testkit
