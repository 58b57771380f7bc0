#include "scenelearn/frame_path.hpp"

#include "suite/row_stripes.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace scenelearn {

namespace {

// The cleanup: polygon approximation, perimeter limit (width + height) / 4,
// no statistics.
background::CleanupOptions cleanupOptions() {
  background::CleanupOptions options;
  options.approxPolygon = true;
  options.perimeterScale = 4.0f;
  return options;
}

// The codebook test is seenLow - lowSide <= p <= seenHigh + highSide with
// every byte in 0..255, so a side of 255 or more always holds and one of -256
// or less never does. Classifying with the sides clamped to that range gives
// the same answer for every side value and keeps the sums inside int.
constexpr int kSideCeiling = 255;
constexpr int kSideFloor = -256;

CodeBookSides clampedSides(const ChannelValues& low, const ChannelValues& high) {
  CodeBookSides sides;
  for (int c = 0; c < kChannels; ++c) {
    sides.low[c] = std::min(std::max(low[c], kSideFloor), kSideCeiling);
    sides.high[c] = std::min(std::max(high[c], kSideFloor), kSideCeiling);
  }
  return sides;
}

// Rows per stripe of the conversion to luma/chroma: each stripe writes only
// its own rows, so the result is the same for any number of threads.
constexpr int kRowsPerStripe = 16;

}  // namespace

FramePath::FramePath(const WorkbenchSettings& settings) : settings_(settings) {}

FramePath::~FramePath() { release(); }

void FramePath::process(const cv::Mat& frame, int frameNumber, FrameVisit visit, PathModels learned,
                        PathModels segmented) {
  const bool newFrame = visit != FrameVisit::kRepeated;
  if (newFrame && frameNumber == 0) setUp(frame);
  if (learned.codebooks || segmented.codebooks) convert(frame);
  if (visit == FrameVisit::kLearnable && settings_.startCapture <= frameNumber && frameNumber < settings_.endCapture) {
    learnModels(frame, learned.average, learned.codebooks);
  }
  if (newFrame && frameNumber == settings_.endCapture) finishLearning();
  if (frameNumber >= settings_.endCapture) segmentModels(frame, segmented.average, segmented.codebooks);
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

void FramePath::learn(const cv::Mat& frame) { learnModels(frame, true, true); }

void FramePath::learnModels(const cv::Mat& frame, bool average, bool codebooks) {
  if (average) average_.learnFrame(frame);
  if (codebooks) {
    cbLearnImage(images_.yuvImage, codebooks_, learnBounds_.data(), kChannels);
    seenRangesCurrent_ = false;
  }
}

void FramePath::finishLearning() {
  average_.finishLearning();
  average_.scaleHigh(settings_.scaleHigh);
  average_.scaleLow(settings_.scaleLow);
}

void FramePath::segment(const cv::Mat& frame) { segmentModels(frame, true, true); }

void FramePath::segmentModels(const cv::Mat& frame, bool average, bool codebooks) {
  std::vector<background::CleanupJob> jobs;
  if (average) {
    average_.foreground(frame, images_.maskAvg);
    jobs.push_back({&images_.maskAvg, &images_.maskAvgClean});
  }
  if (codebooks) {
    const CodeBookSides sides = clampedSides(settings_.lowSide, settings_.highSide);
    // The books do not change while segmenting, so their packed ranges are
    // built once and read on every frame (the same answers as the books).
    if (!seenRangesCurrent_) {
      seenRanges_.build(codebooks_, images_.yuvImage.size());
      seenRangesCurrent_ = true;
    }
    seenRanges_.foregroundImage(images_.yuvImage, kChannels, sides, images_.maskCodeBook);
    jobs.push_back({&images_.maskCodeBook, &images_.maskCodeBookClean});
  }
  // The raw masks cleaned into their copies in one go, so that the
  // cleanups share the threads.
  if (!jobs.empty()) background::cleanForegroundMasks(jobs, cleanupOptions(), cleanup_);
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
