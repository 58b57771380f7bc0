#include "scenescore/model_runs.hpp"

#include "background/avg_background.hpp"

namespace scenescore {

const char* const kAverageRaw = "average raw";
const char* const kAverageCleaned = "average cleaned";
const char* const kCodeBookRaw = "codebook raw";
const char* const kCodeBookCleaned = "codebook cleaned";
const char* const kMog2 = "MOG2";
const char* const kKnn = "KNN";

WorkbenchModels::WorkbenchModels(const ModelSettings& settings) : settings_(settings) {}

WorkbenchModels::~WorkbenchModels() { scenelearn::releaseFrameModels(images_); }

void WorkbenchModels::feed(const cv::Mat& frame, int number) {
  watch_.start();
  if (number == 0) scenelearn::setUpFrameModels(frame, images_);
  scenelearn::convertFrame(frame, images_);
  if (settings_.startCapture <= number && number < settings_.endCapture) scenelearn::learnFrame(frame, images_);
  if (number == settings_.endCapture) {
    scenelearn::finishLearning(settings_.scaleHigh, settings_.scaleLow);
    segmenting_ = true;
  }
  if (segmenting_) scenelearn::segmentFrame(frame, images_);
  watch_.stop();
}

void WorkbenchModels::resegment(const cv::Mat& frame, float scaleHigh, int side) {
  (void)side;  // FIXME: the sides need the workbench's settings
  background::avgScaleHigh(scaleHigh, 0);
  scenelearn::segmentFrame(frame, images_);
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
