#include "scenelearn/frame_path.hpp"

#include "background/mask_cleanup.hpp"
#include "suite/row_stripes.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace scenelearn {

namespace {

// Arguments of the cleanup: polygon approximation, perimeter limit
// (width + height) / 4.
constexpr int kApproxPolygon = 1;
constexpr float kPerimeterScale = 4.0f;

// The codebook test is seenLow - lowSide <= p <= seenHigh + highSide with
// every byte in 0..255, so a side of 255 or more always holds and one of -256
// or less never does. Classifying with the sides clamped to that range gives
// the same answer for every side value and keeps the sums inside int.
constexpr int kSideCeiling = 255;
constexpr int kSideFloor = -256;

ChannelValues clampSides(const ChannelValues& sides) {
  ChannelValues clamped;
  for (int c = 0; c < kChannels; ++c) clamped[c] = std::min(std::max(sides[c], kSideFloor), kSideCeiling);
  return clamped;
}

// Rows per stripe of the conversion to luma/chroma: each stripe writes only
// its own rows, so the result is the same for any number of threads.
constexpr int kRowsPerStripe = 16;

}  // namespace

FramePath::FramePath(const WorkbenchSettings& settings) : settings_(settings) {}

FramePath::~FramePath() { release(); }

void FramePath::process(const cv::Mat& frame, int frameNumber, FrameVisit visit) {
  const bool newFrame = visit != FrameVisit::kRepeated;
  if (newFrame && frameNumber == 0) setUp(frame);
  convert(frame);
  if (visit == FrameVisit::kLearnable && settings_.startCapture <= frameNumber && frameNumber < settings_.endCapture) {
    learn(frame);
  }
  if (newFrame && frameNumber == settings_.endCapture) finishLearning();
  if (frameNumber >= settings_.endCapture) segment(frame);
}

void FramePath::setUp(const cv::Mat& frame) {
  average_.allocate(frame);
  const cv::Size size = frame.size();
  images_.maskAvg.create(size, CV_8UC1);
  images_.maskAvg.setTo(cv::Scalar(255));
  images_.maskAvgClean = cv::Mat::zeros(size, CV_8UC1);
  images_.yuvImage = frame.clone();
  images_.maskCodeBook.create(size, CV_8UC1);
  images_.maskCodeBook.setTo(cv::Scalar(255));
  images_.maskCodeBookClean = cv::Mat::zeros(size, CV_8UC1);
  codebooks_.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), CodeBook());
  learnBounds_ = settings_.learnBounds;
  seenRangesCurrent_ = false;
  setUp_ = true;
}

void FramePath::convert(const cv::Mat& frame) {
  images_.yuvImage.create(frame.size(), CV_8UC3);
  suite::forEachRowStripe(frame.rows, kRowsPerStripe, [&](int top, int bottom) {
    cv::Mat out = images_.yuvImage.rowRange(top, bottom);
    cv::cvtColor(frame.rowRange(top, bottom), out, cv::COLOR_BGR2YCrCb);
  });
}

void FramePath::learn(const cv::Mat& frame) {
  average_.learnFrame(frame);
  cbLearnImage(images_.yuvImage, codebooks_, learnBounds_.data(), kChannels);
  seenRangesCurrent_ = false;
}

void FramePath::finishLearning() {
  average_.finishLearning();
  average_.scaleHigh(settings_.scaleHigh);
  average_.scaleLow(settings_.scaleLow);
}

void FramePath::segment(const cv::Mat& frame) {
  average_.foreground(frame, images_.maskAvg);
  const ChannelValues lowSide = clampSides(settings_.lowSide);
  const ChannelValues highSide = clampSides(settings_.highSide);
  // The books do not change while segmenting, so their packed ranges are
  // built once and read on every frame (the same answers as the books).
  if (!seenRangesCurrent_) {
    seenRanges_.build(codebooks_, images_.yuvImage.size());
    seenRangesCurrent_ = true;
  }
  seenRanges_.foregroundImage(images_.yuvImage, kChannels, lowSide.data(), highSide.data(), images_.maskCodeBook);

  // Both raw masks cleaned into their copies in one go, so that the two
  // cleanups share the threads.
  const background::CleanupJob jobs[] = {{&images_.maskAvg, &images_.maskAvgClean},
                                         {&images_.maskCodeBook, &images_.maskCodeBookClean}};
  background::cleanForegroundMasks(jobs, 2, kApproxPolygon, kPerimeterScale);
}

void FramePath::release() {
  if (!setUp_) return;
  average_.free();
  images_ = FrameImages{};
  codebooks_.clear();
  codebooks_.shrink_to_fit();
  seenRanges_ = SeenRanges{};
  seenRangesCurrent_ = false;
  setUp_ = false;
}

void FramePath::setScaleHigh(float scale) {
  settings_.scaleHigh = scale;
  if (setUp_) average_.scaleHigh(scale);
}

void FramePath::setScaleLow(float scale) {
  settings_.scaleLow = scale;
  if (setUp_) average_.scaleLow(scale);
}

}  // namespace scenelearn
