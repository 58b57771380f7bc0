// Scoring a sequence's settings as work units, in-process: a part of the
// settings gives exactly those units of the whole, and every setting's
// counts come with the frames that sum to them.

#include "scenescore/unit_scoring.hpp"

#include "clipgen/clipgen.hpp"
#include "scenescore/catalogue.hpp"
#include "scenescore/model_runs.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UnitScoring : public ::testing::Test {
 protected:
  void SetUp() override {
    clipgen::ClipSettings s;
    s.width = 48;
    s.height = 36;
    s.frames = 40;
    s.seed = 9;
    s.objects = 2;
    s.firstEntry = 18;
    std::string error;
    ASSERT_TRUE(clipgen::writeSequence(dir_.path(), s, error)) << error;
    settings_.file = dir_.path();
    plan_.models = {"average-raw", "codebook-cleaned", "MOG2", "KNN"};
    plan_.sweeps = {scenescore::parseSweepAxis("HighAvg=2:4", plan_.models),
                    scenescore::parseSweepAxis("MOG2.varThreshold=4:8:4", plan_.models)};
    plan_.perFrame = true;
  }

  testkit::TempDir dir_;
  scenelearn::WorkbenchSettings settings_;
  scenescore::VideoPlan plan_;
};

bool sameCounts(const scenescore::Confusion& a, const scenescore::Confusion& b) {
  return a.truePositives == b.truePositives && a.falsePositives == b.falsePositives &&
         a.falseNegatives == b.falseNegatives && a.trueNegatives == b.trueNegatives &&
         a.shadowFalsePositives == b.shadowFalsePositives && a.shadowPixels == b.shadowPixels;
}

TEST_F(UnitScoring, APartOfTheSettingsGivesThoseUnitsOfTheWhole) {
  const scenescore::Sequence sequence(dir_.path());
  const scenescore::VideoUnits whole = scenescore::scoreUnits(sequence, settings_, plan_, {});
  ASSERT_EQ(whole.units.size(), 6u);
  scenescore::VideoPlan part = plan_;
  part.settings = {1, 4};
  EXPECT_LT(scenescore::plannedWork(sequence, part), scenescore::plannedWork(sequence, plan_));
  const scenescore::VideoUnits some = scenescore::scoreUnits(sequence, settings_, part, {});
  ASSERT_EQ(some.units.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const scenescore::UnitResult& a = some.units[i];
    const scenescore::UnitResult& b = whole.units[static_cast<std::size_t>(part.settings[i])];
    EXPECT_EQ(a.setting, b.setting);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
      EXPECT_TRUE(sameCounts(a.rows[r].counts, b.rows[r].counts)) << "setting " << a.setting << " row " << r;
      ASSERT_EQ(a.rows[r].frames.size(), b.rows[r].frames.size());
    }
  }
}

TEST_F(UnitScoring, FramesSumToTheUnitAndUnsweptRowsAgreeAcrossSettings) {
  const scenescore::Sequence sequence(dir_.path());
  const scenescore::VideoUnits whole = scenescore::scoreUnits(sequence, settings_, plan_, {});
  for (const scenescore::UnitResult& u : whole.units) {
    EXPECT_EQ(u.framesCounted, sequence.lastCounted() - sequence.firstCounted() + 1);
    for (const scenescore::RowCounts& row : u.rows) {
      ASSERT_EQ(static_cast<int>(row.frames.size()), u.framesCounted);
      scenescore::Confusion sum;
      for (const scenescore::FrameCounts& f : row.frames) sum += f.counts;
      EXPECT_TRUE(sameCounts(sum, row.counts));
    }
    // KNN is swept by nothing: the same in every setting; codebook-cleaned
    // by nothing either (HighAvg is the average model's).
    EXPECT_TRUE(sameCounts(u.rows[3].counts, whole.units[0].rows[3].counts));
    EXPECT_TRUE(sameCounts(u.rows[1].counts, whole.units[0].rows[1].counts));
  }
}

bool samePixels(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0; }

bool allOf(const cv::Mat& mask, int value) { return cv::countNonZero(mask != value) == 0; }

// The workbench's models kept apart: the one kept gives the masks it gives
// beside the other, the one left out is never segmented (its raw mask stays
// 255, its cleaned one 0), and a model segmented only again, per value,
// gives after segmentAgain the masks the frame path gives.
TEST_F(UnitScoring, AWorkbenchModelLeftOutIsNotSegmented) {
  const scenescore::Sequence sequence(dir_.path());
  settings_.startCapture = 1;
  settings_.endCapture = 20;
  scenescore::WorkbenchModels both(settings_), averageOnly(settings_, true, false),
      codebooksOnly(settings_, false, true), again(settings_);
  again.segmentOnlyAgain(true, false);
  for (int number = 1; number <= sequence.frameCount(); ++number) {
    const cv::Mat frame = sequence.readFrame(number);
    for (scenescore::WorkbenchModels* m : {&both, &averageOnly, &codebooksOnly, &again}) m->feed(frame, number - 1);
    if (number - 1 < settings_.endCapture) continue;
    SCOPED_TRACE("frame " + std::to_string(number));
    EXPECT_TRUE(samePixels(averageOnly.averageRaw(), both.averageRaw()));
    EXPECT_TRUE(samePixels(averageOnly.averageCleaned(), both.averageCleaned()));
    EXPECT_TRUE(allOf(averageOnly.codeBookRaw(), 255) && allOf(averageOnly.codeBookCleaned(), 0));
    EXPECT_TRUE(samePixels(codebooksOnly.codeBookRaw(), both.codeBookRaw()));
    EXPECT_TRUE(samePixels(codebooksOnly.codeBookCleaned(), both.codeBookCleaned()));
    EXPECT_TRUE(allOf(codebooksOnly.averageRaw(), 255) && allOf(codebooksOnly.averageCleaned(), 0));
    EXPECT_TRUE(samePixels(again.codeBookCleaned(), both.codeBookCleaned()));
    again.segmentAgain(frame, true, false);
    EXPECT_TRUE(samePixels(again.averageRaw(), both.averageRaw()));
    EXPECT_TRUE(samePixels(again.averageCleaned(), both.averageCleaned()));
  }
}

}  // namespace
