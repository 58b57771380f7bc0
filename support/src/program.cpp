/*
 * Runs a driver with a separate exit status for a missing display, and tells a frame loop when the
 * picture size has changed.
 */
#include "suite/program.hpp"

#include "suite/screen.hpp"

#include <cstdio>
#include <exception>

namespace suite {

int runGuarded(const std::function<int()>& driver, const NoDisplayExit& noDisplay) {
  quietToolkitNotes();
  return runGuarded([&] {
    // Caught inside the other runGuarded, which would not know noDisplay.status; other exceptions
    // pass on to it.
    try {
      return driver();
    } catch (const NoDisplayError& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s: cannot open a window: %s\n", noDisplay.program, e.what());
      return noDisplay.status;
    }
  });
}

bool frameKeepsSize(const cv::Mat& frame, cv::Size firstSize, Console& console) {
  if (frame.size() == firstSize) return true;
  console.print("Frame size changed from %dx%d to %dx%d; stopping\n", firstSize.width, firstSize.height, frame.cols,
                frame.rows);
  return false;
}

}  // namespace suite
