#pragma once
// Frame sources (cameras and video files) behind a seam, so that tests can
// stand in a fake camera while files are read for real.

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <memory>
#include <string>

namespace suite {

class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // Advances to the next frame; false at the end of the input.
  virtual bool grab() = 0;
  // Decodes the grabbed frame (8-bit, 3 channels, BGR); false when none.
  // The frame's pixels belong to the source and stay valid until the next
  // grab.
  virtual bool retrieve(cv::Mat& frame) = 0;

  // grab() then retrieve(): the next frame, or false at the end.
  bool read(cv::Mat& frame) { return grab() && retrieve(frame); }
};

class SourceOpener {
 public:
  virtual ~SourceOpener() = default;
  // Null when the camera or file cannot be opened.
  virtual std::unique_ptr<VideoSource> openCamera(int index) = 0;
  virtual std::unique_ptr<VideoSource> openFile(const std::string& path) = 0;
};

// cv::VideoCapture on cameras and files.
class CaptureSource final : public VideoSource {
 public:
  explicit CaptureSource(cv::VideoCapture capture);
  bool grab() override;
  bool retrieve(cv::Mat& frame) override;

 private:
  cv::VideoCapture capture_;
  cv::Mat frame_;
};

class CaptureOpener final : public SourceOpener {
 public:
  std::unique_ptr<VideoSource> openCamera(int index) override;
  std::unique_ptr<VideoSource> openFile(const std::string& path) override;
};

}  // namespace suite
