#include "trailsense/tracker.hpp"

#include "trailsense/motion_frame.hpp"

#include "suite/frame_reader.hpp"
#include "suite/program.hpp"

#include <opencv2/core.hpp>

#include <future>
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

// No argument or one decimal digit: a camera.
bool namesCamera(const std::vector<std::string>& args) {
  return args.empty() || (args.size() == 1 && args[0].size() == 1 && args[0][0] >= '0' && args[0][0] <= '9');
}

std::unique_ptr<suite::VideoSource> openSource(const std::vector<std::string>& args, suite::SourceOpener& sources) {
  if (args.size() > 1) return nullptr;
  if (namesCamera(args)) return sources.openCamera(args.empty() ? 0 : args[0][0] - '0');
  return sources.openFile(args[0]);
}

// Reads, processes and shows frames until a key or the end of the input.
//
// Each frame's motion work runs on a thread of its own while the frame
// before it is on screen and the loop waits for a key; the frames are
// decoded ahead on the reader's thread. The one hand-over between the two is
// `prepared.get()`: until it returns, the worker alone touches the tracker
// and the display image; after it, the loop alone shows the display (the
// screen copies it) before the next worker starts.
void runFrameLoop(suite::VideoSource& capture, suite::SourceKind kind, suite::Screen& screen) {
  MotionTracker tracker;
  cv::Mat frame;
  cv::Mat displayImage;
  suite::FrameReader reader(capture, kind);
  // Reads and processes the next frame; false at the end of the input (a
  // grab with no frame to retrieve ends the run too).
  auto prepare = [&] {
    if (!reader.read(frame)) return false;
    // The display follows the frame: made from the first frame and made
    // again at the new size when a source changes its frame size (the
    // tracker restarts its history then too).
    if (displayImage.size() != frame.size()) displayImage = cv::Mat::zeros(frame.size(), CV_8UC3);
    tracker.processMotionFrame(frame, displayImage, kDiffThreshold);
    return true;
  };
  // Declared after what the worker uses, so that a worker still running when
  // the loop ends (after a key) is waited for before those go.
  std::future<bool> prepared = std::async(std::launch::async, prepare);
  for (;;) {
    if (!prepared.get()) break;
    screen.showImage(kWindow, displayImage);
    prepared = std::async(std::launch::async, prepare);
    if (screen.waitKey(kKeyWaitMs) >= 0) break;
  }
}

}  // namespace

int runTracker(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
               suite::SourceOpener& sources) {
  std::unique_ptr<suite::VideoSource> capture = openSource(args, sources);
  if (!capture) {
    console.print("\nFailed to open camera or file\n");
    printTrackerHelp(console);
    return suite::kFailureStatus;
  }
  printTrackerHelp(console);
  screen.createWindow(kWindow, suite::kWindowAutoSize);

  runFrameLoop(*capture, namesCamera(args) ? suite::SourceKind::kCamera : suite::SourceKind::kFile, screen);
  capture.reset();
  screen.destroyWindow(kWindow);
  return 0;
}

}  // namespace trailsense
