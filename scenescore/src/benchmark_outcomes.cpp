#include "scenescore/benchmark_run.hpp"

namespace scenescore {
namespace {

// Adds a scored video and, when it opens one, its category.
void addScored(ScoredBenchmark& scored, const VideoTask& task, const VideoOutcome& outcome, int countedFrames) {
  const VideoEntry& v = task.entry;
  DatasetReport& report = scored.report;
  if (report.categories.empty() || report.categories.back() != v.category) report.categories.push_back(v.category);
  scored.categoryOf.push_back(static_cast<int>(report.categories.size()) - 1);
  report.videos.push_back(v);
  scored.rows.push_back(outcome.score.rows);
  scored.sweepCounts.push_back(outcome.score.sweepCounts);
  scored.countedFrames += countedFrames;
  scored.framesPlayed += outcome.score.framesPlayed;
}

void skip(ScoredBenchmark& scored, const std::string& problem, const std::string& line, std::FILE* err) {
  std::fprintf(err, "scenescore: skipped: %s\n", problem.c_str());
  scored.skipped.push_back(line);
}

}  // namespace

ScoredBenchmark collectOutcomes(const WorkUnits& units, const std::vector<VideoOutcome>& outcomes,
                                const Options& options, std::FILE* err) {
  ScoredBenchmark scored;
  std::size_t nextSkipped = 0;  // the videos left out while scanning, merged in name order
  const auto skipScannedBefore = [&](std::size_t task) {
    for (; nextSkipped < units.skipped.size() && units.skipped[nextSkipped].beforeTask <= task; ++nextSkipped) {
      skip(scored, units.skipped[nextSkipped].problem, units.skipped[nextSkipped].line, err);
    }
  };
  for (std::size_t t = 0; t < units.tasks.size(); ++t) {
    skipScannedBefore(t);
    const VideoOutcome& o = outcomes[t];
    if (o.scored) {
      addScored(scored, units.tasks[t], o, units.countedFrames[t]);
      continue;
    }
    if (o.problem.empty()) continue;  // not started after an earlier video stopped the run
    if (!options.skipBad) throw BadInput(o.problem);
    skip(scored, o.problem, units.tasks[t].entry.category + "/" + units.tasks[t].entry.name + ": " + o.problem, err);
  }
  skipScannedBefore(units.tasks.size());
  if (units.badLayout) throw BadInput(*units.badLayout);
  if (scored.rows.empty()) throw BadInput(*options.dataset + ": no video could be scored");
  return scored;
}

}  // namespace scenescore
