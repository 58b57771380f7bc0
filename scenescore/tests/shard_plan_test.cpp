// The plan that shares a run's units among shards: every unit in exactly
// one shard, no shard more than one unit's cost above the mean, the same
// plan for the same run, and settings of a video kept together.

#include "scenescore/shard_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using scenescore::RunIdentity;
using scenescore::ShardPlan;
using scenescore::VideoInfo;

struct PlanCase {
  const char* name;
  std::vector<std::vector<int>> videos;  // pictures, width, height
  std::vector<int> sweepSizes;           // values per sweep (none: a plain run)
  int shards;
};

RunIdentity runOf(const PlanCase& c) {
  RunIdentity run;
  run.mode = "dataset";
  for (std::size_t v = 0; v < c.videos.size(); ++v) {
    VideoInfo info;
    info.category = "c";
    info.name = "v" + std::to_string(v);
    info.pictures = c.videos[v][0];
    info.width = c.videos[v][1];
    info.height = c.videos[v][2];
    run.videos.push_back(info);
  }
  for (std::size_t a = 0; a < c.sweepSizes.size(); ++a) {
    scenescore::SweepAxis axis;
    axis.name = a == 0 ? "HighAvg" : "LowAvg";
    for (int i = 0; i < c.sweepSizes[a]; ++i) axis.values.push_back(i + 1);
    axis.models = {"average-raw"};
    run.sweeps.push_back(axis);
  }
  return run;
}

// Videos of the benchmark's spread of sizes and lengths, in name order.
const std::vector<std::vector<int>> kMixed = {
    {1700, 320, 240}, {1099, 720, 540}, {2050, 360, 240}, {7999, 320, 240}, {900, 720, 480},
    {3200, 640, 350}, {1230, 432, 288}, {600, 320, 240},  {4000, 480, 360}, {2500, 720, 576},
    {1189, 320, 240}, {3000, 720, 480}, {8000, 352, 288}};

class ShardPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ShardPlans, EveryUnitOnceAndNoShardOverTheMeanByMoreThanAUnit) {
  const PlanCase& c = GetParam();
  const RunIdentity run = runOf(c);
  const ShardPlan plan(run, c.shards);
  const int settings = scenescore::settingCount(run);
  ASSERT_EQ(plan.settings(), settings);
  std::vector<double> load(static_cast<std::size_t>(c.shards), 0.0);
  double total = 0, largest = 0;
  for (int v = 0; v < static_cast<int>(run.videos.size()); ++v) {
    const double cost = ShardPlan::unitCost(run.videos[static_cast<std::size_t>(v)]);
    largest = std::max(largest, cost);
    // Each setting of the video held by exactly the shard the plan names.
    std::vector<int> held;
    for (int k = 1; k <= c.shards; ++k) {
      for (int s : plan.settingsOf(k, v)) {
        EXPECT_EQ(plan.shardOf(v, s), k);
        held.push_back(s);
      }
    }
    std::sort(held.begin(), held.end());
    std::vector<int> every(static_cast<std::size_t>(settings));
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(held, every) << "video " << v;
    for (int s = 0; s < settings; ++s) {
      const int k = plan.shardOf(v, s);
      ASSERT_GE(k, 1);
      ASSERT_LE(k, c.shards);
      load[static_cast<std::size_t>(k - 1)] += cost;
      total += cost;
    }
  }
  for (int k = 1; k <= c.shards; ++k) {
    EXPECT_DOUBLE_EQ(plan.load(k), load[static_cast<std::size_t>(k - 1)]);
    EXPECT_LE(load[static_cast<std::size_t>(k - 1)], total / c.shards + largest) << "shard " << k;
  }
}

TEST_P(ShardPlans, TheSameRunGivesTheSamePlan) {
  const PlanCase& c = GetParam();
  const ShardPlan a(runOf(c), c.shards), b(runOf(c), c.shards);
  for (int v = 0; v < static_cast<int>(c.videos.size()); ++v) {
    for (int s = 0; s < a.settings(); ++s) EXPECT_EQ(a.shardOf(v, s), b.shardOf(v, s));
  }
}

// In a sweep a shard's units are one run in (video, setting) order, so only
// the videos at its ends are split: at most N - 1 videos are split at all.
class SweepPlans : public ShardPlans {};

TEST_P(SweepPlans, SplitAtMostOneVideoPerCut) {
  const PlanCase& c = GetParam();
  const ShardPlan plan(runOf(c), c.shards);
  int split = 0, previous = 0;
  for (int v = 0; v < static_cast<int>(c.videos.size()); ++v) {
    std::set<int> shards;
    for (int s = 0; s < plan.settings(); ++s) {
      const int k = plan.shardOf(v, s);
      EXPECT_GE(k, previous) << "video " << v << " setting " << s;
      previous = k;
      shards.insert(k);
    }
    if (shards.size() > 1) split += static_cast<int>(shards.size()) - 1;
  }
  EXPECT_LE(split, c.shards - 1);
}

const PlanCase kSweepCases[] = {
    {"sweep_of_two_in_three", kMixed, {2}, 3},
    {"sweep_of_15_in_16", kMixed, {15}, 16},
    {"grid_15x15_in_64", kMixed, {15, 15}, 64},
    {"grid_more_shards_than_units", {{50, 32, 32}, {80, 32, 32}}, {2, 2}, 11},
    {"empty_pictures", {{0, 64, 48}, {0, 64, 48}}, {3}, 2},
};
const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(
    Plain, ShardPlans,
    ::testing::Values(PlanCase{"one_shard", kMixed, {}, 1}, PlanCase{"plain_in_three", kMixed, {}, 3},
                      PlanCase{"plain_in_five", kMixed, {}, 5},
                      PlanCase{"more_shards_than_videos", kMixed, {}, 20},
                      PlanCase{"equal_videos", {{100, 64, 48}, {100, 64, 48}, {100, 64, 48}, {100, 64, 48}}, {}, 3}),
    kCaseName);
INSTANTIATE_TEST_SUITE_P(Sweeps, ShardPlans, ::testing::ValuesIn(kSweepCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(Sweeps, SweepPlans, ::testing::ValuesIn(kSweepCases), kCaseName);

// The costliest videos go first to the least loaded shards: four equal
// large videos and four small ones in two shards split two and two.
TEST(ShardPlan, PlainRunSharesLargeVideosFirst) {
  PlanCase c{"", {{100, 640, 480}, {10, 64, 48}, {100, 640, 480}, {10, 64, 48},
                  {100, 640, 480}, {10, 64, 48}, {100, 640, 480}, {10, 64, 48}}, {}, 2};
  const ShardPlan plan(runOf(c), 2);
  EXPECT_EQ(plan.load(1), plan.load(2));
  int large = 0;
  for (int v = 0; v < 8; v += 2) large += plan.shardOf(v, 0) == 1 ? 1 : 0;
  EXPECT_EQ(large, 2);
}

}  // namespace
