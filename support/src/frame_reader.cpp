#include "suite/frame_reader.hpp"

#include "suite/library_threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

namespace suite {

namespace {

// Decoders working side by side on a source that decodes apart: enough to
// keep up with a 4K MJPEG file at the programs' frame rates, leaving the
// other cores to the frame loop.
int decodeThreads() { return std::clamp(defaultLibraryThreads() - 1, 1, 4); }

// A compressed frame waiting for a decoder, with its place in the order.
struct Packet {
  long index;
  std::vector<unsigned char> bytes;
};

}  // namespace

// Held by the reader and by its threads, so that a thread abandoned in a
// blocked read still has its lock, its flags and its source when the read
// returns, whenever that is.
//
// From a source that decodes apart (a file only), the reading thread reads
// the compressed frames in order and numbers them, and decoder threads
// decode them side by side; each decoded frame waits until the frames
// before it are ready, so the frames are ready in the source's order. A
// frame that does not decode is left out, as the source's own read leaves it
// out.
struct FrameReader::State {
  State(std::shared_ptr<VideoSource> from, bool own, SourceKind k) : source(std::move(from)), owned(own), kind(k) {
    if (kind == SourceKind::kFile) startDecoding();
    depth = kind == SourceKind::kCamera ? 1 : 2 + decoders.size();
  }

  // Asks the source to decode apart and makes the decoders.
  void startDecoding();
  // The reading loop of the reader's thread.
  void run();
  // One read of the source, outside the lock; false when the thread is to end.
  bool readOne(std::unique_lock<std::mutex>& guard);
  // The same for one compressed frame.
  bool readPacket(std::unique_lock<std::mutex>& guard);
  // The loop of decoder `d`'s thread.
  void decode(FrameDecoder& d);
  // Moves the decoded frames that are next in order to `ready`.
  void deliverInOrder();

  const std::shared_ptr<VideoSource> source;
  const bool owned;  // the reader shares the source's ownership (else: lent)
  const SourceKind kind;
  size_t depth = 1;  // frames kept ready or on their way at most

  std::mutex lock;
  std::condition_variable changed;
  std::deque<cv::Mat> ready;
  std::exception_ptr failure;  // thrown by the source after the frames in `ready`
  bool ended = false;          // the source has no more frames (or failed)
  bool holding = false;
  bool stopping = false;
  bool reading = false;  // the thread is in the source's read
  unsigned holds = 0;    // hold() calls so far: a camera frame taken across one is dropped

  // Decoding apart.
  std::vector<std::unique_ptr<FrameDecoder>> decoders;  // one per decoder thread
  std::deque<Packet> packets;                           // read, not yet taken by a decoder
  std::map<long, cv::Mat> decoded;                      // by index, waiting for the ones before; empty: none
  long packetsRead = 0;                                 // compressed frames read so far
  long nextToDeliver = 0;                               // index of the next frame to go to `ready`
  bool packetsEnded = false;                            // the last compressed frame is read (or the read failed)
  std::exception_ptr packetFailure;                     // thrown by that read, due after every frame before it
};

void FrameReader::State::startDecoding() {
  FrameDecoderMaker maker;
  try {
    maker = source->decodeApart();
  } catch (...) {
    return;  // read as it is then
  }
  if (!maker) return;
  for (int i = decodeThreads(); i > 0; --i) {
    std::unique_ptr<FrameDecoder> decoder = maker();
    // The source hands out compressed frames now: with no decoder at all
    // they could not be read.
    if (!decoder) break;
    decoders.push_back(std::move(decoder));
  }
  if (decoders.empty()) ended = true;
}

void FrameReader::State::run() {
  const bool apart = !decoders.empty();
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    if (apart) {
      changed.wait(guard, [&] {
        return stopping || (!packetsEnded && !holding && ready.size() + (packetsRead - nextToDeliver) < depth);
      });
      if (stopping || !readPacket(guard)) return;
    } else {
      changed.wait(guard, [&] { return stopping || (!ended && !holding && ready.size() < depth); });
      if (stopping || !readOne(guard)) return;
    }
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

// The same for one compressed frame, numbered in the order read.
bool FrameReader::State::readPacket(std::unique_lock<std::mutex>& guard) {
  reading = true;
  guard.unlock();
  Packet packet;
  bool got = false;
  std::exception_ptr thrown;
  try {
    got = source->readPacket(packet.bytes);
  } catch (...) {
    thrown = std::current_exception();
  }
  guard.lock();
  reading = false;
  if (stopping) return false;
  if (thrown || !got) {
    packetFailure = thrown;
    packetsEnded = true;
    deliverInOrder();
  } else {
    packet.index = packetsRead++;
    packets.push_back(std::move(packet));
  }
  changed.notify_all();
  return true;
}

void FrameReader::State::decode(FrameDecoder& d) {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    changed.wait(guard, [&] { return stopping || !packets.empty(); });
    if (stopping) return;
    Packet packet = std::move(packets.front());
    packets.pop_front();
    guard.unlock();
    cv::Mat frame;
    try {
      if (!d.decode(packet.bytes, frame)) frame.release();
    } catch (...) {
      frame.release();
    }
    guard.lock();
    decoded[packet.index] = std::move(frame);
    deliverInOrder();
    changed.notify_all();
  }
}

void FrameReader::State::deliverInOrder() {
  for (auto next = decoded.find(nextToDeliver); next != decoded.end(); next = decoded.find(nextToDeliver)) {
    if (!next->second.empty()) ready.push_back(std::move(next->second));
    decoded.erase(next);
    ++nextToDeliver;
  }
  if (packetsEnded && nextToDeliver == packetsRead && !ended) {
    failure = packetFailure;
    ended = true;
  }
}

FrameReader::FrameReader(std::shared_ptr<VideoSource> source, SourceKind kind)
    : state_(std::make_shared<State>(std::move(source), true, kind)) {
  start();
}

// A lent source is held without ownership: the shared_ptr never deletes it.
FrameReader::FrameReader(VideoSource& source, SourceKind kind)
    : state_(std::make_shared<State>(std::shared_ptr<VideoSource>(&source, [](VideoSource*) {}), false, kind)) {
  start();
}

void FrameReader::start() {
  for (const std::unique_ptr<FrameDecoder>& decoder : state_->decoders) {
    decoders_.emplace_back([state = state_, d = decoder.get()] { state->decode(*d); });
  }
  thread_ = std::thread([state = state_] { state->run(); });
}

FrameReader::~FrameReader() {
  stop();
  // A decoder is at most one frame's decoding away from seeing the stop,
  // and never waits on the source.
  for (std::thread& decoder : decoders_) decoder.join();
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
