#include "scenelearn/workbench.hpp"

#include "frame_ahead.hpp"

#include "suite/frame_reader.hpp"
#include "suite/loop_worker.hpp"
#include "suite/program.hpp"

#include <opencv2/core.hpp>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace scenelearn {

const char* const kRawWindow = "Raw";
const char* const kAvgCleanWindow = "AVG_ConnectComp";
const char* const kAvgMaskWindow = "ForegroundAVG";
const char* const kCodeBookMaskWindow = "ForegroundCodeBook";
const char* const kCodeBookCleanWindow = "CodeBook_ConnectComp";

namespace {

constexpr int kEscape = 27;
constexpr float kScaleStep = 0.25f;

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

// ---------------------------------------------------------------------------
// Arguments: the console lines of the command line, and the source.

// Prints the lines of the command line in their order and opens the source.
// Returns null when there is no source; `status` becomes
// suite::kFailureStatus when the video file cannot be opened (the run then
// ends at once).
std::unique_ptr<suite::VideoSource> openSource(const WorkbenchArguments& read, suite::Console& console,
                                               suite::SourceOpener& sources, int& status) {
  if (!read.enough) {
    console.print("ERROR: Too few parameters\n");
    console.print("%s", kUsage);
    return nullptr;
  }
  const WorkbenchSettings& s = read.settings;
  std::unique_ptr<suite::VideoSource> capture;
  if (s.fromCamera) {
    console.print("Capture from Camera\n");
    capture = sources.openCamera(0);
  } else {
    console.print("Capture from file %s\n", s.file.c_str());
    capture = sources.openFile(s.file);
    if (!capture) {
      console.print("Couldn't open %s\n", s.file.c_str());
      status = suite::kFailureStatus;
      return nullptr;
    }
  }
  // The numbers are printed once the source is open (for the camera also
  // when it failed).
  if (read.startCaptureGiven) console.print("startcapture = %d\n", s.startCapture);
  if (read.endCaptureGiven) console.print("endcapture = %d\n", s.endCapture);
  return capture;
}

// ---------------------------------------------------------------------------
// Keys.

struct DisplayState {
  bool paused = false;      // no new frame is read
  bool singleStep = false;  // the display pauses again after every frame read
};

// What a key asks of the frame loop.
enum class KeyEffect {
  kNone,
  kQuit,
  kMasksChanged,  // a factor or a side changed: the masks of the frame may differ
};

// The key table: tunes the frame path's factors and sides, chooses the
// channels the side keys change and steers the display.
class KeyTable {
 public:
  KeyTable(FramePath& path, suite::Console& console) : path_(path), console_(console) {}

  // `frameNumber` is the frame on display; the factor keys act only after
  // the end frame.
  KeyEffect apply(int key, int frameNumber, DisplayState& display) {
    const KeyEffect effect = act(key, frameNumber, display);
    // Before the end frame nothing is segmented: the masks on display are
    // the set-up ones whatever the sides.
    if (effect == KeyEffect::kMasksChanged && frameNumber < path_.settings().endCapture) return KeyEffect::kNone;
    return effect;
  }

 private:
  KeyEffect act(int key, int frameNumber, DisplayState& display) {
    if (key == kEscape || key == 'q' || key == 'Q') return KeyEffect::kQuit;
    const bool afterEnd = frameNumber > path_.settings().endCapture;
    switch (key) {
      case 'h':
        console_.print("%s", kUsage);
        return KeyEffect::kNone;
      case 'p':
        display.paused = !display.paused;
        return KeyEffect::kNone;
      case 's':
        display.singleStep = true;
        display.paused = false;
        return KeyEffect::kNone;
      case 'r':
        display.paused = false;
        display.singleStep = false;
        return KeyEffect::kNone;
      case '-':
      case '=':
        if (!afterEnd) return KeyEffect::kNone;
        return bumpScaleHigh(key == '-' ? kScaleStep : -kScaleStep);
      case '[':
      case ']':
        if (!afterEnd) return KeyEffect::kNone;
        return bumpScaleLow(key == '[' ? kScaleStep : -kScaleStep);
      case 'y':
      case '0':
        return setChannels(true, false, false);
      case 'u':
      case '1':
        return setChannels(false, true, false);
      case 'v':
      case '2':
        return setChannels(false, false, true);
      case 'a':
      case '3':
        return setChannels(true, true, true);
      case 'b':
        return setChannels(false, true, true);
      case 'i':
        return bumpSide(true, 1);
      case 'o':
        return bumpSide(true, -1);
      case 'k':
        return bumpSide(false, 1);
      case 'l':
        return bumpSide(false, -1);
      default:
        return KeyEffect::kNone;
    }
  }

  KeyEffect bumpScaleHigh(float step) {
    const float before = path_.settings().scaleHigh;
    const float scale = before + step;
    console_.print("AVG scalehigh=%f\n", static_cast<double>(scale));
    path_.setScaleHigh(scale);
    return scale != before ? KeyEffect::kMasksChanged : KeyEffect::kNone;
  }

