#pragma once
// A shard of a benchmark run (--shard K/N): the share of the work units
// that the plan (shard_plan.hpp) gives it, scored as the whole run scores
// them, and written as a part of the run to the --json file.

#include "scenescore/benchmark_run.hpp"
#include "scenescore/results_file.hpp"

#include <optional>
#include <string>
#include <vector>

namespace scenescore {

// Keeps in `work` the videos that `shard` holds units of, each set to score
// only the settings it holds (`run` lists every video of `work`, in its
// order). Returns, per task kept, the index of its video in run.videos.
// Without a shard every task stays.
std::vector<int> keepShardShare(WorkUnits& work, const RunIdentity& run, const std::optional<ShardInfo>& shard);

// The run's arguments as the results file records them: every one but
// --shard, --json, --jobs and --threads with their values, which say where
// and how fast a part is made, not what the run reports.
std::vector<std::string> reportingArguments(const std::vector<std::string>& args);

// The line a shard prints: which share it scored and where it went.
std::string shardLine(const ResultsFile& part, const std::string& path);

// A unit as a user reads it: "CATEGORY/VIDEO", with " at NAME=VALUE ..."
// for a run with sweeps.
std::string unitName(const RunIdentity& run, int video, int setting);

}  // namespace scenescore
