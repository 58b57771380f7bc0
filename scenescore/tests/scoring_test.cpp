// Scoring in-process on sequences that makeclip writes: the truth scores a
// perfect mask perfectly, and every row equals its model run on its own
// (the workbench's rows the masks the workbench itself shows).

#include "scenescore/scoring.hpp"

#include "clipgen/clipgen.hpp"
#include "scenelearn/settings.hpp"
#include "scenelearn/workbench.hpp"
#include "scenescore/confusion.hpp"
#include "scenescore/sequence.hpp"
#include "suite/console.hpp"
#include "testkit/fake_sources.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using scenescore::Confusion;

// 45 frames: counted 31 to 45, and never as far as the workbench's pause at
// its frame 50.
clipgen::ClipSettings clipSettings() {
  clipgen::ClipSettings s;
  s.width = 80;
  s.height = 60;
  s.frames = 45;
  s.seed = 11;
  s.objects = 2;
  s.firstEntry = 18;
  return s;
}

class ScoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(clipgen::writeSequence(dir_.path(), clipSettings(), error)) << error;
  }

  testkit::TempDir dir_;
};

::testing::AssertionResult sameCounts(const Confusion& expected, const Confusion& actual) {
  if (expected.truePositives == actual.truePositives && expected.falsePositives == actual.falsePositives &&
      expected.falseNegatives == actual.falseNegatives && expected.trueNegatives == actual.trueNegatives) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "TP FP FN TN expected " << expected.truePositives << " "
                                       << expected.falsePositives << " " << expected.falseNegatives << " "
                                       << expected.trueNegatives << ", got " << actual.truePositives << " "
                                       << actual.falsePositives << " " << actual.falseNegatives << " "
                                       << actual.trueNegatives;
}

// Counts of one mask against one truth, pixel by pixel, written out plainly.
Confusion countPixels(const cv::Mat& mask, const cv::Mat& truth) {
  Confusion c;
  for (int y = 0; y < truth.rows; ++y) {
    for (int x = 0; x < truth.cols; ++x) {
      const int t = truth.at<uchar>(y, x);
      const bool foreground = mask.at<uchar>(y, x) == 255;
      if (t == 255) {
        ++(foreground ? c.truePositives : c.falseNegatives);
      } else if (t == 0 || t == 50) {
        ++(foreground ? c.falsePositives : c.trueNegatives);
      }
    }
  }
  return c;
}

TEST_F(ScoringTest, TruthScoresItselfPerfectlyAndAFullMaskAtItsShare) {
  const scenescore::Sequence sequence(dir_.path());
  ASSERT_EQ(sequence.firstCounted(), 31);
  ASSERT_EQ(sequence.lastCounted(), 45);
  Confusion perfect, full;
  scenescore::TruthLabels labels;
  std::int64_t motion = 0, pixels = 0;
  for (int n = sequence.firstCounted(); n <= sequence.lastCounted(); ++n) {
    const cv::Mat truth = sequence.readTruth(n);
    labels.assign(truth, sequence.roi());
    labels.score(truth, perfect);
    labels.score(cv::Mat(truth.size(), CV_8UC1, cv::Scalar(255)), full);
    motion += cv::countNonZero(truth);
    pixels += truth.total();
  }
  ASSERT_GT(motion, 0);
  const scenescore::Figures p = scenescore::figuresOf(perfect);
  EXPECT_EQ(p.recall, 1.0);
  EXPECT_EQ(p.precision, 1.0);
  EXPECT_EQ(p.fMeasure, 1.0);
  EXPECT_EQ(p.percentWrong, 0.0);
  const scenescore::Figures f = scenescore::figuresOf(full);
  EXPECT_EQ(f.recall, 1.0);
  EXPECT_DOUBLE_EQ(f.precision, static_cast<double>(motion) / static_cast<double>(pixels));
  EXPECT_EQ(f.specificity, 0.0);
}

