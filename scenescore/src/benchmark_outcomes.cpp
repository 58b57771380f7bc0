/*
 * Gathers the videos' outcomes, in task order, into one record for the report. Scored videos grow
 * lists that share one index, so a video's category, rows and sweep counts sit at the same place
 * in each; a failed video either ends the run with BadInput or joins the skipped list.
 */
#include "scenescore/benchmark_run.hpp"

namespace scenescore {
namespace {

// Adds a scored video and, when it opens one, its category.
void addScored(ScoredBenchmark& scored, const VideoTask& task, const VideoOutcome& outcome, int countedFrames) {
  const VideoEntry& v = task.entry;
  DatasetReport& report = scored.report;
  // Compares with the last category only, so a category's videos must come one after another: a,
  // a, b gives categoryOf 0, 0, 1.
  if (report.categories.empty() || report.categories.back() != v.category) report.categories.push_back(v.category);
  scored.categoryOf.push_back(static_cast<int>(report.categories.size()) - 1);
  report.videos.push_back(v);
  scored.rows.push_back(outcome.score.rows);
  scored.sweepCounts.push_back(outcome.score.sweepCounts);
  scored.countedFrames += countedFrames;
  scored.framesPlayed += outcome.score.framesPlayed;
}

}  // namespace

ScoredBenchmark collectOutcomes(const WorkUnits& units, const std::vector<VideoOutcome>& outcomes,
                                const Options& options, std::FILE* err) {
  ScoredBenchmark scored;
  scored.skipped = units.skipped;
  for (std::size_t t = 0; t < units.tasks.size(); ++t) {
    const VideoOutcome& o = outcomes[t];
    if (o.scored) {
      addScored(scored, units.tasks[t], o, units.countedFrames[t]);
      continue;
    }
    if (o.problem.empty()) continue;  // not started after an earlier video stopped the run
    if (!options.skipBad) throw BadInput(o.problem);
    std::fprintf(err, "scenescore: skipped: %s\n", o.problem.c_str());
    scored.skipped.push_back(units.tasks[t].entry.category + "/" + units.tasks[t].entry.name + ": " + o.problem);
  }
  // benchmarkSweep reads the first video's rows, so an empty result must not get past here.
  if (scored.rows.empty()) throw BadInput(*options.dataset + ": no video could be scored");
  return scored;
}

}  // namespace scenescore
