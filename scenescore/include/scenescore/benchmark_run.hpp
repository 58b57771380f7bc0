#pragma once
// A run on a whole benchmark (--dataset ROOT), in four steps, each in a
// file of its own:
//   buildWorkUnits   every video's layout checked and its work set out
//                    (benchmark_units.cpp), before any work starts;
//   runWorkUnits     the units scored in worker processes, with the bar
//                    (benchmark_running.cpp);
//   collectOutcomes  the scored videos and their categories, the bad ones
//                    skipped or ending the run (benchmark_outcomes.cpp);
//   reportBenchmark  the header, then the table, CSV and chart, or the
//                    sweep averaged as the table is (benchmark_report.cpp).
// runBenchmark (benchmark_run.cpp) is those steps in order.

#include "scenelearn/settings.hpp"
#include "scenescore/dataset_report.hpp"
#include "scenescore/options.hpp"
#include "scenescore/sweep_plot.hpp"
#include "scenescore/workers.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace scenescore {

// The text for standard output. `given` are the workbench's numbers; the
// bar and the notes go to `err`. Throws BadInput or Failure.
std::string runBenchmark(const Options& options, const scenelearn::WorkbenchSettings& given,
                         const std::optional<std::string>& plotPath, std::FILE* err);

// One unit of work per video whose layout is sound.
struct WorkUnits {
  std::vector<VideoTask> tasks;
  std::vector<int> countedFrames;    // per task
  std::vector<std::string> skipped;  // "CATEGORY/VIDEO: why", with --skip-bad

  long long pictures() const;  // over every task
};

// Every video of the root as a unit: its settings (the learning window of
// --learn), its results folders, its mask folders and the sweep's values.
// Throws BadInput for a missing root or --results folder, and for a bad
// video without --skip-bad; with it, the video is named on `err` and kept
// in `skipped`.
WorkUnits buildWorkUnits(const Options& options, const scenelearn::WorkbenchSettings& given, std::FILE* err);

struct WorkRun {
  std::vector<VideoOutcome> outcomes;  // per task
  double seconds = 0;                  // the run's wall time
};
// Scores every unit, by the plan of --jobs, --threads and --skip-bad.
WorkRun runWorkUnits(const WorkUnits& units, const Options& options, std::FILE* err);

// What the scored videos give the report.
struct ScoredBenchmark {
  DatasetReport report;  // its categories and videos; header and summaries come later
  std::vector<std::vector<ModelRow>> rows;         // per scored video
  std::vector<std::vector<Confusion>> sweepCounts;  // per scored video
  std::vector<int> categoryOf;                      // per scored video
  std::vector<std::string> skipped;                 // every video left out, in order
  long long countedFrames = 0;
  long long framesPlayed = 0;
};
// Throws BadInput for a video that could not be scored (without
// --skip-bad; with it, the video is named on `err` and skipped) and when no
// video was scored at all.
ScoredBenchmark collectOutcomes(const WorkUnits& units, const std::vector<VideoOutcome>& outcomes,
                                const Options& options, std::FILE* err);

// The text for standard output; the chart or the sweep's plot written to
// `plotPath`. Throws Failure for a plot that cannot be written.
std::string reportBenchmark(ScoredBenchmark& scored, const Options& options,
                            const scenelearn::WorkbenchSettings& given, const std::optional<std::string>& plotPath);

// The header of the benchmark's table: the root, the videos, categories
// and counted frames, the numbers, the learning window, the averaging, and
// every video left out (benchmark_report.cpp).
std::vector<std::string> headerLines(const ScoredBenchmark& scored, const Options& options,
                                     const scenelearn::WorkbenchSettings& given);
// The chart of the table's F-measures per category (benchmark_report.cpp).
CategoryChart chartOf(const DatasetReport& report);

// The sweep's overall F-measure (mean of categories) per value and swept
// model, and the references' (benchmark_report.cpp).
SweepResult benchmarkSweep(const ScoredBenchmark& scored, const std::vector<int>& values);

}  // namespace scenescore
