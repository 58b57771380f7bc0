#pragma once
// Silences the library's own log for a scope: file readers and capture
// backends log every failure ("imread_(...): can't open/read file",
// "GStreamer warning", "CAP_IMAGES: can't find starting number"), and the
// programs report what did not open in their own words.

#include <opencv2/core/utils/logger.hpp>

namespace suite {

// Sets the library's log level to silent for its lifetime and restores the
// level the program had.
class QuietLibraryLog {
 public:
  QuietLibraryLog() : level_(cv::utils::logging::getLogLevel()) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  }
  ~QuietLibraryLog() { cv::utils::logging::setLogLevel(level_); }
  QuietLibraryLog(const QuietLibraryLog&) = delete;
  QuietLibraryLog& operator=(const QuietLibraryLog&) = delete;

 private:
  cv::utils::logging::LogLevel level_;
};

}  // namespace suite
