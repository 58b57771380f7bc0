#include "trailsense/tracker.hpp"

#include "trailsense/motion_frame.hpp"

#include "suite/frame_reader.hpp"
#include "suite/loop_worker.hpp"
#include "suite/program.hpp"

#include <opencv2/core.hpp>

#include <memory>
#include <utility>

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

// The next frame's work, done on the run's one worker while the frame
// before it is on screen and the loop waits for a key: the frame is read
// (the reader decodes ahead on its own thread), its motion drawn into the
// display image and the picture made ready for the window.
//
// The hand-over rule: from start() until the worker's wait sees the work
// done, the worker alone touches the reader, the tracker, the display
// image and the prepared picture; after it the loop alone shows the
// picture, before it starts the next frame's work. The loop may leave with
// the work under way (a quit key while the source stalls): the work is
// then ended by stopping the reader, not waited for.
class MotionAhead {
 public:
  MotionAhead(suite::FrameReader& reader, const suite::Screen& screen)
      : reader_(reader), screen_(screen), worker_([this] { work(); }) {}
  // The loop is over: work still under way ends at once, even in a read
  // stalled in the source (the reader stops; nothing it reads is shown).
  ~MotionAhead() { reader_.stop(); }
  MotionAhead(const MotionAhead&) = delete;
  MotionAhead& operator=(const MotionAhead&) = delete;

  void start() { worker_.start(); }
  // For the hand-over: the loop waits on it (see suite::awaitServingKeys).
  suite::LoopWorker& worker() { return worker_; }
  // After the hand-over: false at the end of the input (a grab with no
  // frame to retrieve ends the run too).
  bool gotFrame() const { return got_; }
  const suite::PreparedPicture& picture() const { return picture_; }

 private:
  void work() {
    {
      const suite::LoopWorker::SourceWait waiting(worker_);
      got_ = reader_.read(frame_);
    }
    if (!got_) return;
    // The display follows the frame: made from the first frame and made
    // again at the new size when a source changes its frame size (the
    // tracker restarts its history then too).
    if (displayImage_.size() != frame_.size()) displayImage_ = cv::Mat::zeros(frame_.size(), CV_8UC3);
    tracker_.processMotionFrame(frame_, displayImage_, kDiffThreshold);
    screen_.preparePicture(kWindow, displayImage_, picture_);
  }

  suite::FrameReader& reader_;
  const suite::Screen& screen_;
  MotionTracker tracker_;
  cv::Mat frame_;
  cv::Mat displayImage_;
  bool got_ = false;
  suite::PreparedPicture picture_;
  suite::LoopWorker worker_;  // last: its thread may run work() once everything above is set up
};

// Reads, processes and shows frames until a key or the end of the input:
// wait for the frame's work, show its picture, start the next frame's
// work, wait for a key.
void runFrameLoop(std::shared_ptr<suite::VideoSource> capture, suite::SourceKind kind, suite::Screen& screen) {
  // Shares the source, so that a read stalled in it when the loop ends is
  // left to it.
  suite::FrameReader reader(std::move(capture), kind);
  MotionAhead ahead(reader, screen);
  const auto anyKeyQuits = [](int) { return false; };
  ahead.start();
  for (;;) {
    if (!suite::awaitServingKeys(ahead.worker(), screen, kKeyWaitMs, anyKeyQuits)) break;
    if (!ahead.gotFrame()) break;
    screen.showPrepared(ahead.picture());
    ahead.start();
    if (screen.waitKey(kKeyWaitMs) >= 0) break;
  }
}

}  // namespace

int runTracker(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
               suite::SourceOpener& sources) {
  std::shared_ptr<suite::VideoSource> capture = openSource(args, sources);
  if (!capture) {
    console.print("\nFailed to open camera or file\n");
    printTrackerHelp(console);
    return suite::kFailureStatus;
  }
  printTrackerHelp(console);
  screen.createWindow(kWindow, suite::kWindowAutoSize);

  runFrameLoop(capture, namesCamera(args) ? suite::SourceKind::kCamera : suite::SourceKind::kFile, screen);
  capture.reset();
  screen.destroyWindow(kWindow);
  return 0;
}

}  // namespace trailsense
