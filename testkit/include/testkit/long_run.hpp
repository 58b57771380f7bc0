#pragma once
// Stand-ins for long runs of the frame loops (thousands of frames) that
// keep nothing per frame themselves, so that what the process's memory
// does is the loop's own: a camera that makes each frame as it is read,
// and a screen that only counts and hands out keys.

#include "suite/screen.hpp"
#include "suite/video_source.hpp"

#include <functional>
#include <memory>
#include <string>

namespace testkit {

// `frames` frames of `size`: a still grey scene with a bright square that
// moves a few pixels a frame and wraps round, so that there is motion and
// foreground on every frame. Then the end of the input.
class MovingSquareCamera final : public suite::VideoSource {
 public:
  MovingSquareCamera(int frames, cv::Size size);
  bool grab() override;
  bool retrieve(cv::Mat& frame) override;

 private:
  int frames_;
  int next_ = 0;
  cv::Mat frame_;
};

// Opens MovingSquareCamera as every camera; files do not open.
class MovingSquareOpener final : public suite::SourceOpener {
 public:
  MovingSquareOpener(int frames, cv::Size size) : frames_(frames), size_(size) {}
  std::unique_ptr<suite::VideoSource> openCamera(int index) override;
  std::unique_ptr<suite::VideoSource> openFile(const std::string& path) override;

 private:
  int frames_;
  cv::Size size_;
};

// Counts the pictures shown; each wait's key comes from `keys` (given the
// 0-based number of the wait; -1 for none).
class CountingScreen final : public suite::Screen {
 public:
  explicit CountingScreen(std::function<int(int wait)> keys) : keys_(std::move(keys)) {}
  void createWindow(const std::string&, int) override {}
  void showImage(const std::string&, const cv::Mat&) override { ++shown_; }
  int waitKey(int) override { return keys_(waits_++); }
  void destroyWindow(const std::string&) override {}
  long shown() const { return shown_; }
  int waits() const { return waits_; }

 private:
  std::function<int(int)> keys_;
  long shown_ = 0;
  int waits_ = 0;
};

}  // namespace testkit
