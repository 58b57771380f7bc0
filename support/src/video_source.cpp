#include "suite/video_source.hpp"

#include "suite/quiet_library_log.hpp"

#include <opencv2/videoio.hpp>

#include <sys/stat.h>

namespace suite {
namespace {

bool isNamedPipe(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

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
  const QuietLibraryLog quiet;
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
  const QuietLibraryLog quiet;
  if (!capture.open(path, api)) return nullptr;
  return std::make_unique<CaptureSource>(std::move(capture));
}

}  // namespace suite
