#pragma once
// Sets the library's thread count (cv::setNumThreads) for a scope and puts
// the previous count back at its end.

#include <opencv2/core/utility.hpp>

namespace testkit {

class ScopedThreadCount {
 public:
  explicit ScopedThreadCount(int threads) : previous_(cv::getNumThreads()) { cv::setNumThreads(threads); }
  ~ScopedThreadCount() { cv::setNumThreads(previous_); }
  ScopedThreadCount(const ScopedThreadCount&) = delete;
  ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;

 private:
  int previous_;
};

// A thread count that splits even a small machine's work into several
// stripes: the number of cores, at least 4.
inline int manyThreads() { return cv::getNumberOfCPUs() < 4 ? 4 : cv::getNumberOfCPUs(); }

}  // namespace testkit
