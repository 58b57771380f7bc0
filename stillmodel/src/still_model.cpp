/*
 * Plays the file in one loop: the frame index decides whether a frame is learned or classified,
 * then frame and mask are shown and the key wait follows. Bad input returns before the loop. The
 * end of the video, ESC and a changed frame size all leave the loop for the same cleanup and
 * return 0.
 */
#include "stillmodel/still_model.hpp"

#include "background/avg_background.hpp"
#include "suite/program.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace stillmodel {
namespace {

const char* const kFrameWindow = "AvgBack";
const char* const kMaskWindow = "Mask";
constexpr int kEscape = 27;

}  // namespace

int runStillModel(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
                  suite::SourceOpener& sources) {
  if (args.empty()) {
    console.printError("stillmodel: no video file given (usage: stillmodel VIDEO_FILE)\n");
    return suite::kFailureStatus;
  }
  std::unique_ptr<suite::VideoSource> capture = sources.openFile(args[0]);
  if (!capture) {
    console.printError("stillmodel: cannot open the video file %s\n", args[0].c_str());
    return suite::kFailureStatus;
  }
  int frameIndex = 0;
  background::AvgBackground model;
  cv::Mat mask;

  screen.createWindow(kFrameWindow, suite::kWindowAutoSize);
  screen.createWindow(kMaskWindow, suite::kWindowAutoSize);

  cv::Mat frame;
  while (capture->read(frame)) {
    // An empty mask marks the first frame, whose size every later frame must keep; its zeros are
    // what the mask window shows during learning.
    if (mask.empty()) {
      model.allocate(frame);
      mask = cv::Mat::zeros(frame.size(), CV_8UC1);
    } else if (!suite::frameKeepsSize(frame, mask.size(), console)) {
      break;
    }
    if (frameIndex < kLearnFrames) {
      model.learnFrame(frame);
    } else {
      // The index equals kLearnFrames just once, so the model is finished once, before its first
      // use.
      if (frameIndex == kLearnFrames) {
        model.finishLearning();
        console.print("Background model is created!\n");
      }
      model.foreground(frame, mask);
      cv::threshold(mask, mask, kMaskThreshold, 255, cv::THRESH_BINARY);
    }
    ++frameIndex;
    screen.showImage(kFrameWindow, frame);
    screen.showImage(kMaskWindow, mask);
    if (suite::characterKey(screen.waitKey(kKeyWaitMs)) == kEscape) break;
  }

  model.free();
  mask.release();
  capture.reset();
  screen.destroyWindow(kFrameWindow);
  screen.destroyWindow(kMaskWindow);
  return 0;
}

}  // namespace stillmodel
