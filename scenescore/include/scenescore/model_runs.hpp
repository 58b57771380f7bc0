#pragma once
// The models scenescore scores, fed one frame at a time in order:
//   the workbench's average model and codebooks, run through the workbench's
//     own frame path (conversion, learning window, factors, sides, cleanup);
//   the library's MOG2 and KNN subtractors with their default settings.

#include "scenelearn/frame_path.hpp"
#include "scenelearn/settings.hpp"

#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace scenescore {

// Row names, in the order of the table.
extern const char* const kAverageRaw;
extern const char* const kAverageCleaned;
extern const char* const kCodeBookRaw;
extern const char* const kCodeBookCleaned;
extern const char* const kMog2;
extern const char* const kKnn;

// Accumulated time of one piece of work.
class Stopwatch {
 public:
  void start() { begin_ = std::chrono::steady_clock::now(); }
  void stop() { total_ += std::chrono::steady_clock::now() - begin_; }
  double milliseconds() const { return std::chrono::duration<double, std::milli>(total_).count(); }

 private:
  std::chrono::steady_clock::time_point begin_;
  std::chrono::steady_clock::duration total_{};
};

// The workbench's two models on the workbench's own frame path, which owns
// them: objects are independent of each other.
class WorkbenchModels {
 public:
  // Both models, or only those whose masks are asked for: a model left out
  // neither learns nor segments, and its masks stay as set up (the raw one
  // 255, the cleaned one 0).
  explicit WorkbenchModels(const scenelearn::WorkbenchSettings& settings, bool average = true,
                           bool codebooks = true);

  // The workbench's frame `number` (0-based; frames come in order, all of
  // one size), as a running workbench visits it: set-up on frame 0,
  // conversion, learning inside the window, finishing on the end frame,
  // segmentation from it on; for the models kept.
  void feed(const cv::Mat& frame, int number);
  // For a caller that segments a model's frames again itself for every
  // value it sweeps (segmentAgain): feed() then no longer segments that
  // model, whose masks after feed() are left as they were.
  void segmentOnlyAgain(bool average, bool codebooks) {
    averageAgain_ = average;
    codebooksAgain_ = codebooks;
  }
  // For a sweep, from the end frame on: sets the average model's high
  // factor (its bounds are derived here, once) and every codebook side (high
  // and low, all channels) for segmentAgain().
  void setSweepValue(float scaleHigh, int side);
  // The same for sweeps of single numbers: both factors and every side as
  // in `numbers`.
  void setSegmentationNumbers(const scenelearn::WorkbenchSettings& numbers);
  // Converts and segments `frame`, one fed before, again with the values
  // set: once the models segment they no longer change, so any frame fed
  // since the end frame gives the masks it gave then with these values.
  void segmentAgain(const cv::Mat& frame);
  // The same for the average model or the codebooks alone (or both): only
  // their masks are written again.
  void segmentAgain(const cv::Mat& frame, bool average, bool codebooks);
  bool segmenting() const { return segmenting_; }
  const scenelearn::WorkbenchSettings& settings() const { return path_.settings(); }

  // Before the end frame the raw masks are all 255 and the cleaned ones 0,
  // as the workbench shows them.
  const cv::Mat& averageRaw() const { return path_.images().maskAvg; }
  const cv::Mat& averageCleaned() const { return path_.images().maskAvgClean; }
  const cv::Mat& codeBookRaw() const { return path_.images().maskCodeBook; }
  const cv::Mat& codeBookCleaned() const { return path_.images().maskCodeBookClean; }

  // Time spent in feed(): the frame path runs the models kept and their
  // cleanups together, so this is their common time.
  double milliseconds() const { return watch_.milliseconds(); }

 private:
  scenelearn::FramePath path_;
  bool average_ = true;
  bool codebooks_ = true;
  bool averageAgain_ = false;
  bool codebooksAgain_ = false;
  bool segmenting_ = false;
  Stopwatch watch_;
};

// MOG2 or KNN with the library's defaults, fed every frame.
class ReferenceModel {
 public:
  enum class Kind { Mog2, Knn };
  explicit ReferenceModel(Kind kind);
  void feed(const cv::Mat& frame);
  // 255 foreground, 127 shadow (scored as background), 0 background.
  const cv::Mat& mask() const { return mask_; }
  double milliseconds() const { return watch_.milliseconds(); }

 private:
  cv::Ptr<cv::BackgroundSubtractor> subtractor_;
  cv::Mat mask_;
  Stopwatch watch_;
};

}  // namespace scenescore
