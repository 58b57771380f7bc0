/*
 * Produces a fixed number of frames with a bright square moving over a plain background, drawn by
 * grab() into one reused picture.
 */
#include "testkit/long_run.hpp"

#include <opencv2/imgproc.hpp>

namespace testkit {

MovingSquareCamera::MovingSquareCamera(int frames, cv::Size size)
    : frames_(frames), frame_(size, CV_8UC3, cv::Scalar::all(0)) {}

bool MovingSquareCamera::grab() {
  if (next_ >= frames_) return false;
  const int side = std::max(1, frame_.rows / 4);
  const int span = std::max(1, frame_.cols - side);
  // Moves 3 pixels a frame and wraps inside the picture: at 640x480 the side is 120 and the span
  // 520, so frame 174 starts at 522 % 520 = 2.
  const int x = (next_ * 3) % span;
  frame_.setTo(cv::Scalar(90, 100, 110));
  cv::rectangle(frame_, cv::Rect(x, frame_.rows / 3, side, side), cv::Scalar::all(250), cv::FILLED);
  ++next_;
  return true;
}

bool MovingSquareCamera::retrieve(cv::Mat& frame) {
  if (next_ == 0) return false;
  // Shares the pixels, so the next grab() draws over them; clone to keep a frame.
  frame = frame_;
  return true;
}

std::unique_ptr<suite::VideoSource> MovingSquareOpener::openCamera(int) {
  return std::make_unique<MovingSquareCamera>(frames_, size_);
}

std::unique_ptr<suite::VideoSource> MovingSquareOpener::openFile(const std::string&) { return nullptr; }

}  // namespace testkit
