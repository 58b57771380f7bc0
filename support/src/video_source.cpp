#include "suite/video_source.hpp"

#include <opencv2/videoio.hpp>

namespace suite {

CaptureSource::CaptureSource(cv::VideoCapture capture) : capture_(std::move(capture)) {}

bool CaptureSource::grab() { return capture_.grab(); }

bool CaptureSource::retrieve(cv::Mat& frame) {
  if (!capture_.retrieve(frame_) || frame_.empty()) return false;
  frame = frame_;
  return true;
}

std::unique_ptr<VideoSource> CaptureOpener::openCamera(int index) {
  cv::VideoCapture capture(index);
  if (!capture.isOpened()) return nullptr;
  return std::make_unique<CaptureSource>(std::move(capture));
}

std::unique_ptr<VideoSource> CaptureOpener::openFile(const std::string& path) {
  cv::VideoCapture capture;
  // An empty path would make the library try a camera-like source; treat it
  // as the unopenable file it is.
  if (path.empty() || !capture.open(path)) return nullptr;
  return std::make_unique<CaptureSource>(std::move(capture));
}

}  // namespace suite