  KeyEffect bumpScaleLow(float step) {
    const float before = path_.settings().scaleLow;
    const float scale = before + step;
    console_.print("AVG scalelow=%f\n", static_cast<double>(scale));
    path_.setScaleLow(scale);
    return scale != before ? KeyEffect::kMasksChanged : KeyEffect::kNone;
  }

  // The channel choice only decides what the side keys change; the masks
  // stay as they are.
  KeyEffect setChannels(bool y, bool u, bool v) {
    channelActive_[0] = y;
    channelActive_[1] = u;
    channelActive_[2] = v;
    console_.print("CodeBook YUV Channels active: ");
    for (int c = 0; c < kChannels; ++c) console_.print("%d, ", channelActive_[c] ? 1 : 0);
    console_.print("\n");
    return KeyEffect::kNone;
  }

  // The sides have no limit of their own; a key stops at the ends of int
  // instead of overflowing (a side set to INT_MAX by an argument stays there).
  KeyEffect bumpSide(bool high, int step) {
    const WorkbenchSettings& s = path_.settings();
    const ChannelValues before = high ? s.highSide : s.lowSide;
    ChannelValues side = before;
    for (int c = 0; c < kChannels; ++c) {
      if (!channelActive_[c]) continue;
      if (step > 0 && side[c] < std::numeric_limits<int>::max()) side[c] += step;
      if (step < 0 && side[c] > std::numeric_limits<int>::min()) side[c] += step;
    }
    if (high) {
      path_.setHighSide(side);
    } else {
      path_.setLowSide(side);
    }
    for (int c = 0; c < kChannels; ++c) console_.print("%.4d,", side[c]);
    console_.print(" CodeBook %s Side\n", high ? "High" : "Low");
    return side != before ? KeyEffect::kMasksChanged : KeyEffect::kNone;
  }

  FramePath& path_;
  suite::Console& console_;
  bool channelActive_[kChannels] = {true, true, true};  // the channels the side keys change
};

// ---------------------------------------------------------------------------
// Windows and the frame loop.

void createWindows(suite::Screen& screen) {
  // Read as a table: the frame, then each model's raw and cleaned mask side
  // by side, one model a row. The windows are made in the order below.
  screen.setWindowTable({{kRawWindow, kAvgMaskWindow, kAvgCleanWindow},
                         {"", kCodeBookMaskWindow, kCodeBookCleanWindow}});
  for (const char* title :
       {kRawWindow, kAvgCleanWindow, kCodeBookMaskWindow, kCodeBookCleanWindow, kAvgMaskWindow}) {
    screen.createWindow(title, suite::kWindowAutoSize);
  }
}

void showFrame(suite::Screen& screen, const cv::Mat& frame, const FrameImages& images) {
  for (const auto& [title, image] : showList(frame, images)) screen.showImage(title, *image);
}

void destroyWindows(suite::Screen& screen) {
  for (const char* title :
       {kRawWindow, kAvgMaskWindow, kAvgCleanWindow, kCodeBookMaskWindow, kCodeBookCleanWindow}) {
    screen.destroyWindow(title);
  }
}

bool isQuitKey(int key) { return key == kEscape || key == 'q' || key == 'Q'; }

// The frame loop's state between iterations, and its steps.
class FrameLoop {
 public:
  FrameLoop(std::shared_ptr<suite::VideoSource> capture, suite::SourceKind kind, FramePath& path, suite::Screen& screen,
            suite::Console& console, StageOrder order)
      : kind_(kind), path_(path), screen_(screen), console_(console), order_(order), keys_(path, console),
        reader_(std::move(capture), kind), ahead_(reader_, path, screen) {}

  // Reads, processes and shows frames until a quit key, the end of the
  // input or a frame of another size. A paused display whose frame,
  // factors and sides are as on the last iteration does no work: the
  // windows keep their pictures and the loop only waits for keys.
  //
  // Overlapped, the next frame is read and segmented on the worker during
  // the key wait, once the frame on display is past the end frame and the
  // display runs. Everything else (the frame count, every console line, the
  // pause and size checks, the key table, showing) stays on this thread in
  // its order, so every window shows what the stages one after the other
  // show.
  void run() {
    for (;;) {
      if (!read()) return;
      if (readFrame_ || masksChanged_) {
        process();
        show();
      }
      startAhead();
      if (!waitForKey() || !applyKeys()) return;
    }
  }

 private:
  // Takes the next frame unless the display is paused; false when the loop
  // ends (see readNext()).
  bool read() {
    readFrame_ = false;
    segmentedAhead_ = false;
    if (!display_.paused && !readNext()) return false;
    if (display_.singleStep) display_.paused = true;
    if (readFrame_ && frameNumber_ == 0) {
      console_.print("\n . . . wait for it . . .\n");
      firstSize_ = frame_.size();
    }
    return true;
  }

