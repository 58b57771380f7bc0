#pragma once
// Telling memory exhaustion from other failures, so that a program can say
// it in its own words for the input that needed the memory.

#include <opencv2/core.hpp>

#include <exception>
#include <new>

namespace suite {

// Whether `failure` says that memory ran out: std::bad_alloc, or the
// library's cv::Exception with the code cv::Error::StsNoMem ("Insufficient
// memory").
inline bool isOutOfMemory(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return true;
  const auto* library = dynamic_cast<const cv::Exception*>(&failure);
  return library != nullptr && library->code == cv::Error::StsNoMem;
}

}  // namespace suite
