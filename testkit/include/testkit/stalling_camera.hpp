#pragma once
// A camera that stalls: its grab of one frame blocks until the test lets
// it go, as a pipe whose writer stops does. Frame k (1, 2, ...) has every
// pixel at k % 256; after `frames` frames the input ends.

#include "suite/video_source.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace testkit {

// Shared by the test and the camera, so that a read abandoned by the
// program can still finish after the test is done with the run.
class Stall {
 public:
  explicit Stall(int atFrame) : atFrame_(atFrame) {}
  int atFrame() const { return atFrame_; }
  // True once the camera blocks in the grab of that frame.
  bool reached() const { return reached_; }
  // Lets the grab go on (and every later one).
  void release();
  // Called by the camera's grab.
  void block();

 private:
  const int atFrame_;
  std::atomic<bool> reached_{false};
  std::mutex lock_;
  std::condition_variable released_;
  bool open_ = false;
};

class StallingCamera final : public suite::VideoSource {
 public:
  StallingCamera(std::shared_ptr<Stall> stall, int frames, cv::Size size)
      : stall_(std::move(stall)), frames_(frames), size_(size) {}
  bool grab() override;
  bool retrieve(cv::Mat& frame) override;

 private:
  std::shared_ptr<Stall> stall_;
  int frames_;
  cv::Size size_;
  int grabs_ = 0;
};

// Opens a StallingCamera as every camera; files do not open.
class StallingCameraOpener final : public suite::SourceOpener {
 public:
  StallingCameraOpener(std::shared_ptr<Stall> stall, int frames, cv::Size size)
      : stall_(std::move(stall)), frames_(frames), size_(size) {}
  std::unique_ptr<suite::VideoSource> openCamera(int) override {
    return std::make_unique<StallingCamera>(stall_, frames_, size_);
  }
  std::unique_ptr<suite::VideoSource> openFile(const std::string&) override { return nullptr; }

 private:
  std::shared_ptr<Stall> stall_;
  int frames_;
  cv::Size size_;
};

}  // namespace testkit