  // Takes the next frame (read ahead, or read now on the worker); false
  // when the loop ends: the end of the input, a quit key while the read
  // is late, or a frame of another size.
  bool readNext() {
    if (!ahead_.holdsRead()) {
      ahead_.start(false, firstSize_);
      if (!awaitWorker()) return false;
    }
    if (!ahead_.take(frame_)) return false;
    segmentedAhead_ = ahead_.segmentedWith(path_.settings());
    ++frameNumber_;
    readFrame_ = true;
    // Everything is sized from frame 0; a frame of another size would
    // break the models, so the run stops there and cleans up.
    if (frameNumber_ > 0 && !suite::frameKeepsSize(frame_, firstSize_, console_)) return false;
    if (frameNumber_ == kAutoPauseFrame) {
      display_.paused = true;
      console_.print("%s", kPauseText);
      console_.print("%s", kUsage);
    }
    return true;
  }

  void process() {
    const FrameVisit visit =
        !readFrame_ ? FrameVisit::kRepeated : (display_.paused ? FrameVisit::kHeld : FrameVisit::kLearnable);
    // Past the end frame a visit only converts and segments, which the
    // worker did with the settings of now.
    if (!segmentedAhead_) path_.process(frame_, frameNumber_, visit);
    // The frame path's images now belong to this frame: a frame read
    // ahead before (kept over a pause) is segmented again when it comes.
    ahead_.forgetSegmentation();
    masksChanged_ = false;
  }

  void show() {
    if (segmentedAhead_) {
      ahead_.showPrepared(screen_);
    } else {
      showFrame(screen_, frame_, path_.images());
    }
  }

  // Overlapped, the next frame is read and segmented during the key wait
  // once the display is past the end frame and runs. Nothing is read ahead
  // while the display is paused, and a camera's frame taken before the
  // pause is dropped.
  void startAhead() {
    if (display_.paused) {
      reader_.hold();
      if (kind_ == suite::SourceKind::kCamera) ahead_.drop();
      return;
    }
    if (order_ == StageOrder::kOverlapped && !ahead_.holdsRead() && frameNumber_ >= path_.settings().endCapture) {
      ahead_.start(true, firstSize_);
    }
  }

  // Waits for a key and for the work ahead; false on a quit key, which
  // does not wait for the work.
  bool waitForKey() {
    const int key = suite::characterKey(screen_.waitKey(kKeyWaitMs));
    if (isQuitKey(key)) return false;
    pendingKeys_.push_back(key);
    return awaitWorker();
  }

  // The one hand-over between the stages: the worker is done with the
  // reader, the frame path and the windows before a key touches any of
  // them. A source that stalls does not hold up a quit key: false then.
  // Other keys that come meanwhile are applied after the hand-over.
  bool awaitWorker() {
    return suite::awaitServingKeys(ahead_.worker(), screen_, kKeyWaitMs, [this](int code) {
      const int key = suite::characterKey(code);
      if (isQuitKey(key)) return false;
      pendingKeys_.push_back(key);
      return true;
    });
  }

  // Applies the keys read since the last time, in order; false on a quit.
  bool applyKeys() {
    for (const int key : pendingKeys_) {
      const KeyEffect effect = keys_.apply(key, frameNumber_, display_);
      if (effect == KeyEffect::kQuit) return false;
      if (effect == KeyEffect::kMasksChanged) masksChanged_ = true;
    }
    pendingKeys_.clear();
    return true;
  }

  const suite::SourceKind kind_;
  FramePath& path_;
  suite::Screen& screen_;
  suite::Console& console_;
  const StageOrder order_;
  KeyTable keys_;
  DisplayState display_;
  cv::Mat frame_;
  cv::Size firstSize_;
  int frameNumber_ = -1;
  bool readFrame_ = false;       // this iteration read frame_
  bool segmentedAhead_ = false;  // ... and the worker segmented it with the settings of now
  bool masksChanged_ = false;    // a key changed a factor or a side since the frame was last segmented
  std::vector<int> pendingKeys_;  // keys read and not applied yet, in order
  // Decodes the next frames on a thread of its own. It shares the source,
  // so that a read stalled in the source when the loop ends is left to it.
  suite::FrameReader reader_;
  // Last: destroyed first, so that work still under way ends before the
  // reader goes.
  FrameAhead ahead_;
};

}  // namespace

const char* usageText() { return kUsage; }

int runWorkbench(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console,
                 suite::SourceOpener& sources, StageOrder order) {
  const WorkbenchArguments read = readWorkbenchArguments(args);
  int status = 0;
  std::shared_ptr<suite::VideoSource> capture = openSource(read, console, sources, status);
  if (status != 0) return status;
  if (!capture) {
    console.print("\n\nDarn, Something wrong with the parameters\n\n");
    console.print("%s", kUsage);
    return suite::kFailureStatus;
  }

  createWindows(screen);
  FramePath path(read.settings);
  FrameLoop(capture, read.settings.fromCamera ? suite::SourceKind::kCamera : suite::SourceKind::kFile, path, screen,
            console, order)
      .run();
  capture.reset();
  destroyWindows(screen);
  path.release();
  return 0;
}

}  // namespace scenelearn
