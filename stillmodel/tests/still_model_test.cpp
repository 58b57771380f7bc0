/*
 * Drives runStillModel with a scripted screen and a recording console, then checks what it showed,
 * printed and returned. Most tests write a generated clip to a temporary folder and play it from
 * there; one serves frames from memory, because it needs a frame of another size midway. The
 * expected mask comes from a second background model taught on the same generated frames, so the
 * driver's frame counting and threshold are tested rather than the model itself.
 */
#include "stillmodel/still_model.hpp"

#include "background/avg_background.hpp"
#include "clipgen/clipgen.hpp"
#include "testkit/fake_sources.hpp"
#include "testkit/images.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <fstream>

namespace {

constexpr int kEscape = 27;

clipgen::ClipSettings smallClip(int frames) {
  clipgen::ClipSettings s;
  s.frames = frames;
  s.width = 64;
  s.height = 48;
  s.firstEntry = 60;  // objects are moving by frame 100
  s.seed = 3;
  return s;
}

// Serves one list of frames for any file name.
class ListOpener final : public suite::SourceOpener {
 public:
  explicit ListOpener(std::vector<cv::Mat> frames) : frames_(std::move(frames)) {}
  std::unique_ptr<suite::VideoSource> openCamera(int) override { return nullptr; }
  std::unique_ptr<suite::VideoSource> openFile(const std::string&) override {
    return std::make_unique<testkit::FrameListSource>(frames_);
  }

 private:
  std::vector<cv::Mat> frames_;
};

struct DriverRun {
  // Neither 0 nor the failure status, so a run that never set it cannot pass a status check.
  int status = -99;
  std::string text;
  std::string errors;  // what the driver wrote on standard error
  testkit::ScriptedScreen screen;
};

class StillModelTest : public ::testing::Test {
 protected:
  // The console lives only for this call, so its text is copied out. The screen belongs to the
  // DriverRun, because a test may set its keys before the run and reads its images afterwards.
  void runOn(DriverRun& run, const std::vector<std::string>& args, suite::SourceOpener& sources) {
    suite::RecordingConsole console;
    run.status = stillmodel::runStillModel(args, run.screen, console, sources);
    run.text = console.text();
    run.errors = console.errors();
  }
  void runOnFile(DriverRun& run, const std::vector<std::string>& args) {
    testkit::FakeSourceOpener sources;
    runOn(run, args, sources);
  }

  std::string writeClip(int frames) {
    const std::string path = dir_.file("clip" + std::to_string(frames) + ".avi");
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(clipgen::writeClip(path, smallClip(frames)));
    return path;
  }

  // What the model gives for frame `index` after learning frames 0..99.
  static cv::Mat expectedMask(const std::vector<cv::Mat>& frames, int index) {
    background::AvgBackground model;
    model.allocate(frames[0]);
    for (int i = 0; i < stillmodel::kLearnFrames; ++i) model.learnFrame(frames[i]);
    model.finishLearning();
    cv::Mat mask;
    model.foreground(frames[index], mask);
    // The threshold is written as a number here, so a changed kMaskThreshold does not change the
    // expectation along with the driver.
    cv::threshold(mask, mask, 15, 255, cv::THRESH_BINARY);
    return mask;
  }

  static std::vector<cv::Mat> framesOf(int count) {
    // Same settings as writeClip(count), seed included, so these frames can be compared with those
    // played from that clip.
    const clipgen::SceneGenerator scene(smallClip(count));
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) frames.push_back(scene.frame(i));
    return frames;
  }

  testkit::TempDir dir_;
};

// Indices 0 to 99 all stay below kLearnFrames, so the model is never finished: no message appears
// and the mask keeps its initial zeros.
TEST_F(StillModelTest, HundredFramesAreAllLearnedAndNothingIsPrinted) {
  DriverRun run;
  runOnFile(run, {writeClip(100)});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.text, "");
  ASSERT_EQ(run.screen.shown("Mask").size(), 100u);
  for (const cv::Mat& mask : run.screen.shown("Mask")) ASSERT_EQ(cv::countNonZero(mask), 0);
}

