/*
 * Carries one round of work from the worker to the loop through plain members. start() stores the
 * request before it wakes the worker, and work() then fills in the frame, the outcome and the
 * pictures. The loop calls take() first, then asks segmentedWith() before it relies on the
 * pictures.
 */
#include "frame_ahead.hpp"

#include "scenelearn/workbench.hpp"

namespace scenelearn {

ShowList showList(const cv::Mat& frame, const FrameImages& images) {
  return {{
      {kRawWindow, &frame},
      {kAvgCleanWindow, &images.maskAvgClean},
      {kAvgMaskWindow, &images.maskAvg},
      {kCodeBookMaskWindow, &images.maskCodeBook},
      {kCodeBookCleanWindow, &images.maskCodeBookClean},
  }};
}

FrameAhead::FrameAhead(suite::FrameReader& reader, FramePath& path, const suite::Screen& screen)
    : reader_(reader), path_(path), screen_(screen), worker_([this] { work(); }) {}

// This body runs before worker_ is destroyed, so a read stalled in the source is ended first.
FrameAhead::~FrameAhead() { reader_.stop(); }

void FrameAhead::start(bool segment, cv::Size firstSize) {
  segmentWanted_ = segment;
  firstSize_ = firstSize;
  worker_.start();
}

void FrameAhead::work() {
  read_ = true;
  got_ = false;
  failure_ = nullptr;
  segmented_ = false;
  // take() shares this buffer with the loop's frame, so letting go of it keeps the next read from
  // writing into that picture.
  frame_.release();
  try {
    const suite::LoopWorker::SourceWait waiting(worker_);
    got_ = reader_.read(frame_);
  } catch (...) {
    failure_ = std::current_exception();
  }
  if (!segmentWanted_ || !got_ || frame_.size() != firstSize_) return;
  try {
    path_.convert(frame_);
    path_.segment(frame_);
    settings_ = SegmentationSettings::of(path_.settings());
    const ShowList shows = showList(frame_, path_.images());
    for (int i = 0; i < kShownWindows; ++i) screen_.preparePicture(shows[i].first, *shows[i].second, pictures_[i]);
    segmented_ = true;
  } catch (...) {
    // Done again on the loop's thread, where the failure belongs.
  }
}

bool FrameAhead::take(cv::Mat& frame) {
  read_ = false;
  if (failure_) {
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
  frame = frame_;
  return got_;
}

bool FrameAhead::segmentedWith(const WorkbenchSettings& now) const {
  // If a key moves highSide[0] from 3 to 4 during the wait, the comparison fails and the masks
  // count as outdated.
  return segmented_ && settings_ == SegmentationSettings::of(now);
}

void FrameAhead::drop() {
  read_ = false;
  segmented_ = false;
  frame_.release();
}

void FrameAhead::showPrepared(suite::Screen& screen) const {
  for (const suite::PreparedPicture& picture : pictures_) screen.showPrepared(picture);
}

}  // namespace scenelearn
