#include "scenelearn/workbench.hpp"

#include "background/avg_background.hpp"
#include "background/mask_cleanup.hpp"
#include "suite/program.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace scenelearn {

const char* const kRawWindow = "Raw";
const char* const kAvgCleanWindow = "AVG_ConnectComp";
const char* const kAvgMaskWindow = "ForegroundAVG";
const char* const kCodeBookMaskWindow = "ForegroundCodeBook";
const char* const kCodeBookCleanWindow = "CodeBook_ConnectComp";

namespace {

constexpr int kChannels = 3;
constexpr int kEscape = 27;
// Arguments of the cleanup: polygon approximation, perimeter limit
// (width + height) / 4.
constexpr int kApproxPolygon = 1;
constexpr float kPerimeterScale = 4.0f;
constexpr int kLearnBound = 10;
constexpr float kScaleStep = 0.25f;
// Arguments after the eleventh are not read.
constexpr std::size_t kMaxArguments = 11;

const char kUsage[] =
    "\n"
    "Learn background and find foreground using simple average and average difference learning method:\n"
    "\n"
    "USAGE:\n"
    "  scenelearn startFrameCollection# endFrameCollection# [movie filename, else from camera]\n"
    "If from AVI, then optionally add HighAvg, LowAvg, HighCB_Y LowCB_Y HighCB_U LowCB_U HighCB_V LowCB_V\n"
    "\n"
    "***Keep the focus on the video windows, NOT the consol***\n"
    "\n"
    "INTERACTIVE PARAMETERS:\n"
    "\tESC,q,Q  - quit the program\n"
    "\th\t- print this help\n"
    "\tp\t- pause toggle\n"
    "\ts\t- single step\n"
    "\tr\t- run mode (single step off)\n"
    "=== AVG PARAMS ===\n"
    "\t-    - bump high threshold UP by 0.25\n"
    "\t=    - bump high threshold DOWN by 0.25\n"
    "\t[    - bump low threshold UP by 0.25\n"
    "\t]    - bump low threshold DOWN by 0.25\n"
    "=== CODEBOOK PARAMS ===\n"
    "\ty,u,v- only adjust channel 0(y) or 1(u) or 2(v) respectively\n"
    "\ta\t- adjust all 3 channels at once\n"
    "\tb\t- adjust both 2 and 3 at once\n"
    "\ti,o\t- bump upper threshold up,down by 1\n"
    "\tk,l\t- bump lower threshold up,down by 1\n";

const char kPauseText[] =
    "\n\nVideo paused for your convienience at frame 50 to work with demo\n"
    "You may adjust parameters, single step or continue running\n\n";

// The codebooks and the codebook parameters, shared by the frame stages and
// the keys.
struct ModuleState {
  CodeBookArray codebooks;  // codebook k belongs to pixel k = y * width + x
  int pixelCount = 0;
  int channelCount = kChannels;
  int highSide[kChannels] = {3, 1, 1};
  int lowSide[kChannels] = {10, 1, 1};
  int learnBounds[kChannels] = {kLearnBound, kLearnBound, kLearnBound};
  bool channelActive[kChannels] = {true, true, true};
};

ModuleState& state() {
  static ModuleState s;
  return s;
}

// Start-of-run values; a process may run the workbench more than once.
void resetModuleState() { state() = ModuleState{}; }

// A numeric argument counts only when its first character is a digit.
bool readNumber(const std::string& arg, int& value) {
  if (arg.empty() || !std::isdigit(static_cast<unsigned char>(arg[0]))) return false;
  value = std::atoi(arg.c_str());
  return true;
}

void printChannels(suite::Console& console) {
  const ModuleState& s = state();
  console.print("CodeBook YUV Channels active: ");
  for (int c = 0; c < s.channelCount; ++c) console.print("%d, ", s.channelActive[c] ? 1 : 0);
  console.print("\n");
}

void setChannels(bool y, bool u, bool v, suite::Console& console) {
  bool* active = state().channelActive;
  active[0] = y;
  active[1] = u;
  active[2] = v;
  printChannels(console);
}

// The sides have no limit of their own; a key stops at the ends of int
// instead of overflowing (a side set to INT_MAX by an argument stays there).
void bumpSide(int* side, int step, const char* name, suite::Console& console) {
  const ModuleState& s = state();
  for (int c = 0; c < s.channelCount; ++c) {
    if (!s.channelActive[c]) continue;
    if (step > 0 && side[c] < std::numeric_limits<int>::max()) side[c] += step;
    if (step < 0 && side[c] > std::numeric_limits<int>::min()) side[c] += step;
  }
  for (int c = 0; c < s.channelCount; ++c) console.print("%.4d,", side[c]);
  console.print(" CodeBook %s Side\n", name);
}

// The codebook test is seenLow - lowSide <= p <= seenHigh + highSide with
// every byte in 0..255, so a side of 255 or more always holds and one of -256
// or less never does. Classifying with the sides clamped to that range gives
// the same answer for every side value and keeps the sums inside int.
constexpr int kSideCeiling = 255;
constexpr int kSideFloor = -256;

void clampSides(const int* from, int* to, int count) {
  for (int c = 0; c < count; ++c) to[c] = std::min(std::max(from[c], kSideFloor), kSideCeiling);
}

}  // namespace

