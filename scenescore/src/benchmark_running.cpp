/*
 * Runs the units' videos under a plan taken from the options, passing their progress on as they go
 * and timing the whole run.
 */
#include "scenescore/benchmark_run.hpp"

#include "scenescore/run_progress.hpp"

namespace scenescore {
namespace {

WorkerPlan planOf(const Options& options) {
  WorkerPlan plan;
  plan.jobs = options.jobs.value_or(usableCores());
  plan.threads = options.threads.value_or(0);
  // Goes with collectOutcomes, which throws the first problem it meets unless skipBad is set.
  plan.stopOnBadInput = !options.skipBad;
  return plan;
}

}  // namespace

WorkRun runWorkUnits(const WorkUnits& units, const Options& options, std::FILE* err) {
  const WorkerPlan plan = planOf(options);
  BenchmarkProgress progress(err, units.pictures(), static_cast<int>(units.tasks.size()));
  WorkRun run;
  run.outcomes = runVideos(units.tasks, plan,
                           [&](long long pictures, int videosDone) { progress.update(pictures, videosDone); });
  run.seconds = progress.finish();
  return run;
}

}  // namespace scenescore
