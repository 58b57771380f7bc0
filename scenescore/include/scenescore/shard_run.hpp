#pragma once
// A shard of a benchmark run (--shard K/N): the share of the work units
// that the plan (shard_plan.hpp) gives it, scored as the whole run scores
// them, and written as a part of the run to the --json file.

#include "scenelearn/settings.hpp"
#include "scenescore/options.hpp"
#include "scenescore/results_file.hpp"

#include <cstdio>

#include <string>
#include <vector>

namespace scenescore {

// --shard K/N: the units of the run that shard K holds by the plan, scored
// as the whole run scores them and written, with the run's identity and
// command line, to the --json file. Returns the shard's line.
std::string runShard(const Options& options, const scenelearn::WorkbenchSettings& given, std::FILE* err);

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
