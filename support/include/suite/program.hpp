#pragma once
// Small pieces every program's entry point and driver share.

#include "suite/console.hpp"
#include "suite/toolkit_notes.hpp"

#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace suite {

// What a program returns when it could not open what it was asked to (a
// video, a camera, a picture) or its arguments are wrong: -1, which the
// shell sees as 255. The normal ends (a quit key, the end of a video, a
// camera that stops delivering frames) return 0.
constexpr int kFailureStatus = -1;

// argv[1] .. argv[argc - 1].
std::vector<std::string> argumentsOf(int argc, char** argv);

// Runs a program's driver and turns an escaping exception (a failed library
// argument check, memory exhaustion) into a message on standard error and
// exit status 1 instead of an abort.
int runGuarded(const std::function<int()>& driver);

// What a windowed program does when no window can be opened: it names
// itself and the reason in one line on standard error,
// "PROGRAM: cannot open a window: REASON\n", and ends with `status`.
struct NoDisplayExit {
  const char* program;
  int status;
};

// runGuarded for the programs with windows: a NoDisplayError from the
// screen becomes the line and the status of `noDisplay`. Before the driver
// runs, quietToolkitNotes() is in force.
int runGuarded(const std::function<int()>& driver, const NoDisplayExit& noDisplay);

// The video programs size everything from their first frame. A later frame
// of another size cannot be fed to the models; this prints
// "Frame size changed from WxH to WxH; stopping\n" and returns false.
bool frameKeepsSize(const cv::Mat& frame, cv::Size firstSize, Console& console);

}  // namespace suite