const char* usageText() { return kUsage; }

void setUpFrameModels(const cv::Mat& frame, FrameImages& images) {
  ModuleState& s = state();
  background::avgAllocate(frame);
  const cv::Size size = frame.size();
  images.maskAvg.create(size, CV_8UC1);
  images.maskAvg.setTo(cv::Scalar(255));
  // The cleaned masks are first written on the first segmented frame; until
  // then they show black.
  images.maskAvgClean = cv::Mat::zeros(size, CV_8UC1);
  images.yuvImage = frame.clone();
  images.maskCodeBook.create(size, CV_8UC1);
  images.maskCodeBook.setTo(cv::Scalar(255));
  images.maskCodeBookClean = cv::Mat::zeros(size, CV_8UC1);
  s.pixelCount = size.width * size.height;
  s.codebooks.assign(static_cast<std::size_t>(s.pixelCount), CodeBook());
  for (int c = 0; c < s.channelCount; ++c) s.learnBounds[c] = kLearnBound;
  for (bool& active : s.channelActive) active = true;
}

void convertFrame(const cv::Mat& frame, FrameImages& images) {
  cv::cvtColor(frame, images.yuvImage, cv::COLOR_BGR2YCrCb);
}

void learnFrame(const cv::Mat& frame, const FrameImages& images) {
  ModuleState& s = state();
  background::avgLearnFrame(frame, 0);
  cbLearnImage(images.yuvImage, s.codebooks, s.learnBounds, s.channelCount);
}

void finishLearning(float scaleHigh, float scaleLow) {
  background::avgFinishLearning();
  background::avgScaleHigh(scaleHigh, 0);
  background::avgScaleLow(scaleLow, 0);
}

void segmentFrame(const cv::Mat& frame, FrameImages& images) {
  const ModuleState& s = state();
  background::avgForeground(frame, images.maskAvg, 0);
  images.maskAvg.copyTo(images.maskAvgClean);
  background::cleanForegroundMask(images.maskAvgClean, kApproxPolygon, kPerimeterScale, nullptr, nullptr, nullptr);

  int lowSide[kChannels];
  int highSide[kChannels];
  clampSides(s.lowSide, lowSide, s.channelCount);
  clampSides(s.highSide, highSide, s.channelCount);
  cbForegroundImage(images.yuvImage, s.codebooks, s.channelCount, lowSide, highSide, images.maskCodeBook);
  images.maskCodeBook.copyTo(images.maskCodeBookClean);
  background::cleanForegroundMask(images.maskCodeBookClean, kApproxPolygon, kPerimeterScale, nullptr, nullptr,
                                  nullptr);
}

void releaseFrameModels(FrameImages& images) {
  ModuleState& s = state();
  background::avgFree();
  images.yuvImage.release();
  images.maskAvg.release();
  images.maskAvgClean.release();
  images.maskCodeBook.release();
  images.maskCodeBookClean.release();
  s.codebooks.clear();
  s.codebooks.shrink_to_fit();
  s.pixelCount = 0;
}

