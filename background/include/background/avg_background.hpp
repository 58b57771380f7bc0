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
// The state is module-level, one model per process: allocate once with the
// first frame, learn, finish once, then classify; free at the end. Frames are
// 8-bit, 3 channels (BGR, as the capture delivers them) and of the size given
// to avgAllocate. Every operation that takes a camera index is called with 0.
//
// The very first avgLearnFrame call of the process only seeds the previous
// frame: it enters neither sum and is not counted. The flag that marks it is
// never set again, not even by avgFree followed by avgAllocate.
//
// Learning and classification run in horizontal stripes on the library's
// threads (cv::setNumThreads); the calls themselves return only when every
// stripe is done, and the results are the same for any number of threads.

#include <opencv2/core.hpp>

namespace background {

// Number of model sets; every caller passes camera index 0.
constexpr int kCameraCount = 1;

// Factors the model applies when learning is finished; the workbench's
// settings (scenelearn/settings.hpp) start from these same values.
constexpr float kDefaultHighScale = 7.0f;
constexpr float kDefaultLowScale = 6.0f;

// Creates every image at the size of `frame` (only its size is used), sums
// zero, frame count 0.00001.
void avgAllocate(const cv::Mat& frame);

// Adds one frame to the statistics (see the note on the first frame above).
void avgLearnFrame(const cv::Mat& frame, int cameraIndex);

// Turns the sums into means, adds 1.0 to every mean difference and sets both
// bounds with the default factors. Call once per learning run: the division
// is done in place.
void avgFinishLearning();

// Recomputes the upper bound as mean + scale * meanDiff.
void avgScaleHigh(float scale, int cameraIndex);

// Recomputes the lower bound as mean - scale * meanDiff.
void avgScaleLow(float scale, int cameraIndex);

// Writes the foreground mask of `frame`: 8-bit, 1 channel, frame size;
// 255 foreground, 0 background. The mask's previous contents do not matter.
void avgForeground(const cv::Mat& frame, cv::Mat& mask, int cameraIndex);

// Releases every image. Harmless when nothing is allocated.
void avgFree();

// True between avgAllocate and avgFree.
bool avgIsAllocated();

namespace testing {
// Restores the start-of-process state, including the first-frame flag, so
// that one test process can run several independent learning runs.
void avgResetProcessState();
// The model's images of camera 0 (CV_32FC3) and its frame count, for tests.
const cv::Mat& avgMeanImage();
const cv::Mat& avgMeanDiffImage();
// The bounds of the background band (CV_32FC3): upper excluded, lower included.
const cv::Mat& avgUpperImage();
const cv::Mat& avgLowerImage();
float avgLearnCount();
}  // namespace testing

}  // namespace background
