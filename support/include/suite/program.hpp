#pragma once
// Small pieces every program's entry point and driver share.

#include "suite/console.hpp"
#include "suite/out_of_memory.hpp"
#include "suite/program_entry.hpp"
#include "suite/toolkit_notes.hpp"

#include <opencv2/core.hpp>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace suite {

// argumentsOf and runGuarded(driver): suite/program_entry.hpp.

// What a windowed program does when no window can be opened: it names
// itself and the reason in one line on standard error,
// "PROGRAM: cannot open a window: REASON\n", and ends with `status`, its
// failure status.
struct NoDisplayExit {
  const char* program;
  int status;
};

// runGuarded for the programs with windows: a NoDisplayError from the
// screen becomes the line and the status of `noDisplay`. Before the driver
// runs, quietToolkitNotes() is in force. Memory running out in the driver
// (isOutOfMemory) ends it with "PROGRAM: not enough memory to go on\n" and
// the failure status. Console text that did not all
// arrive on standard output (a file-size limit, a full disk) is told at the
// end in one line, "PROGRAM: standard output: REASON\n", and the program
// ends with the same failure status.
int runGuarded(const std::function<int()>& driver, const NoDisplayExit& noDisplay);

// The video programs size everything from their first frame. A later frame
// of another size cannot be fed to the models; this prints
// "Frame size changed from WxH to WxH; stopping\n" and returns false.
bool frameKeepsSize(const cv::Mat& frame, cv::Size firstSize, Console& console);

}  // namespace suite
