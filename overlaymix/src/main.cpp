#include "overlaymix/overlay_mix.hpp"
#include "suite/program.hpp"

#include <opencv2/core/utils/logger.hpp>

int main(int argc, char** argv) {
  // The tool fails silently on a picture it cannot read; the library's own
  // warning about such a file would break that.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  // The status is 0 in every case, even after an unexpected failure, which
  // runGuarded still reports on standard error.
  suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        return overlaymix::runOverlayMix(suite::argumentsOf(argc, argv), screen, console);
      },
      {"overlaymix", 0});
  return 0;
}
