#pragma once
// Average-difference background model.
//
// For every pixel and channel the model keeps the mean value over the
// learning frames and the mean absolute change between consecutive learning
// frames. The background band of a channel is
//   [mean - lowFactor * meanDiff, mean + highFactor * meanDiff)
// (upper bound excluded). A pixel is foreground (255) only when all three of
// its channels lie outside their bands; otherwise it is background (0).
//
// One AvgBackground is one model: allocate it with the first frame, learn,
// finish once, then classify; free at the end. Frames are 8-bit, 3 channels
// (BGR, as the capture delivers them) and of the size given to allocate().
// Every object owns all of its images, scratch included, so any number of
// models can be used at once, one per thread.
//
// The very first learnFrame() call of an object only seeds the previous
// frame: it enters neither sum and is not counted. The flag that marks it
// belongs to the object, not to the allocation: free() followed by
// allocate() does not set it again, so a second learning run on the same
// object counts its first frame (as the programs, which keep one model for
// their whole run, always have). A fresh learning run is a fresh object.
//
// Learning and classification run in horizontal stripes on the library's
// threads (cv::setNumThreads); the calls themselves return only when every
// stripe is done, and the results are the same for any number of threads.

#include <opencv2/core.hpp>

namespace background {

// Factors the model applies when learning is finished; the workbench's
// settings (scenelearn/settings.hpp) start from these same values.
constexpr float kDefaultHighScale = 7.0f;
constexpr float kDefaultLowScale = 6.0f;

class AvgBackground {
 public:
  // Creates every image at the size of `frame` (only its size is used), sums
  // zero, frame count 0.00001.
  void allocate(const cv::Mat& frame);

  // Adds one frame to the statistics (see the note on the first frame above).
  void learnFrame(const cv::Mat& frame);

  // Turns the sums into means, adds 1.0 to every mean difference and sets
  // both bounds with the default factors. Call once per learning run: the
  // division is done in place.
  void finishLearning();

  // Recomputes the upper bound as mean + scale * meanDiff.
  void scaleHigh(float scale);

  // Recomputes the lower bound as mean - scale * meanDiff.
  void scaleLow(float scale);

  // Writes the foreground mask of `frame`: 8-bit, 1 channel, frame size;
  // 255 foreground, 0 background. The mask's previous contents do not matter.
  // Reads the model only, so several threads may classify with one finished
  // model at once.
  void foreground(const cv::Mat& frame, cv::Mat& mask) const;

  // Releases every image. Harmless when nothing is allocated.
  void free();

  // True between allocate() and free().
  bool isAllocated() const { return allocated_; }

  // The model's images (CV_32FC3): the running sum of the learned frames,
  // then their mean; the running sum of the learned differences, then their
  // mean plus 1; the bounds of the background band, upper excluded and lower
  // included. Empty when not allocated.
  const cv::Mat& meanImage() const { return meanImage_; }
  const cv::Mat& meanDiffImage() const { return meanDiffImage_; }
  const cv::Mat& upperImage() const { return upperImage_; }
  const cv::Mat& lowerImage() const { return lowerImage_; }
  // Frames accumulated into the sums, starting from 0.00001 (not 0, so that
  // finishing is defined with nothing learned).
  float learnCount() const { return learnCount_; }

 private:
  void checkFrame(const cv::Mat& frame) const;
  void updateByteBands();

  cv::Mat meanImage_;      // running sum while learning, then the mean
  cv::Mat meanDiffImage_;  // running sum of |frame - previous|, then mean + 1
  cv::Mat previousFrame_;  // CV_32FC3: last learned frame
  cv::Mat upperImage_;     // mean + high factor * meanDiff (excluded)
  cv::Mat lowerImage_;     // mean - low factor * meanDiff (included)
  // CV_8UC3 each: the same bands for 8-bit values, inclusive at both ends:
  // lower <= v < upper exactly when lowBytes <= v <= highBytes (an empty
  // band is 255 .. 0). A quarter of the float bounds' memory to read per
  // classified frame.
  cv::Mat lowBytes_;
  cv::Mat highBytes_;
  cv::Mat floatFrame_;  // scratch, CV_32FC3: the scaled mean difference while a bound is derived
  float learnCount_ = 0.00001f;
  bool allocated_ = false;
  bool firstFrame_ = true;  // cleared by the object's first learnFrame(), never set again
};

}  // namespace background
