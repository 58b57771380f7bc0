// The frame reader on sources that decode apart: a real 4K MJPEG clip gives
// the same frames, pixel for pixel and in order, as the plain capture; and
// with decoders that finish out of order, frames that do not decode and a
// source that fails, the order, the gaps and the end are the source's own.

#include "suite/frame_reader.hpp"

#include "clipgen/clipgen.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

bool samePixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A 4K MJPEG clip: the reader decodes apart and gives exactly what the
// capture's own decoding gives, every frame once, in order.
TEST(FrameReaderApart, FourKMjpegClipMatchesThePlainCapture) {
  const testkit::TempDir dir;
  clipgen::ClipSettings settings;
  settings.width = 3840;
  settings.height = 2160;
  settings.frames = 9;
  settings.objects = 3;
  settings.firstEntry = 0;
  settings.codec = "MJPG";
  const std::string path = dir.file("clip4k.avi");
  ASSERT_TRUE(clipgen::writeClip(path, settings));

  std::vector<cv::Mat> plain;
  cv::VideoCapture capture(path, cv::CAP_FFMPEG);
  for (cv::Mat frame; capture.read(frame);) plain.push_back(frame.clone());
  ASSERT_EQ(static_cast<int>(plain.size()), settings.frames);

  suite::CaptureOpener opener;
  std::shared_ptr<suite::VideoSource> source = opener.openFile(path);
  ASSERT_TRUE(source);
  suite::FrameReader reader(source, suite::SourceKind::kFile);
  std::vector<cv::Mat> apart;
  for (cv::Mat frame; reader.read(frame);) apart.push_back(frame);
  ASSERT_EQ(apart.size(), plain.size());
  for (size_t k = 0; k < plain.size(); ++k) EXPECT_TRUE(samePixels(apart[k], plain[k])) << "frame " << k;
  // The frames differ from one another, so a repeated or swapped one shows.
  for (size_t k = 1; k < plain.size(); ++k) EXPECT_FALSE(samePixels(plain[k], plain[k - 1])) << "frame " << k;
}

// Only an MJPEG file decodes apart; a lossless FFV1 one is read as it is.
TEST(FrameReaderApart, OnlyMjpegFilesDecodeApart) {
  const testkit::TempDir dir;
  for (const char* codec : {"MJPG", "FFV1"}) {
    SCOPED_TRACE(codec);
    clipgen::ClipSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.frames = 2;
    settings.codec = codec;
    const std::string path = dir.file(std::string(codec) + ".avi");
    ASSERT_TRUE(clipgen::writeClip(path, settings));
    suite::CaptureOpener opener;
    std::unique_ptr<suite::VideoSource> source = opener.openFile(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(static_cast<bool>(source->decodeApart()), std::string(codec) == "MJPG");
  }
}

// Compressed frames are one byte: the frame's number. The decoder takes
// longer for lower numbers (so later frames finish first), fails on the
// numbers in `broken`, and gives a 2 x 3 picture of the number otherwise.
class NumberedPackets final : public suite::VideoSource {
 public:
  NumberedPackets(int frames, std::vector<int> broken, int failAt)
      : frames_(frames), broken_(std::move(broken)), failAt_(failAt) {}
  bool grab() override { return false; }
  bool retrieve(cv::Mat&) override { return false; }
  suite::FrameDecoderMaker decodeApart() override {
    const std::vector<int> broken = broken_;
    return [broken] { return std::make_unique<Decoder>(broken); };
  }
  bool readPacket(std::vector<unsigned char>& packet) override {
    const int next = read_ + 1;
    if (next == failAt_) throw std::runtime_error("broken file");
    if (next > frames_) return false;
    read_ = next;
    packet.assign(1, static_cast<unsigned char>(next));
    return true;
  }

 private:
  class Decoder final : public suite::FrameDecoder {
   public:
    explicit Decoder(std::vector<int> broken) : broken_(std::move(broken)) {}
    bool decode(const std::vector<unsigned char>& packet, cv::Mat& frame) override {
      const int number = packet.at(0);
      std::this_thread::sleep_for(std::chrono::milliseconds((7 - number % 7) * 2));
      if (std::find(broken_.begin(), broken_.end(), number) != broken_.end()) return false;
      frame = cv::Mat(2, 3, CV_8UC3, cv::Scalar::all(number));
      return true;
    }

   private:
    const std::vector<int> broken_;
  };

  const int frames_;
  const std::vector<int> broken_;
  const int failAt_;
  int read_ = 0;
};

struct ApartCase {
  const char* name;
  int frames;
  std::vector<int> broken;  // frames that do not decode
  int failAt;               // the read of this frame throws (0: none)
  std::vector<int> expected;
  bool throws;  // after the expected frames
};
void PrintTo(const ApartCase& c, std::ostream* os) { *os << c.name; }

class FrameReaderApartOrder : public ::testing::TestWithParam<ApartCase> {};

TEST_P(FrameReaderApartOrder, FramesInTheSourcesOrderWithoutTheBrokenOnes) {
  const ApartCase& c = GetParam();
  NumberedPackets source(c.frames, c.broken, c.failAt);
  suite::FrameReader reader(source, suite::SourceKind::kFile);
  std::vector<int> got;
  cv::Mat frame;
  bool threw = false;
  try {
    while (reader.read(frame)) got.push_back(frame.at<cv::Vec3b>(0, 0)[0]);
  } catch (const std::runtime_error&) {
    threw = true;
  }
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(threw, c.throws);
  EXPECT_FALSE(reader.read(frame));
}

std::vector<int> oneTo(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameReaderApartOrder,
    ::testing::Values(ApartCase{"Empty", 0, {}, 0, {}, false}, ApartCase{"One", 1, {}, 0, {1}, false},
                      ApartCase{"Many", 40, {}, 0, oneTo(40), false},
                      ApartCase{"BrokenLeftOut", 9, {1, 5, 6, 9}, 0, {2, 3, 4, 7, 8}, false},
                      ApartCase{"FailureAfterTheFramesBefore", 12, {}, 8, oneTo(7), true},
                      ApartCase{"AllBroken", 4, {1, 2, 3, 4}, 0, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
