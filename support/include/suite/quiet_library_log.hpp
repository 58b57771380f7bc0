#pragma once
// Silences the library's own log for a scope: file readers and capture
// backends log every failure ("imread_(...): can't open/read file",
// "GStreamer warning", "CAP_IMAGES: can't find starting number"), and the
// programs report what did not open in their own words.

#include <opencv2/core/utils/logger.hpp>

#include <cstdlib>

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

// Keeps FFmpeg's own log ("[image2 @ 0x...] Could find no file", "[swscaler
// @ 0x...] Slice parameters ...") off the terminal for the rest of the
// process. FFmpeg writes it to standard error itself, past the library's
// log, for as long as a capture or writer runs; the library sets FFmpeg's
// level once, when its FFmpeg backend first starts, from
// OPENCV_FFMPEG_LOGLEVEL, so this must run before the first capture or
// writer is opened. A user who asked for FFmpeg's voice (either of the
// library's two FFmpeg debugging variables set) keeps it.
inline void silenceFfmpegLog() {
  if (std::getenv("OPENCV_FFMPEG_DEBUG") != nullptr || std::getenv("OPENCV_FFMPEG_LOGLEVEL") != nullptr) return;
  setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);  // AV_LOG_QUIET
}

}  // namespace suite
