#include "huepatch/hue_patch.hpp"
#include "suite/program.hpp"

#include <opencv2/core/utils/logger.hpp>

int main(int argc, char** argv) {
  // The tool reports an unreadable picture with its own line; the library's
  // warning about the same file would come on top of it.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  return suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        return huepatch::runHuePatch(suite::argumentsOf(argc, argv), screen, console);
      },
      {"huepatch", -1});
}
