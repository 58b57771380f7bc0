#pragma once
// scenelearn: the background-segmentation workbench.
//
// Reads a camera or a video file and learns the still scene over a window of
// frames with two models side by side: the average-difference model (on the
// colour frame) and one codebook per pixel (on the frame converted to
// luma/chroma, YCrCb). From the end of the window on it shows, for every
// frame, each model's raw foreground mask and the same mask cleaned by
// connected-component analysis. Keys tune both models, pause and step.
//
// Command line (positional; a numeric argument counts only when its first
// character is a digit, and is then read with atoi):
//   startFrame endFrame [videoFile [HighAvg LowAvg HighCB_Y LowCB_Y
//                                   HighCB_U LowCB_U HighCB_V LowCB_V]]
// Two arguments read camera 0; from three on the third is the file.
//
// Exit status 0, except -1 when the video file cannot be opened.
//
// Everything is sized from frame 0; a later frame of another size ends the
// run with "Frame size changed from WxH to WxH; stopping" and the normal
// clean-up. The codebook sides have no limit, but the keys stop at the ends
// of int rather than overflow.

#include "scenelearn/codebook.hpp"
#include "suite/console.hpp"
#include "suite/screen.hpp"
#include "suite/video_source.hpp"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace scenelearn {

// Window titles.
extern const char* const kRawWindow;             // the colour frame
extern const char* const kAvgCleanWindow;        // average mask, cleaned
extern const char* const kAvgMaskWindow;         // average mask, raw
extern const char* const kCodeBookMaskWindow;    // codebook mask, raw
extern const char* const kCodeBookCleanWindow;   // codebook mask, cleaned

// Defaults of the command line.
constexpr int kDefaultStartCapture = 1;
constexpr int kDefaultEndCapture = 30;
constexpr float kDefaultScaleHigh = 7.0f;
constexpr float kDefaultScaleLow = 6.0f;
// The frame on which the display pauses by itself.
constexpr int kAutoPauseFrame = 50;
// Key wait per loop iteration, milliseconds.
constexpr int kKeyWaitMs = 10;

// `args` are the command-line arguments after the program name.
int runWorkbench(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
                 suite::SourceOpener& sources);

// The usage text, as the program prints it.
const char* usageText();

// The per-frame work of the workbench on its module state (the per-pixel
// codebooks and the codebook parameters) and on images the caller keeps.
// runWorkbench is built from these; they are public so that a benchmark can
// time the frame path without windows or a capture.
struct FrameImages {
  cv::Mat yuvImage;         // 8UC3, the frame in YCrCb
  cv::Mat maskAvg;          // 8UC1, raw mask of the average model
  cv::Mat maskAvgClean;     // 8UC1, cleaned copy of maskAvg
  cv::Mat maskCodeBook;     // 8UC1, raw mask of the codebooks
  cv::Mat maskCodeBookClean;  // 8UC1, cleaned copy of maskCodeBook
};

// First-frame set-up without console text: allocates the average model and
// every image at the frame's size, sets both raw masks to 255 (the cleaned
// ones to 0), makes one empty codebook per pixel, sets the learning bounds to
// 10 and marks every channel active.
void setUpFrameModels(const cv::Mat& frame, FrameImages& images);
// Converts the colour frame into images.yuvImage.
void convertFrame(const cv::Mat& frame, FrameImages& images);
// Learns the colour frame into the average model and every pixel of
// images.yuvImage into its codebook.
void learnFrame(const cv::Mat& frame, const FrameImages& images);
// Ends learning and sets the average model's bounds from the two factors.
void finishLearning(float scaleHigh, float scaleLow);
// Writes both raw masks of the frame (images.yuvImage must hold it
// converted) and their cleaned copies.
void segmentFrame(const cv::Mat& frame, FrameImages& images);
// Frees the average model, the images and the codebooks.
void releaseFrameModels(FrameImages& images);

}  // namespace scenelearn
