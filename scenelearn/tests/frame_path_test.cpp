// The frame path driven directly, as a program without windows drives it:
// its masks against the models called directly on the same frames.

#include "scenelearn/frame_path.hpp"

#include "model_masks.hpp"
#include "clipgen/clipgen.hpp"
#include "testkit/images.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <thread>
#include <vector>

namespace {

using namespace modelcheck;

// The tests' clip, made in memory.
class FramePathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { frames_ = new std::vector<cv::Mat>(framesOf(kClipFrames)); }
  static void TearDownTestSuite() { delete frames_; }
  static std::vector<cv::Mat>* frames_;
};

std::vector<cv::Mat>* FramePathTest::frames_ = nullptr;

// Factors and sides changed between two frames are used from the next
// segmentation on; learning and finishing happen as in the workbench.
TEST_F(FramePathTest, ChangesBetweenFramesShowInTheNextMasks) {
  const std::vector<cv::Mat>& frames = *frames_;
  scenelearn::FramePath path{scenelearn::WorkbenchSettings{}};
  const auto masksOf = [&] {
    const scenelearn::FrameImages& i = path.images();
    return Masks{i.maskAvg.clone(), i.maskAvgClean.clone(), i.maskCodeBook.clone(), i.maskCodeBookClean.clone()};
  };
  const auto expectMasks = [](const Masks& expected, const Masks& got) {
    EXPECT_TRUE(testkit::sameImage(expected.avg, got.avg));
    EXPECT_TRUE(testkit::sameImage(expected.avgClean, got.avgClean));
    EXPECT_TRUE(testkit::sameImage(expected.codeBook, got.codeBook));
    EXPECT_TRUE(testkit::sameImage(expected.codeBookClean, got.codeBookClean));
  };
  for (int f = 0; f <= 31; ++f) path.process(frames[static_cast<size_t>(f)], f);
  const Masks defaults = masksOf();
  path.setScaleHigh(9.0f);
  path.setLowSide({12, 2, 0});
  path.process(frames[32], 32);
  const Masks changed = masksOf();
  path.setScaleLow(5.0f);
  path.setHighSide({1, 3, 2});
  path.process(frames[32], 32, scenelearn::FrameVisit::kRepeated);
  const Masks changedAgain = masksOf();
  path.release();
  EXPECT_FALSE(path.isSetUp());

  expectMasks(modelMasks(frames, learning(range(1, 30)), 31), defaults);
  expectMasks(modelMasks(frames, withSides(learning(range(1, 30), 9.0f, 6.0f), {3, 1, 1}, {12, 2, 0}), 32),
              changed);
  expectMasks(modelMasks(frames, withSides(learning(range(1, 30), 9.0f, 5.0f), {1, 3, 2}, {12, 2, 0}), 32),
              changedAgain);
  EXPECT_FALSE(sameMasks(defaults, changed)) << "the clip cannot tell the factors apart";
}

// Books learned after a segmentation are what the next segmentation uses:
// the same codebook mask as learning all those frames before the first one.
TEST_F(FramePathTest, LearningAfterASegmentationReachesTheNextOne) {
  const std::vector<cv::Mat>& frames = *frames_;
  const auto learnFrames = [&](scenelearn::FramePath& path, int first, int end) {
    for (int f = first; f < end; ++f) {
      path.convert(frames[static_cast<size_t>(f)]);
      path.learn(frames[static_cast<size_t>(f)]);
    }
  };
  const auto segmentFrame = [&](scenelearn::FramePath& path, int f) {
    path.convert(frames[static_cast<size_t>(f)]);
    path.segment(frames[static_cast<size_t>(f)]);
    return path.images().maskCodeBook.clone();
  };
  scenelearn::FramePath path{scenelearn::WorkbenchSettings{}};
  path.setUp(frames[0]);
  learnFrames(path, 1, 10);
  path.finishLearning();
  const cv::Mat beforeMoreLearning = segmentFrame(path, 45);
  learnFrames(path, 40, 50);  // the moving objects become background
  const cv::Mat afterMoreLearning = segmentFrame(path, 45);
  path.release();

  scenelearn::FramePath once{scenelearn::WorkbenchSettings{}};
  once.setUp(frames[0]);
  learnFrames(once, 1, 10);
  learnFrames(once, 40, 50);
  once.finishLearning();
  EXPECT_TRUE(testkit::sameImage(segmentFrame(once, 45), afterMoreLearning));
  once.release();
  EXPECT_FALSE(testkit::sameImage(beforeMoreLearning, afterMoreLearning)) << "the later frames taught nothing";
}

