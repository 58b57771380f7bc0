#include "suite/frame_reader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Frames 1, 2, 3, ... whose every pixel holds the frame's number; after
// `frames` of them the input ends, or (with `failAt`) that grab throws.
class CountingSource final : public suite::VideoSource {
 public:
  explicit CountingSource(int frames, int failAt = 0) : frames_(frames), failAt_(failAt) {}
  bool grab() override {
    const int next = grabs_ + 1;
    if (next == failAt_) throw std::runtime_error("broken frame");
    if (next > frames_) return false;
    grabs_.store(next);
    return true;
  }
  bool retrieve(cv::Mat& frame) override {
    // One buffer for every frame, as a capture has: the reader must copy.
    buffer_.create(2, 3, CV_8UC3);
    buffer_.setTo(cv::Scalar::all(grabs_.load()));
    frame = buffer_;
    return true;
  }
  // Waits (up to a few seconds) until the reader has grabbed `count` frames.
  bool awaitGrabs(int count) const {
    for (int i = 0; i < 5000 && grabs_.load() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return grabs_.load() >= count;
  }

 private:
  const int frames_, failAt_;
  std::atomic<int> grabs_{0};
  cv::Mat buffer_;
};

int numberOf(const cv::Mat& frame) { return frame.at<cv::Vec3b>(0, 0)[0]; }

struct OrderCase {
  const char* name;
  suite::SourceKind kind;
  int frames;
};

class FrameReaderOrder : public ::testing::TestWithParam<OrderCase> {};

// Every frame, in order, each its own copy; then the end, for good.
TEST_P(FrameReaderOrder, DeliversEveryFrameInOrderThenTheEnd) {
  const OrderCase& c = GetParam();
  CountingSource source(c.frames);
  suite::FrameReader reader(source, c.kind);
  std::vector<cv::Mat> frames;
  cv::Mat frame;
  while (reader.read(frame)) frames.push_back(frame);
  ASSERT_EQ(static_cast<int>(frames.size()), c.frames);
  for (int k = 0; k < c.frames; ++k) EXPECT_EQ(numberOf(frames[static_cast<size_t>(k)]), k + 1) << "frame " << k;
  EXPECT_FALSE(reader.read(frame));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameReaderOrder,
                         ::testing::Values(OrderCase{"FileEmpty", suite::SourceKind::kFile, 0},
                                           OrderCase{"FileOne", suite::SourceKind::kFile, 1},
                                           OrderCase{"FileMany", suite::SourceKind::kFile, 40},
                                           OrderCase{"CameraEmpty", suite::SourceKind::kCamera, 0},
                                           OrderCase{"CameraMany", suite::SourceKind::kCamera, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A source's exception comes out of read() after the frames before it.
TEST(FrameReader, PassesOnTheSourcesExceptionInItsPlace) {
  CountingSource source(10, 4);
  suite::FrameReader reader(source, suite::SourceKind::kFile);
  cv::Mat frame;
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(reader.read(frame));
    EXPECT_EQ(numberOf(frame), k);
  }
  EXPECT_THROW(reader.read(frame), std::runtime_error);
  EXPECT_FALSE(reader.read(frame));
}

struct HoldCase {
  const char* name;
  suite::SourceKind kind;
  int firstAfterHold;  // the frame read after the hold
};

class FrameReaderHold : public ::testing::TestWithParam<HoldCase> {};

// Frame 2 is decoded ahead while frame 1 is on display; then the loop
// holds. A file keeps frame 2 for the resume; a camera drops it and
// delivers one taken after the resume.
TEST_P(FrameReaderHold, AfterAHoldAFileGoesOnAndACameraTakesAFreshFrame) {
  const HoldCase& c = GetParam();
  CountingSource source(10);
  suite::FrameReader reader(source, c.kind);
  cv::Mat frame;
  ASSERT_TRUE(reader.read(frame));
  ASSERT_TRUE(source.awaitGrabs(2));
  reader.hold();
  ASSERT_TRUE(reader.read(frame));
  EXPECT_EQ(numberOf(frame), c.firstAfterHold);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameReaderHold,
                         ::testing::Values(HoldCase{"File", suite::SourceKind::kFile, 2},
                                           HoldCase{"Camera", suite::SourceKind::kCamera, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Delivers `before` frames, then its next grab blocks (a pipe whose writer
// stopped mid-frame) until the test lets it go, after which it fails the
// grab. Counts the grabs that ever came back.
class StallingSource final : public suite::VideoSource {
 public:
  explicit StallingSource(int before) : before_(before) {}
  bool grab() override {
    if (grabs_ < before_) {
      ++grabs_;
      return true;
    }
    std::unique_lock<std::mutex> guard(lock_);
    stalled_ = true;
    changed_.notify_all();
    changed_.wait(guard, [&] { return released_; });
    ++returned_;
    return false;
  }
  bool retrieve(cv::Mat& frame) override {
    frame = cv::Mat(2, 3, CV_8UC3, cv::Scalar::all(grabs_));
    return true;
  }
  // Waits (up to a few seconds) until a grab is blocked.
  bool awaitStall() {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return stalled_; });
  }
  // Lets the blocked grab end and waits (up to a few seconds) for it.
  bool release() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      released_ = true;
    }
    changed_.notify_all();
    for (int i = 0; i < 5000 && returned_.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return returned_.load() > 0;
  }

 private:
  const int before_;
  int grabs_ = 0;  // the reader's thread alone
  std::mutex lock_;
  std::condition_variable changed_;
  bool stalled_ = false, released_ = false;
  std::atomic<int> returned_{0};
};

// Whether `work` ends within a bound far above anything but a hang.
bool endsSoon(const std::function<void()>& work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  std::fprintf(stderr, "hung; the stalled source is left blocked\n");
  std::_Exit(1);  // the hung thread cannot be joined: end the test binary here
}

struct StallCase {
  const char* name;
  suite::SourceKind kind;
  int framesBefore;     // frames the source gives before it stalls
  bool waitingReader;   // a read() is waiting for the stalled frame on another thread
};

class FrameReaderStall : public ::testing::TestWithParam<StallCase> {};

// With the source blocked in a read for ever, stopping the reader (and, a
// read() waiting on another thread, ending that read) and destroying it
// return; the abandoned read gives nothing to anyone when it comes back.
TEST_P(FrameReaderStall, StoppingAndDestroyingDoNotWaitForABlockedRead) {
  const StallCase& c = GetParam();
  auto source = std::make_shared<StallingSource>(c.framesBefore);
  auto reader = std::make_unique<suite::FrameReader>(source, c.kind);
  cv::Mat frame;
  for (int k = 0; k < c.framesBefore; ++k) ASSERT_TRUE(reader->read(frame));
  ASSERT_TRUE(source->awaitStall());
  std::future<bool> waiting;
  if (c.waitingReader) {
    waiting = std::async(std::launch::async, [&] {
      cv::Mat next;
      return reader->read(next);
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  }
  EXPECT_TRUE(endsSoon([&] { reader->stop(); }));
  if (c.waitingReader) {
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
  }
  EXPECT_FALSE(reader->read(frame));
  EXPECT_TRUE(endsSoon([&] { reader.reset(); }));
  // The abandoned thread still holds the source; letting its read end is
  // safe although the reader is gone.
  EXPECT_TRUE(source->release());
}

INSTANTIATE_TEST_SUITE_P(Stalls, FrameReaderStall,
                         ::testing::Values(StallCase{"FileAtOnce", suite::SourceKind::kFile, 0, false},
                                           StallCase{"FileMidway", suite::SourceKind::kFile, 3, true},
                                           StallCase{"CameraAtOnce", suite::SourceKind::kCamera, 0, true},
                                           StallCase{"CameraMidway", suite::SourceKind::kCamera, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop ends the frames at once, even with frames ready, for good.
TEST(FrameReader, StopEndsTheFramesAtOnce) {
  CountingSource source(100);
  suite::FrameReader reader(source, suite::SourceKind::kFile);
  cv::Mat frame;
  ASSERT_TRUE(reader.read(frame));
  ASSERT_TRUE(source.awaitGrabs(3));  // frames 2 and 3 ready or on their way
  reader.stop();
  EXPECT_FALSE(reader.read(frame));
  EXPECT_FALSE(reader.read(frame));
}

}  // namespace
