#include "suite/frame_reader.hpp"

namespace suite {

FrameReader::FrameReader(VideoSource& source, SourceKind kind)
    : source_(source), kind_(kind), depth_(kind == SourceKind::kCamera ? 1 : 2), thread_([this] { run(); }) {}

FrameReader::~FrameReader() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FrameReader::run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stopping_ || (!ended_ && !holding_ && ready_.size() < depth_); });
    if (stopping_) return;
    const unsigned holdsBefore = holds_;
    guard.unlock();
    // The source is read outside the lock, so that the loop can take a
    // ready frame meanwhile. Its pixels belong to the source until its next
    // grab, so the reader keeps a copy of its own.
    cv::Mat frame;
    bool got = false;
    std::exception_ptr failure;
    try {
      got = source_.read(frame);
      if (got) frame = frame.clone();
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    if (failure || !got) {
      failure_ = failure;
      ended_ = true;
    } else if (kind_ == SourceKind::kCamera && holds_ != holdsBefore) {
      // Taken before the loop paused: stale once it resumes.
    } else {
      ready_.push_back(std::move(frame));
    }
    changed_.notify_all();
  }
}

bool FrameReader::read(cv::Mat& frame) {
  std::unique_lock<std::mutex> guard(lock_);
  if (holding_) {
    holding_ = false;
    changed_.notify_all();
  }
  changed_.wait(guard, [&] { return !ready_.empty() || ended_; });
  if (!ready_.empty()) {
    frame = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    return true;
  }
  if (failure_) {
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
  return false;
}

void FrameReader::hold() {
  const std::lock_guard<std::mutex> guard(lock_);
  holding_ = true;
  ++holds_;
  if (kind_ == SourceKind::kCamera) ready_.clear();
}

}  // namespace suite
