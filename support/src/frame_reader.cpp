#include "suite/frame_reader.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace suite {

// Held by the reader and by its thread, so that a thread abandoned in a
// blocked read still has its lock, its flags and its source when the read
// returns, whenever that is.
struct FrameReader::State {
  State(std::shared_ptr<VideoSource> from, bool own, SourceKind k)
      : source(std::move(from)), owned(own), kind(k), depth(k == SourceKind::kCamera ? 1 : 2) {}

  // The reading loop of the reader's thread.
  void run();
  // One read of the source, outside the lock; false when the thread is to end.
  bool readOne(std::unique_lock<std::mutex>& guard);

  const std::shared_ptr<VideoSource> source;
  const bool owned;  // the reader shares the source's ownership (else: lent)
  const SourceKind kind;
  const size_t depth;  // frames kept ready at most

  std::mutex lock;
  std::condition_variable changed;
  std::deque<cv::Mat> ready;
  std::exception_ptr failure;  // thrown by the source after the frames in `ready`
  bool ended = false;          // the source has no more frames (or failed)
  bool holding = false;
  bool stopping = false;
  bool reading = false;  // the thread is in the source's read
  unsigned holds = 0;    // hold() calls so far: a camera frame taken across one is dropped
};

void FrameReader::State::run() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    changed.wait(guard, [&] { return stopping || (!ended && !holding && ready.size() < depth); });
    if (stopping || !readOne(guard)) return;
  }
}

bool FrameReader::State::readOne(std::unique_lock<std::mutex>& guard) {
  const unsigned holdsBefore = holds;
  reading = true;
  guard.unlock();
  // The source is read outside the lock, so that the loop can take a ready
  // frame (or stop the reader) meanwhile. Its pixels belong to the source
  // until its next grab, so the reader keeps a copy of its own.
  cv::Mat frame;
  bool got = false;
  std::exception_ptr thrown;
  try {
    got = source->read(frame);
    if (got) frame = frame.clone();
  } catch (...) {
    thrown = std::current_exception();
  }
  guard.lock();
  reading = false;
  if (stopping) return false;  // abandoned: nobody takes this frame any more
  if (thrown || !got) {
    failure = thrown;
    ended = true;
  } else if (kind == SourceKind::kCamera && holds != holdsBefore) {
    // Taken before the loop paused: stale once it resumes.
  } else {
    ready.push_back(std::move(frame));
  }
  changed.notify_all();
  return true;
}

FrameReader::FrameReader(std::shared_ptr<VideoSource> source, SourceKind kind)
    : state_(std::make_shared<State>(std::move(source), true, kind)),
      thread_([state = state_] { state->run(); }) {}

// A lent source is held without ownership: the shared_ptr never deletes it.
FrameReader::FrameReader(VideoSource& source, SourceKind kind)
    : state_(std::make_shared<State>(std::shared_ptr<VideoSource>(&source, [](VideoSource*) {}), false, kind)),
      thread_([state = state_] { state->run(); }) {}

FrameReader::~FrameReader() {
  stop();
  bool inRead = false;
  {
    const std::lock_guard<std::mutex> guard(state_->lock);
    inRead = state_->reading;
    state_->ready.clear();
  }
  // Between reads the thread sees the stop at once and ends. In a read it
  // may never come back; with the source in its own share it is left to
  // it. A lent source may be gone right after the reader, so its read
  // (stalled or not) is waited for.
  if (inRead && state_->owned) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void FrameReader::stop() {
  {
    const std::lock_guard<std::mutex> guard(state_->lock);
    state_->stopping = true;
  }
  state_->changed.notify_all();
}

bool FrameReader::read(cv::Mat& frame) {
  State& s = *state_;
  std::unique_lock<std::mutex> guard(s.lock);
  if (s.holding) {
    s.holding = false;
    s.changed.notify_all();
  }
  s.changed.wait(guard, [&] { return !s.ready.empty() || s.ended || s.stopping; });
  if (s.stopping) return false;
  if (!s.ready.empty()) {
    frame = std::move(s.ready.front());
    s.ready.pop_front();
    s.changed.notify_all();
    return true;
  }
  if (s.failure) {
    std::exception_ptr failure = s.failure;
    s.failure = nullptr;
    std::rethrow_exception(failure);
  }
  return false;
}

void FrameReader::hold() {
  const std::lock_guard<std::mutex> guard(state_->lock);
  state_->holding = true;
  ++state_->holds;
  if (state_->kind == SourceKind::kCamera) state_->ready.clear();
}

}  // namespace suite
