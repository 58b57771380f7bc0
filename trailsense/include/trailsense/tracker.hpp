#pragma once
// trailsense: reads a camera or a video file, feeds every frame to the
// motion-template routine and shows the result in the window "Motion".
// Any key or the end of the input ends it with status 0; a source that
// cannot be opened gives the failure message and the help text and status
// suite::kFailureStatus.

#include "suite/console.hpp"
#include "suite/screen.hpp"
#include "suite/video_source.hpp"

#include <string>
#include <vector>

namespace trailsense {

// Grey-level difference above which a pixel counts as moving.
constexpr int kDiffThreshold = 30;
// Key wait per frame, milliseconds.
constexpr int kKeyWaitMs = 10;

// `args` are the command-line arguments after the program name: none opens
// camera 0, one single decimal digit opens that camera, any other single
// argument is a video file, and two or more open nothing (a failure).
int runTracker(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
               suite::SourceOpener& sources);

}  // namespace trailsense
