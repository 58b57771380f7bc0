/*
 * Holds a camera's grab at one chosen frame until release(), which is lasting: open_ is never
 * reset, so a later block() returns at once.
 */
#include "testkit/stalling_camera.hpp"

namespace testkit {

void Stall::release() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
  }
  released_.notify_all();
}

void Stall::block() {
  std::unique_lock<std::mutex> guard(lock_);
  reached_ = true;
  // The condition also covers a release() that came before this wait.
  released_.wait(guard, [&] { return open_; });
}

bool StallingCamera::grab() {
  if (grabs_ >= frames_) return false;
  ++grabs_;
  if (grabs_ == stall_->atFrame()) stall_->block();
  return true;
}

bool StallingCamera::retrieve(cv::Mat& frame) {
  if (grabs_ == 0) return false;
  frame = cv::Mat(size_, CV_8UC3, cv::Scalar::all(grabs_ % 256));
  return true;
}

}  // namespace testkit