// The workbench's settings as its command line gives them, the same numbers
// for both programs.
struct WorkbenchCase {
  std::string name;
  std::vector<std::string> numbers;  // the arguments around the file: start, end, then factors and sides
};

// Test output names the case, not its bytes.
void PrintTo(const WorkbenchCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchRowsTest : public ScoringTest, public ::testing::WithParamInterface<WorkbenchCase> {};

// Runs the workbench on the sequence's pictures, as a user would, and scores
// the masks it showed for the counted frames.
std::vector<Confusion> scoreWhatTheWorkbenchShows(const std::string& dir, const std::vector<std::string>& numbers) {
  std::vector<std::string> args = {numbers[0], numbers[1], dir + "/input/in%06d.png"};
  args.insert(args.end(), numbers.begin() + 2, numbers.end());
  testkit::ScriptedScreen screen;
  suite::RecordingConsole console;
  testkit::FakeSourceOpener sources;
  EXPECT_EQ(scenelearn::runWorkbench(args, screen, console, sources), 0);
  const scenescore::Sequence sequence(dir);
  const char* const windows[] = {scenelearn::kAvgMaskWindow, scenelearn::kAvgCleanWindow,
                                 scenelearn::kCodeBookMaskWindow, scenelearn::kCodeBookCleanWindow};
  std::vector<Confusion> counts(4);
  scenescore::TruthLabels labels;
  for (int n = sequence.firstCounted(); n <= sequence.lastCounted(); ++n) {
    labels.assign(sequence.readTruth(n), sequence.roi());
    for (int w = 0; w < 4; ++w) {
      const std::vector<cv::Mat>& shown = screen.shown(windows[w]);
      EXPECT_EQ(static_cast<int>(shown.size()), sequence.frameCount()) << windows[w];
      if (static_cast<int>(shown.size()) >= n) labels.score(shown[static_cast<std::size_t>(n - 1)], counts[w]);
    }
  }
  return counts;
}

TEST_P(WorkbenchRowsTest, EqualWhatTheWorkbenchShows) {
  const std::vector<Confusion> shown = scoreWhatTheWorkbenchShows(dir_.path(), GetParam().numbers);
  std::vector<std::string> positional = GetParam().numbers;
  positional.insert(positional.begin() + 2, dir_.path());
  const scenescore::Sequence sequence(dir_.path());
  const std::vector<scenescore::ModelRow> rows =
      scenescore::scoreModels(sequence, scenelearn::readWorkbenchArguments(positional).settings, nullptr);
  ASSERT_EQ(rows.size(), 6u);
  for (int m = 0; m < 4; ++m) {
    EXPECT_TRUE(sameCounts(shown[static_cast<std::size_t>(m)], rows[static_cast<std::size_t>(m)].counts))
        << rows[static_cast<std::size_t>(m)].model;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WorkbenchRowsTest,
    ::testing::Values(WorkbenchCase{"Defaults", {"1", "30"}},
                      WorkbenchCase{"OtherWindowAndFactors", {"4", "26", "3", "2"}},
                      WorkbenchCase{"OtherSides", {"1", "30", "7", "6", "0", "2", "4", "0", "2", "5"}},
                      // Counted frames 31 to 35 come before the first segmented frame 35.
                      WorkbenchCase{"SegmentingLate", {"1", "35"}}),
    [](const ::testing::TestParamInfo<WorkbenchCase>& info) { return info.param.name; });

// KNN draws from the library's random generator, so both runs start it
// alike.
TEST_F(ScoringTest, ReferenceRowsEqualTheSubtractorsRunDirectly) {
  const scenescore::Sequence sequence(dir_.path());
  cv::theRNG() = cv::RNG();
  const std::vector<scenescore::ModelRow> rows =
      scenescore::scoreModels(sequence, scenelearn::WorkbenchSettings{}, nullptr);
  cv::theRNG() = cv::RNG();
  ASSERT_EQ(rows.size(), 6u);
  cv::Ptr<cv::BackgroundSubtractor> mog2 = cv::createBackgroundSubtractorMOG2();
  cv::Ptr<cv::BackgroundSubtractor> knn = cv::createBackgroundSubtractorKNN();
  Confusion mog2Counts, knnCounts;
  cv::Mat mask;
  for (int n = 1; n <= sequence.lastCounted(); ++n) {
    const cv::Mat frame = sequence.readFrame(n);
    mog2->apply(frame, mask);
    if (sequence.counted(n)) mog2Counts += countPixels(mask, sequence.readTruth(n));
    knn->apply(frame, mask);
    if (sequence.counted(n)) knnCounts += countPixels(mask, sequence.readTruth(n));
  }
  EXPECT_EQ(rows[4].model, "MOG2");
  EXPECT_TRUE(sameCounts(mog2Counts, rows[4].counts));
  EXPECT_EQ(rows[5].model, "KNN");
  EXPECT_TRUE(sameCounts(knnCounts, rows[5].counts));
}

// The ROI picture removes pixels from every row alike.
TEST_F(ScoringTest, RegionOfInterestRemovesItsPixels) {
  const scenescore::Sequence whole(dir_.path());
  const std::vector<scenescore::ModelRow> all = scenescore::scoreModels(whole, scenelearn::WorkbenchSettings{}, nullptr);
  // KNN draws from the library's random number generator: the second run
  // starts it where a fresh process does, so that both see the same masks.
  cv::theRNG() = cv::RNG();
  cv::Mat roi = cv::Mat::zeros(60, 80, CV_8UC1);
  roi(cv::Rect(0, 0, 40, 60)).setTo(255);
  cv::imwrite(dir_.file("ROI.bmp"), roi);
  const scenescore::Sequence half(dir_.path());
  const std::vector<scenescore::ModelRow> left = scenescore::scoreModels(half, scenelearn::WorkbenchSettings{}, nullptr);
  for (std::size_t m = 0; m < all.size(); ++m) {
    const Confusion& a = all[m].counts;
    const Confusion& l = left[m].counts;
    EXPECT_EQ(a.truePositives + a.falsePositives + a.falseNegatives + a.trueNegatives, 15 * 80 * 60);
    EXPECT_EQ(l.truePositives + l.falsePositives + l.falseNegatives + l.trueNegatives, 15 * 40 * 60);
    EXPECT_LE(l.truePositives, a.truePositives);
    EXPECT_LE(l.falsePositives, a.falsePositives);
  }
}

// A sweep's value v scores the workbench's masks exactly as a run with v as
// the high factor and every side; the sweep segments its frames in batches,
// value after value, so a sequence longer than a batch is scored too.
TEST_F(ScoringTest, SweepValueScoresLikeARunWithThatValue) {
  clipgen::ClipSettings longer = clipSettings();
  longer.frames = 31 + 40;  // more counted frames than a batch holds
  std::string error;
  ASSERT_TRUE(clipgen::writeSequence(dir_.file("longer"), longer, error)) << error;
  const scenescore::Sequence sequence(dir_.file("longer"));
  const std::vector<int> values = {0, 2, 5, 9};
  const scenescore::SweepRun run = scenescore::sweepModels(sequence, scenelearn::WorkbenchSettings{}, nullptr, values);
  ASSERT_EQ(run.sweep.points.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    scenelearn::WorkbenchSettings settings;
    settings.scaleHigh = static_cast<float>(values[i]);
    settings.highSide = settings.lowSide = {values[i], values[i], values[i]};
    const std::vector<scenescore::ModelRow> rows = scenescore::scoreModels(sequence, settings, nullptr);
    for (std::size_t m = 0; m < 4; ++m) {
      const double expected = scenescore::figuresOf(rows[m].counts).fMeasure;
      const double swept = run.sweep.points[i].fMeasures[m];
      EXPECT_TRUE(expected == swept || (std::isnan(expected) && std::isnan(swept)))
          << rows[m].model << " at " << values[i] << ": " << expected << " vs " << swept;
    }
  }
}

}  // namespace
