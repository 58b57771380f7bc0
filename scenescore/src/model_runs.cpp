#include "scenescore/model_runs.hpp"

#include "background/avg_background.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace scenescore {

const char* const kAverageRaw = "average raw";
const char* const kAverageCleaned = "average cleaned";
const char* const kCodeBookRaw = "codebook raw";
const char* const kCodeBookCleaned = "codebook cleaned";
const char* const kMog2 = "MOG2";
const char* const kKnn = "KNN";

namespace {

// Positional arguments after the eleventh are not read, as in the workbench.
constexpr std::size_t kMaxPositional = 11;

// A number counts only when its first character is a digit.
bool readNumber(const std::string& arg, int& value) {
  if (arg.empty() || !std::isdigit(static_cast<unsigned char>(arg[0]))) return false;
  value = std::atoi(arg.c_str());
  return true;
}

}  // namespace

ModelSettings readModelSettings(const std::vector<std::string>& positional) {
  ModelSettings s;
  const std::size_t count = std::min(positional.size(), kMaxPositional);
  readNumber(positional[0], s.startCapture);
  readNumber(positional[1], s.endCapture);
  int* const sides[] = {&s.highSide[0], &s.lowSide[0], &s.highSide[1], &s.lowSide[1], &s.highSide[2], &s.lowSide[2]};
  for (std::size_t i = 3; i < count; ++i) {
    int value = 0;
    if (!readNumber(positional[i], value)) continue;
    if (i == 3) {
      s.scaleHigh = static_cast<float>(value);
    } else if (i == 4) {
      s.scaleLow = static_cast<float>(value);
    } else {
      *sides[i - 5] = value;
    }
  }
  return s;
}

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