int runWorkbench(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
                 suite::SourceOpener& sources) {
  resetModuleState();
  ModuleState& s = state();
  int startCapture = kDefaultStartCapture;
  int endCapture = kDefaultEndCapture;
  float scaleHigh = kDefaultScaleHigh;
  float scaleLow = kDefaultScaleLow;
  const std::size_t argCount = args.size() < kMaxArguments ? args.size() : kMaxArguments;

  std::unique_ptr<suite::VideoSource> capture;
  if (argCount < 2) {
    console.print("ERROR: Too few parameters\n");
    console.print("%s", kUsage);
  } else {
    if (argCount == 2) {
      console.print("Capture from Camera\n");
      capture = sources.openCamera(0);
    } else {
      console.print("Capture from file %s\n", args[2].c_str());
      capture = sources.openFile(args[2]);
      if (!capture) {
        console.print("Couldn't open %s\n", args[2].c_str());
        return -1;
      }
    }
    if (readNumber(args[0], startCapture)) console.print("startcapture = %d\n", startCapture);
    if (readNumber(args[1], endCapture)) console.print("endcapture = %d\n", endCapture);
    // Positions 4 to 11: the two average factors, then high and low side per
    // channel.
    int* const sides[] = {&s.highSide[0], &s.lowSide[0], &s.highSide[1],
                          &s.lowSide[1],  &s.highSide[2], &s.lowSide[2]};
    for (std::size_t i = 3; i < argCount; ++i) {
      int value = 0;
      if (!readNumber(args[i], value)) continue;
      if (i == 3) {
        scaleHigh = static_cast<float>(value);
      } else if (i == 4) {
        scaleLow = static_cast<float>(value);
      } else {
        *sides[i - 5] = value;
      }
    }
  }
  if (!capture) {
    console.print("\n\nDarn, Something wrong with the parameters\n\n");
    console.print("%s", kUsage);
    return 0;
  }

  for (const char* title :
       {kRawWindow, kAvgCleanWindow, kCodeBookMaskWindow, kCodeBookCleanWindow, kAvgMaskWindow}) {
    screen.createWindow(title, suite::kWindowAutoSize);
  }

  FrameImages images;
  cv::Mat frame;
  cv::Size firstSize;
  int frameNumber = -1;
  bool paused = false;
  bool singleStep = false;
  for (;;) {
    bool readFrame = false;
    if (!paused) {
      if (!capture->read(frame)) break;
      ++frameNumber;
      readFrame = true;
      // Everything is sized from frame 0; a frame of another size would
      // break the models, so the run stops there and cleans up.
      if (frameNumber > 0 && !suite::frameKeepsSize(frame, firstSize, console)) break;
      if (frameNumber == kAutoPauseFrame) {
        paused = true;
        console.print("%s", kPauseText);
        console.print("%s", kUsage);
      }
    }
    if (singleStep) paused = true;

    if (readFrame && frameNumber == 0) {
      console.print("\n . . . wait for it . . .\n");
      firstSize = frame.size();
      setUpFrameModels(frame, images);
    }

    convertFrame(frame, images);
    if (!paused && startCapture <= frameNumber && frameNumber < endCapture) learnFrame(frame, images);
    if (readFrame && frameNumber == endCapture) finishLearning(scaleHigh, scaleLow);
    if (frameNumber >= endCapture) segmentFrame(frame, images);

    const std::pair<const char*, const cv::Mat*> showList[] = {
        {kRawWindow, &frame},
        {kAvgCleanWindow, &images.maskAvgClean},
        {kAvgMaskWindow, &images.maskAvg},
        {kCodeBookMaskWindow, &images.maskCodeBook},
        {kCodeBookCleanWindow, &images.maskCodeBookClean},
    };
    for (const auto& [title, image] : showList) screen.showImage(title, *image);

    const int key = suite::characterKey(screen.waitKey(kKeyWaitMs));
    if (key == kEscape || key == 'q' || key == 'Q') break;
    const bool afterEnd = frameNumber > endCapture;
    switch (key) {
      case 'h':
        console.print("%s", kUsage);
        break;
      case 'p':
        paused = !paused;
        break;
      case 's':
        singleStep = true;
        paused = false;
        break;
      case 'r':
        paused = false;
        singleStep = false;
        break;
      case '-':
      case '=':
        if (afterEnd) {
          scaleHigh += key == '-' ? kScaleStep : -kScaleStep;
          console.print("AVG scalehigh=%f\n", static_cast<double>(scaleHigh));
          background::avgScaleHigh(scaleHigh, 0);
        }
        break;
      case '[':
      case ']':
        if (afterEnd) {
          scaleLow += key == '[' ? kScaleStep : -kScaleStep;
          console.print("AVG scalelow=%f\n", static_cast<double>(scaleLow));
          background::avgScaleLow(scaleLow, 0);
        }
        break;
      case 'y':
      case '0':
        setChannels(true, false, false, console);
        break;
      case 'u':
      case '1':
        setChannels(false, true, false, console);
        break;
      case 'v':
      case '2':
        setChannels(false, false, true, console);
        break;
      case 'a':
      case '3':
        setChannels(true, true, true, console);
        break;
      case 'b':
        setChannels(false, true, true, console);
        break;
      case 'i':
        bumpSide(s.highSide, 1, "High", console);
        break;
      case 'o':
        bumpSide(s.highSide, -1, "High", console);
        break;
      case 'k':
        bumpSide(s.lowSide, 1, "Low", console);
        break;
      case 'l':
        bumpSide(s.lowSide, -1, "Low", console);
        break;
      default:
        break;
    }
  }

  capture.reset();
  frame.release();
  for (const char* title :
       {kRawWindow, kAvgMaskWindow, kAvgCleanWindow, kCodeBookMaskWindow, kCodeBookCleanWindow}) {
    screen.destroyWindow(title);
  }
  releaseFrameModels(images);
  return 0;
}

}  // namespace scenelearn
