#pragma once
// stillmodel: plays a video file, learns the average-difference background
// model from its first 100 frames and then shows the raw foreground mask of
// every frame beside the video. ESC or the end of the video ends it with
// status 0; without a file name, or with one that cannot be opened as a
// video, it names the fault in one line on standard error and ends with
// suite::kFailureStatus, before any window is made.

#include "suite/console.hpp"
#include "suite/screen.hpp"
#include "suite/video_source.hpp"

#include <string>
#include <vector>

namespace stillmodel {

// Frames 0 .. kLearnFrames - 1 are learned; frame kLearnFrames finishes the
// model and is the first frame classified.
constexpr int kLearnFrames = 100;
// Mask values above this become 255, the others 0.
constexpr double kMaskThreshold = 15.0;
// Key wait per frame, milliseconds.
constexpr int kKeyWaitMs = 33;

// `args` are the command-line arguments after the program name; the first is
// the video file, the others are ignored.
int runStillModel(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
                  suite::SourceOpener& sources);

}  // namespace stillmodel
