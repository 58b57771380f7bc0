#pragma once
// How a run's work units are shared out among N shards (--shard K/N).
//
// A unit is one video under one setting of the swept numbers; its estimated
// cost is the pictures it plays times the pixels of a picture. The plan is a
// function of the run's identity and N alone, so every shard, and the merge,
// computes the same plan without talking to the others:
//   - a run without a sweep (one unit per video): the costliest video first,
//     each to the shard with the least cost so far (the lowest such shard on
//     a tie);
//   - a sweep or grid: the units in (video, setting) order cut into N runs
//     of about equal cost, so that a shard holds whole videos but for at most
//     one at each end; the work that a video's settings share (decoding,
//     learning, the models no sweep touches) is done again only for those.
// Either way no shard's cost exceeds the mean by more than one unit's.

#include "scenescore/results_file.hpp"

#include <vector>

namespace scenescore {

class ShardPlan {
 public:
  // `count` shares of every unit of `run` (every video of run.videos under
  // every setting).
  ShardPlan(const RunIdentity& run, int count);

  int count() const { return count_; }
  int settings() const { return settings_; }
  // The shard (1 ... count) that holds the unit.
  int shardOf(int video, int setting) const;
  // The settings of `video` that shard `shard` holds, increasing.
  std::vector<int> settingsOf(int shard, int video) const;
  // The estimated cost of shard `shard`'s units.
  double load(int shard) const { return load_[static_cast<std::size_t>(shard - 1)]; }

  // Pictures played times pixels (at least 1, so that every unit weighs).
  static double unitCost(const VideoInfo& video);

 private:
  void shareVideos(const RunIdentity& run);
  void cutSettings(const RunIdentity& run);

  int count_;
  int settings_;
  std::vector<int> shardOfUnit_;  // [video * settings + setting]
  std::vector<double> load_;      // per shard
};

}  // namespace scenescore