TEST_F(StillModelTest, FrameHundredFinishesTheModelAndIsClassified) {
  DriverRun run;
  runOnFile(run, {writeClip(101), "ignored", "arguments"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.text, "Background model is created!\n");
  const auto& masks = run.screen.shown("Mask");
  ASSERT_EQ(masks.size(), 101u);
  // With 101 frames the last index is 100, so the last mask shown is the only classified one.
  const cv::Mat expected = expectedMask(framesOf(101), 100);
  EXPECT_GT(cv::countNonZero(expected), 0) << "the fixture should have moving objects at frame 100";
  EXPECT_TRUE(testkit::sameImage(expected, masks.back()));
  EXPECT_TRUE(testkit::sameImage(framesOf(101).back(), run.screen.shown("AvgBack").back()));
}

TEST_F(StillModelTest, WindowsKeysAndOrderOfCalls) {
  DriverRun run;
  runOnFile(run, {writeClip(3)});
  // The 33 is kKeyWaitMs. Both images of a frame must be shown before its wait.
  const std::vector<std::string> expected = {
      "create AvgBack 1", "create Mask 1", "show AvgBack", "show Mask", "wait 33", "show AvgBack", "show Mask",
      "wait 33",          "show AvgBack",  "show Mask",    "wait 33",   "destroy AvgBack", "destroy Mask"};
  EXPECT_EQ(run.screen.log(), expected);
}

struct KeyCase {
  const char* name;
  int key;          // pressed at the sixth wait
  size_t expectedFrames;
};

TEST_F(StillModelTest, OnlyEscapeOnTheLowEightBitsEndsTheRun) {
  const std::string clip = writeClip(12);
  // The lowest byte decides: 0x10001B ends in 0x1B, which is 27, while 0x1B00 ends in 0. A frame
  // is shown before its wait, so ESC at the sixth wait leaves six frames shown.
  const KeyCase cases[] = {
      {"escape during learning", kEscape, 6},
      {"escape with modifier bits above the low byte", 0x10001B, 6},
      {"another key is ignored", 'q', 12},
      {"escape in the second byte only", 0x1B00, 12},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    // Waits count from 0, so 5 is the sixth; -1 means no key.
    run.screen.setKeySource([&](int wait) { return wait == 5 ? c.key : -1; });
    runOnFile(run, {clip});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.screen.shown("AvgBack").size(), c.expectedFrames);
    EXPECT_EQ(run.screen.destroyed(), (std::vector<std::string>{"AvgBack", "Mask"}));
  }
}

// Nothing on standard output and no window: one line on standard error
// names what is wrong, and the status is the suite's failure status.
TEST_F(StillModelTest, UnopenableInputEndsWithTheFailureStatusAndNamesIt) {
  const std::string garbage = dir_.file("garbage.avi");
  std::ofstream(garbage) << "this is not a video";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, "stillmodel: no video file given (usage: stillmodel VIDEO_FILE)\n"},
      {{dir_.file("missing.avi")}, "stillmodel: cannot open the video file " + dir_.file("missing.avi") + "\n"},
      {{garbage}, "stillmodel: cannot open the video file " + garbage + "\n"},
      {{dir_.path()}, "stillmodel: cannot open the video file " + dir_.path() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
    DriverRun run;
    runOnFile(run, c.args);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.text, "");
    EXPECT_EQ(run.errors, c.error);
    EXPECT_TRUE(run.screen.created().empty());
    EXPECT_TRUE(run.screen.showOrder().empty());
    EXPECT_EQ(run.screen.waits(), 0);
  }
}

TEST_F(StillModelTest, FrameOfAnotherSizeStopsTheRunCleanly) {
  std::vector<cv::Mat> frames = framesOf(4);
  // Mat takes rows first, so this frame is 40 wide and 30 high, as the message prints it. The size
  // check stops the run before index 2 is shown, which leaves two masks.
  frames[2] = cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(9));
  ListOpener sources(frames);
  DriverRun run;
  runOn(run, {"clip.avi"}, sources);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.text, "Frame size changed from 64x48 to 40x30; stopping\n");
  EXPECT_EQ(run.screen.shown("Mask").size(), 2u);
}

}  // namespace
