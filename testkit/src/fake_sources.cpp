/*
 * Stands in for cameras by playing fixed lists of frames, and records every index and path it is
 * asked to open. Files still go to a real opener. Each opened camera gets its own copy of the
 * list, so opening an index twice starts again at the first frame.
 */
#include "testkit/fake_sources.hpp"

namespace testkit {

FrameListSource::FrameListSource(std::vector<cv::Mat> frames) : frames_(std::move(frames)) {}

bool FrameListSource::grab() {
  if (static_cast<size_t>(next_) >= frames_.size()) return false;
  ++next_;
  return true;
}

bool FrameListSource::retrieve(cv::Mat& frame) {
  // next_ counts grabs, so after one grab the current frame is at index 0. An empty picture in the
  // list gives a grab that succeeds and a retrieve that fails.
  if (next_ == 0 || frames_[static_cast<size_t>(next_ - 1)].empty()) return false;
  frame = frames_[static_cast<size_t>(next_ - 1)];
  return true;
}

void FakeSourceOpener::addCamera(int index, std::vector<cv::Mat> frames) {
  available_[index] = std::move(frames);
}

std::unique_ptr<suite::VideoSource> FakeSourceOpener::openCamera(int index) {
  cameras_.push_back(index);
  const auto it = available_.find(index);
  if (it == available_.end()) return nullptr;
  return std::make_unique<FrameListSource>(it->second);
}

std::unique_ptr<suite::VideoSource> FakeSourceOpener::openFile(const std::string& path) {
  files_.push_back(path);
  return real_.openFile(path);
}

}  // namespace testkit
