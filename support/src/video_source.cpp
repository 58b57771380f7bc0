#include "suite/video_source.hpp"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include <sys/stat.h>

namespace suite {
namespace {

bool isNamedPipe(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// The library tries one reader after another on a file and logs every one
// that fails ("GStreamer warning", "CAP_IMAGES: can't find starting
// number"), and a missing camera too; the programs report a source that
// does not open themselves.
class QuietOpen {
 public:
  QuietOpen() : level_(cv::utils::logging::getLogLevel()) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  }
  ~QuietOpen() { cv::utils::logging::setLogLevel(level_); }
  QuietOpen(const QuietOpen&) = delete;
  QuietOpen& operator=(const QuietOpen&) = delete;

 private:
  cv::utils::logging::LogLevel level_;
};

}  // namespace

CaptureSource::CaptureSource(cv::VideoCapture capture) : capture_(std::move(capture)) {}

bool CaptureSource::grab() { return capture_.grab(); }

bool CaptureSource::retrieve(cv::Mat& frame) {
  if (!capture_.retrieve(frame_) || frame_.empty()) return false;
  frame = frame_;
  return true;
}

std::unique_ptr<VideoSource> CaptureOpener::openCamera(int index) {
  cv::VideoCapture capture;
  const QuietOpen quiet;
  if (!capture.open(index)) return nullptr;
  return std::make_unique<CaptureSource>(std::move(capture));
}

std::unique_ptr<VideoSource> CaptureOpener::openFile(const std::string& path) {
  cv::VideoCapture capture;
  // An empty path would make the library try a camera-like source; treat it
  // as the unopenable file it is.
  if (path.empty()) return nullptr;
  // A named pipe is a stream (`cat clip.avi > pipe`): its open waits for the
  // writer, and its data can be read only once. It goes to the FFmpeg reader
  // alone, since every further reader tried after a failed first one would
  // open the pipe again and wait for a second writer for ever.
  const int api = isNamedPipe(path) ? cv::CAP_FFMPEG : cv::CAP_ANY;
  const QuietOpen quiet;
  if (!capture.open(path, api)) return nullptr;
  return std::make_unique<CaptureSource>(std::move(capture));
}

}  // namespace suite
