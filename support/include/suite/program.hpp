#pragma once
// Small pieces every program's entry point and driver share.

#include "suite/console.hpp"
#include "suite/program_entry.hpp"
#include "suite/toolkit_notes.hpp"

#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace suite {

// argumentsOf and runGuarded(driver): suite/program_entry.hpp.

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
