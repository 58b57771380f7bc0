#pragma once
// scenescore --merge PART... : the parts of a run split with --shard K/N
// (files, or folders of them) checked and reported as the whole run.
//
// The parts must be of one run: the same identity (tree, rows, numbers,
// learning window, parameters, sweeps, videos, version), the same recorded
// command line and the same N; no unit may be given twice, and each must be
// one its shard holds by the plan (shard_plan.hpp). Their units, put back
// in (video, setting) order, go through the very reporting of a run on one
// machine (reportResults, under the recorded command line), so the table,
// CSV, sweep or grid text, ranking, plot, per-frame CSV and JSON are those
// of the whole run; every figure is computed from the same integer counts.

#include "scenescore/options.hpp"
#include "scenescore/results_file.hpp"

#include <string>
#include <vector>

namespace scenescore {

// The files of the parts: each argument, or every "*.json" of a folder
// (not those whose name begins with '.', such as a writer's temporary
// file), in name order. Throws ResultsFileError for a folder without any.
std::vector<std::string> partFiles(const std::vector<std::string>& arguments);

// The parts merged into the whole run. With `partial`, a video with a unit
// missing is left out and named among the skipped ones; without, a missing
// unit is a ResultsFileError, one line naming every missing unit and the
// shard that should hold it. Other refusals (another run's part, a unit
// twice, a unit in the wrong shard) are ResultsFileErrors naming the files.
ResultsFile mergeParts(const std::vector<std::string>& files, bool partial);

// --merge: the text the whole run prints; the files its command line names
// (plot, per-frame CSV) and --json written. Throws ResultsFileError,
// Failure or BadInput (one line each).
std::string runMerge(const Options& options);

}  // namespace scenescore
