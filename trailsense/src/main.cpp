#include "suite/program.hpp"
#include "trailsense/tracker.hpp"

#include <opencv2/core/utils/logger.hpp>

int main(int argc, char** argv) {
  // The tracker reports a source it cannot open with its own lines; the
  // library's capture warnings and errors about it (each backend it tries
  // logs its own failure) would come on top of them.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_FATAL);
  return suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        suite::CaptureOpener sources;
        return trailsense::runTracker(suite::argumentsOf(argc, argv), screen, console, sources);
      },
      {"trailsense", 0});
}
