/*
 * Divides a run's units, one per video and setting, among shards by estimated cost. The
 * constructor fills one flat table, the settings of a video side by side, and the lookups read it.
 * Only the run and the count go in, so processes given the same two work out the same plan.
 */
#include "scenescore/shard_plan.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace scenescore {

// At least 1, so a video without pictures still counts as load and the total that cutSettings
// divides by stays above zero.
double ShardPlan::unitCost(const VideoInfo& video) {
  const double cost = static_cast<double>(video.pictures) * video.width * video.height;
  return std::max(1.0, cost);
}

ShardPlan::ShardPlan(const RunIdentity& run, int count)
    : count_(std::max(1, count)), settings_(settingCount(run)),
      shardOfUnit_(run.videos.size() * static_cast<std::size_t>(settingCount(run)), 1),
      load_(static_cast<std::size_t>(std::max(1, count)), 0.0) {
  if (settings_ == 1) {
    shareVideos(run);
  } else {
    cutSettings(run);
  }
}

void ShardPlan::shareVideos(const RunIdentity& run) {
  std::vector<std::size_t> order(run.videos.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return unitCost(run.videos[a]) > unitCost(run.videos[b]);
  });
  for (std::size_t v : order) {
    // The first of equally loaded shards wins: costs 5, 4, 3 on two shards go to shards 1, 2, 2.
    const auto least = std::min_element(load_.begin(), load_.end());
    *least += unitCost(run.videos[v]);
    shardOfUnit_[v] = static_cast<int>(least - load_.begin()) + 1;
  }
}

void ShardPlan::cutSettings(const RunIdentity& run) {
  double total = 0;
  for (const VideoInfo& v : run.videos) total += unitCost(v) * settings_;
  double before = 0;
  std::size_t unit = 0;
  for (const VideoInfo& v : run.videos) {
    const double cost = unitCost(v);
    for (int s = 0; s < settings_; ++s, ++unit) {
      // The shard whose share of the total holds the unit's middle.
      const double middle = before + cost / 2;
      // Four units of cost 10 on two shards have their middles at 5, 15, 25, 35 of 40 and get 0,
      // 0, 1, 1; the min keeps rounding from passing the last shard.
      const int shard = std::min(count_ - 1, static_cast<int>(std::floor(middle * count_ / total)));
      shardOfUnit_[unit] = shard + 1;
      load_[static_cast<std::size_t>(shard)] += cost;
      before += cost;
    }
  }
}

int ShardPlan::shardOf(int video, int setting) const {
  return shardOfUnit_[static_cast<std::size_t>(video) * static_cast<std::size_t>(settings_) +
                      static_cast<std::size_t>(setting)];
}

std::vector<int> ShardPlan::settingsOf(int shard, int video) const {
  std::vector<int> held;
  for (int s = 0; s < settings_; ++s) {
    if (shardOf(video, s) == shard) held.push_back(s);
  }
  return held;
}

}  // namespace scenescore
