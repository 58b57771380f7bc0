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
// Command line: see scenelearn/settings.hpp, which reads it.
//
// Exit status 0 after a quit key or the end of the video; -1
// (suite::kFailureStatus) when the video file or the camera cannot be
// opened or there are too few arguments.
//
// Everything is sized from frame 0; a later frame of another size ends the
// run with "Frame size changed from WxH to WxH; stopping" and the normal
// clean-up. The codebook sides have no limit, but the keys stop at the ends
// of int rather than overflow.

#include "scenelearn/frame_path.hpp"
#include "scenelearn/settings.hpp"
#include "suite/console.hpp"
#include "suite/screen.hpp"
#include "suite/video_source.hpp"

#include <string>
#include <vector>

namespace scenelearn {

// Window titles.
extern const char* const kRawWindow;             // the colour frame
extern const char* const kAvgCleanWindow;        // average mask, cleaned
extern const char* const kAvgMaskWindow;         // average mask, raw
extern const char* const kCodeBookMaskWindow;    // codebook mask, raw
extern const char* const kCodeBookCleanWindow;   // codebook mask, cleaned

// The frame on which the display pauses by itself.
constexpr int kAutoPauseFrame = 50;
// Key wait per loop iteration, milliseconds.
constexpr int kKeyWaitMs = 10;

// How the frame loop orders its stages. Overlapped (the program), the next
// frame is read and segmented during the current frame's key wait; one after
// the other, every stage waits for the one before. Both show the same
// pictures and print the same lines for the same frames and keys.
enum class StageOrder { kOverlapped, kOneAfterAnother };

// `args` are the command-line arguments after the program name.
int runWorkbench(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
                 suite::SourceOpener& sources, StageOrder order = StageOrder::kOverlapped);

// The usage text, as the program prints it.
const char* usageText();

}  // namespace scenelearn
