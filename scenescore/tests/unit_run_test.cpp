// A run split into parts by the units each scores: the parts' units,
// together, are the whole run's, and a part scores only what it chose.

#include "scenescore/unit_run.hpp"

#include "clipgen/clipgen.hpp"
#include "scenescore/options.hpp"
#include "scenescore/workbench_line.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds a tree of three small clips for each test and the options of a run over it, so that both
// tests work on the same nine units: three videos times three settings.
class UnitRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each clip gets its own seed, so a result filed under the wrong video can show up as
    // different counts.
    int seed = 1;
    for (const char* v : {"baseline/a", "baseline/b", "shadow/c"}) {
      clipgen::ClipSettings s;
      s.width = 40;
      s.height = 30;
      s.frames = 36;
      s.seed = seed++;
      s.objects = 2;
      s.firstEntry = 16;
      std::string error;
      ASSERT_TRUE(clipgen::writeSequence(dir_.file("tree") + "/" + v, s, error)) << error;
    }
    // The sweep 2:4 takes the values 2, 3 and 4, which gives the three settings the tests count
    // on. The learning length of 15 stays below the clips' firstEntry of 16.
    const std::vector<std::string> args = {"--dataset", dir_.file("tree"), "--learn", "15", "--models",
                                           "average-raw,MOG2", "--sweep", "HighAvg=2:4", "--jobs", "2"};
    ASSERT_FALSE(scenescore::readOptions(args, options_));
    null_ = std::fopen("/dev/null", "w");
    given_ = scenescore::workbenchSettings(options_, null_);
  }
  void TearDown() override { std::fclose(null_); }

  // chosen[v] holds the setting indices to score for video v. The callback first checks that it is
  // offered the whole plan, not just the chosen share.
  scenescore::ResultsFile part(const std::vector<std::vector<int>>& chosen) {
    return scenescore::scoreRun(options_, given_, null_,
                                [&](const std::vector<scenescore::VideoInfo>& videos, int settings) {
                                  EXPECT_EQ(videos.size(), 3u);
                                  EXPECT_EQ(settings, 3);
                                  return chosen;
                                });
  }

  testkit::TempDir dir_;
  scenescore::Options options_;
  scenelearn::WorkbenchSettings given_;
  std::FILE* null_ = nullptr;
};

bool sameCounts(const scenescore::Confusion& a, const scenescore::Confusion& b) {
  return a.truePositives == b.truePositives && a.falsePositives == b.falsePositives &&
         a.falseNegatives == b.falseNegatives && a.trueNegatives == b.trueNegatives;
}

TEST_F(UnitRun, PartsTogetherAreTheWholeRun) {
  const scenescore::ResultsFile whole = scenescore::scoreRun(options_, given_, null_);
  ASSERT_EQ(whole.units.size(), 9u);
  // The two parts split the nine units without overlap: 2 + 0 + 1 in the first, 1 + 3 + 2 in the
  // second.
  const scenescore::ResultsFile first = part({{0, 2}, {}, {1}});
  const scenescore::ResultsFile second = part({{1}, {0, 1, 2}, {0, 2}});
  EXPECT_TRUE(first.run == whole.run);
  EXPECT_TRUE(second.run == whole.run);
  ASSERT_EQ(first.units.size(), 3u);
  ASSERT_EQ(second.units.size(), 6u);
  for (const scenescore::ResultsFile* p : {&first, &second}) {
    for (const scenescore::UnitResult& u : p->units) {
      // Units of the whole run are ordered by video, then setting, so video 2 with setting 1 sits
      // at 2 * 3 + 1 = 7. The two asserts confirm this before counts are compared.
      const scenescore::UnitResult& w = whole.units[static_cast<std::size_t>(u.video * 3 + u.setting)];
      ASSERT_EQ(w.video, u.video);
      ASSERT_EQ(w.setting, u.setting);
      for (std::size_t r = 0; r < u.rows.size(); ++r) {
        EXPECT_TRUE(sameCounts(u.rows[r].counts, w.rows[r].counts)) << u.video << " " << u.setting << " " << r;
      }
    }
  }
  EXPECT_EQ(first.units[0].video, 0);
  EXPECT_EQ(first.units[2].video, 2);
  EXPECT_EQ(first.units[2].setting, 1);
}

TEST_F(UnitRun, APartWithNothingChosenScoresNothing) {
  const scenescore::ResultsFile none = part({{}, {}, {}});
  EXPECT_TRUE(none.units.empty());
  EXPECT_EQ(none.run.videos.size(), 3u);
}

}  // namespace
