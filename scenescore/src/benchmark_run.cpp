/*
 * Runs a whole benchmark in order: units are built, run and collected, the run rate is noted, and
 * the report text is returned. A BadInput from collecting ends it before any plot is written.
 */
#include "scenescore/benchmark_run.hpp"

#include "scenescore/run_progress.hpp"

namespace scenescore {

std::string runBenchmark(const Options& options, const scenelearn::WorkbenchSettings& given,
                         const std::optional<std::string>& plotPath, std::FILE* err) {
  const WorkUnits units = buildWorkUnits(options, given, err);
  const WorkRun run = runWorkUnits(units, options, err);
  ScoredBenchmark scored = collectOutcomes(units, run.outcomes, options, err);
  noteRunRate(err, scored.framesPlayed, scored.rows.size(), run.seconds);
  return reportBenchmark(scored, options, given, plotPath);
}

}  // namespace scenescore
