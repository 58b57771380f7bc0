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
//
// Quitting need not wait on the source: a source may stall mid-frame (a
// pipe whose writer stops, a file on a hung share) and its read then blocks
// for ever. stop() returns at once all the same, and so does a read()
// waiting for a frame. The destructor returns at once too when the reader
// shares the source's ownership (the shared_ptr form): a read still under
// way is abandoned, keeping the source alive until it returns, and
// whatever it gives is dropped. A source lent by reference may be gone right
// after the reader, so that destructor waits for a read under way; programs
// whose sources can stall hand theirs over.

#include "suite/video_source.hpp"

#include <memory>
#include <thread>

namespace suite {

enum class SourceKind {
  kFile,    // every frame counts and keeps its place
  kCamera,  // live: a frame taken before a pause is stale after it
};

class FrameReader {
 public:
  // Starts reading `source` at once. The reader shares the source with its
  // caller; a read abandoned at stop() keeps it until that read returns.
  FrameReader(std::shared_ptr<VideoSource> source, SourceKind kind);
  // The same on a lent source, which must outlive the reader. Destroying
  // the reader waits for a read of it under way.
  FrameReader(VideoSource& source, SourceKind kind);
  // stop(), then drops what is ready; see above for a read under way.
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next frame (8-bit BGR, the caller's own copy), waiting for it if it
  // is not decoded yet; false at the end of the input, after stop(), and on
  // every call after either. Ends a hold. An exception the source threw
  // reaches the caller here, in its place in the order.
  bool read(cv::Mat& frame);

  // The loop will not read for a while: nothing new is read until the next
  // read(), and from a camera the frame kept ready (or being taken now) is
  // dropped.
  void hold();

  // Ends the reading for good, from any thread, without waiting for the
  // source: a read() waiting for a frame (on another thread) returns false
  // at once, and so does every later one. The reader's thread ends at once
  // when it is between reads; when it is blocked in the source it is left
  // to finish (or not), and nothing it reads is delivered.
  void stop();

 private:
  struct State;  // everything the reader's thread touches, shared with it

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace suite