// Frames held by the display are set up, finished and segmented but not
// learned; repeated ones are only segmented again.
TEST_F(FramePathTest, HeldFramesAreNotLearned) {
  const std::vector<cv::Mat>& frames = *frames_;
  scenelearn::WorkbenchSettings settings;
  settings.endCapture = 20;
  scenelearn::FramePath path(settings);
  path.process(frames[0], 0, scenelearn::FrameVisit::kHeld);
  path.process(frames[0], 0, scenelearn::FrameVisit::kRepeated);
  for (int f = 1; f < 20; ++f) {
    path.process(frames[static_cast<size_t>(f)], f,
                 f == 7 ? scenelearn::FrameVisit::kHeld : scenelearn::FrameVisit::kLearnable);
    if (f == 7) path.process(frames[7], 7, scenelearn::FrameVisit::kRepeated);
  }
  path.process(frames[20], 20, scenelearn::FrameVisit::kHeld);
  path.process(frames[20], 20, scenelearn::FrameVisit::kRepeated);
  const cv::Mat avg = path.images().maskAvg.clone();
  const cv::Mat codeBook = path.images().maskCodeBook.clone();
  path.release();
  const Masks expected = modelMasks(frames, learning(concat({range(1, 7), range(8, 20)})), 20);
  EXPECT_TRUE(testkit::sameImage(expected.avg, avg));
  EXPECT_TRUE(testkit::sameImage(expected.codeBook, codeBook));
  EXPECT_FALSE(sameMasks(expected, modelMasks(frames, learning(range(1, 20)), 20)))
      << "the clip cannot tell the two learnings apart";
}

// Two frame paths at once, on their own threads, on different clips and
// settings: each gives, frame by frame, exactly the masks it gives alone.
struct PathRun {
  std::vector<cv::Mat> frames;
  scenelearn::WorkbenchSettings settings;
  int changeAt;  // before this frame the high factor and the low sides change
};

std::vector<Masks> runPath(const PathRun& run) {
  scenelearn::FramePath path(run.settings);
  std::vector<Masks> masks;
  for (int f = 0; f < static_cast<int>(run.frames.size()); ++f) {
    if (f == run.changeAt) {
      path.setScaleHigh(run.settings.scaleHigh + 2.0f);
      path.setLowSide({9, 4, 4});
    }
    path.process(run.frames[static_cast<size_t>(f)], f);
    const scenelearn::FrameImages& i = path.images();
    masks.push_back({i.maskAvg.clone(), i.maskAvgClean.clone(), i.maskCodeBook.clone(), i.maskCodeBookClean.clone()});
  }
  return masks;
}

TEST_F(FramePathTest, TwoPathsOnTwoThreadsGiveWhatEachGivesAlone) {
  PathRun first{*frames_, scenelearn::WorkbenchSettings{}, 40};
  clipgen::ClipSettings other = clipSettings(45);
  other.width = 96;
  other.height = 72;
  other.seed = 23;
  other.objects = 3;
  PathRun second{{}, scenelearn::WorkbenchSettings{}, 25};
  const clipgen::SceneGenerator scene(other);
  for (int f = 0; f < other.frames; ++f) second.frames.push_back(scene.frame(f));
  second.settings.startCapture = 3;
  second.settings.endCapture = 20;
  second.settings.scaleHigh = 5.0f;
  second.settings.scaleLow = 4.0f;
  second.settings.highSide = {2, 6, 1};

  const std::vector<Masks> firstAlone = runPath(first);
  const std::vector<Masks> secondAlone = runPath(second);
  std::vector<Masks> firstTogether, secondTogether;
  std::thread thread([&] { firstTogether = runPath(first); });
  secondTogether = runPath(second);
  thread.join();

  const auto expectSame = [](const std::vector<Masks>& alone, const std::vector<Masks>& together) {
    ASSERT_EQ(alone.size(), together.size());
    for (size_t f = 0; f < alone.size(); ++f) {
      SCOPED_TRACE(f);
      EXPECT_TRUE(testkit::sameImage(alone[f].avg, together[f].avg));
      EXPECT_TRUE(testkit::sameImage(alone[f].avgClean, together[f].avgClean));
      EXPECT_TRUE(testkit::sameImage(alone[f].codeBook, together[f].codeBook));
      EXPECT_TRUE(testkit::sameImage(alone[f].codeBookClean, together[f].codeBookClean));
    }
  };
  expectSame(firstAlone, firstTogether);
  expectSame(secondAlone, secondTogether);
  // The runs differ, and both see foreground, so a path that read the
  // other's model would show.
  EXPECT_GT(cv::countNonZero(firstAlone.back().avg), 0);
  EXPECT_GT(cv::countNonZero(secondAlone.back().avg), 0);
  EXPECT_GT(cv::countNonZero(secondAlone.back().codeBook), 0);
}

}  // namespace
