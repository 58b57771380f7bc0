#include "suite/frame_reader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
