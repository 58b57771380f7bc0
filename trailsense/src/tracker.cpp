#include "trailsense/tracker.hpp"

#include "trailsense/motion_frame.hpp"

#include <opencv2/core.hpp>

#include <memory>

namespace trailsense {
namespace {

const char* const kWindow = "Motion";

void printTrackerHelp(suite::Console& console) {
  console.print(
      "\n\nThis one uses a video camera to demonstrate motion templates in chapter 10.\n  \n"
      " 1 Point the camera away from you\n 2 Start the program\n"
      " 3 Wait a few seconds until the video window goes black\n"
      " 4 Move in front of the camera and watch the templates being drawn along with\n"
      "   their segmented motion vectors.\n   \nUssage: \n./trailsense\n\n");
}

std::unique_ptr<suite::VideoSource> openSource(const std::vector<std::string>& args, suite::SourceOpener& sources) {
  if (args.empty()) return sources.openCamera(0);
  if (args.size() > 1) return nullptr;
  const std::string& arg = args[0];
  if (arg.size() == 1 && arg[0] >= '0' && arg[0] <= '9') return sources.openCamera(arg[0] - '0');
  return sources.openFile(arg);
}

}  // namespace

int runTracker(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
               suite::SourceOpener& sources) {
  std::unique_ptr<suite::VideoSource> capture = openSource(args, sources);
  if (!capture) {
    console.print("\nFailed to open camera or file\n");
    printTrackerHelp(console);
    return 0;
  }
  printTrackerHelp(console);
  screen.createWindow(kWindow, suite::kWindowAutoSize);

  MotionTracker tracker;
  cv::Mat frame;
  cv::Mat displayImage;
  // A grab with no frame to retrieve ends the run, like the end of the input.
  while (capture->read(frame)) {
    // The display follows the frame: made from the first frame and made again
    // at the new size when a source changes its frame size (the motion
    // tracker restarts its history then too).
    if (displayImage.size() != frame.size()) displayImage = cv::Mat::zeros(frame.size(), CV_8UC3);
    tracker.processMotionFrame(frame, displayImage, kDiffThreshold);
    screen.showImage(kWindow, displayImage);
    if (screen.waitKey(kKeyWaitMs) >= 0) break;
  }

  capture.reset();
  screen.destroyWindow(kWindow);
  return 0;
}

}  // namespace trailsense
