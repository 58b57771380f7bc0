/*
 * Feeds frames to the models being scored and times that work. WorkbenchModels runs the average
 * and codebook models through one shared path: feed takes the frames in turn, then the setters and
 * segmentAgain make masks under other numbers, outside the timing. ReferenceModel puts MOG2 or KNN
 * behind a similar feed.
 */
#include "scenescore/model_runs.hpp"


namespace scenescore {

const char* const kAverageRaw = "average raw";
const char* const kAverageCleaned = "average cleaned";
const char* const kCodeBookRaw = "codebook raw";
const char* const kCodeBookCleaned = "codebook cleaned";
const char* const kMog2 = "MOG2";
const char* const kKnn = "KNN";

WorkbenchModels::WorkbenchModels(const scenelearn::WorkbenchSettings& settings, bool average, bool codebooks)
    : path_(settings), average_(average), codebooks_(codebooks) {}

void WorkbenchModels::feed(const cv::Mat& frame, int number) {
  watch_.start();
  // The two pairs choose models separately: one flagged to be done again stays in the first and is
  // left out of the second.
  path_.process(frame, number, scenelearn::FrameVisit::kLearnable, {average_, codebooks_},
                {average_ && !averageAgain_, codebooks_ && !codebooksAgain_});
  watch_.stop();
  // With an endCapture of 50, frame 49 leaves this false and frame 50 makes it true.
  segmenting_ = number >= path_.settings().endCapture;
}

void WorkbenchModels::setSweepValue(float scaleHigh, int side) {
  path_.setScaleHigh(scaleHigh);
  path_.setHighSide({side, side, side});
  path_.setLowSide({side, side, side});
}

void WorkbenchModels::setSegmentationNumbers(const scenelearn::WorkbenchSettings& numbers) {
  // A factor derives the average model's bounds from its learned images;
  // those stay as they are for the factor they were derived from.
  if (numbers.scaleHigh != path_.settings().scaleHigh) path_.setScaleHigh(numbers.scaleHigh);
  if (numbers.scaleLow != path_.settings().scaleLow) path_.setScaleLow(numbers.scaleLow);
  path_.setHighSide(numbers.highSide);
  path_.setLowSide(numbers.lowSide);
}

void WorkbenchModels::segmentAgain(const cv::Mat& frame, bool average, bool codebooks) {
  // Conversion is done for the codebooks alone and has to come before segmenting; an average-only
  // call is spared it.
  if (codebooks) path_.convert(frame);
  path_.segmentModels(frame, average, codebooks);
}

void WorkbenchModels::segmentAgain(const cv::Mat& frame) {
  path_.convert(frame);
  path_.segment(frame);
}

ReferenceModel::ReferenceModel(Kind kind)
    : subtractor_(kind == Kind::Mog2 ? cv::Ptr<cv::BackgroundSubtractor>(cv::createBackgroundSubtractorMOG2())
                                     : cv::Ptr<cv::BackgroundSubtractor>(cv::createBackgroundSubtractorKNN())) {}

void ReferenceModel::feed(const cv::Mat& frame) {
  watch_.start();
  subtractor_->apply(frame, mask_);
  watch_.stop();
}

}  // namespace scenescore
