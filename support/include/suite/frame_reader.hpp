#pragma once
// Decoding ahead: a reader on a thread of its own keeps the next frames of a
// source decoded while the frame loop shows the current one and waits for
// keys. Frames reach the loop one by one in the order the source delivers
// them, and the end of the input shows as it does at the source.
//
// From a file the reader keeps up to two frames ready. From a camera it
// keeps at most one, and when the loop holds (pauses) it drops the one it
// has: the first frame read after a hold is one the camera delivered after
// it. While the loop holds, nothing new is read.

#include "suite/video_source.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace suite {

enum class SourceKind {
  kFile,    // every frame counts and keeps its place
  kCamera,  // live: a frame taken before a pause is stale after it
};

class FrameReader {
 public:
  // Starts reading `source` at once; the source must outlive the reader.
  FrameReader(VideoSource& source, SourceKind kind);
  // Stops the thread (after the read it may be in) and drops what is ready.
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next frame (8-bit BGR, the caller's own copy), waiting for it if it
  // is not decoded yet; false at the end of the input and on every call
  // after. Ends a hold. An exception the source threw reaches the caller
  // here, in its place in the order.
  bool read(cv::Mat& frame);

  // The loop will not read for a while: nothing new is read until the next
  // read(), and from a camera the frame kept ready (or being taken now) is
  // dropped.
  void hold();

 private:
  void run();

  VideoSource& source_;
  const SourceKind kind_;
  const size_t depth_;  // frames kept ready at most

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<cv::Mat> ready_;
  std::exception_ptr failure_;  // thrown by the source after the frames in ready_
  bool ended_ = false;          // the source has no more frames (or failed)
  bool holding_ = false;
  bool stopping_ = false;
  unsigned holds_ = 0;  // hold() calls so far: a camera frame taken across one is dropped

  std::thread thread_;  // last: starts once everything above is set up
};

}  // namespace suite
