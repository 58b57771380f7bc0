/*
 * Gathers wall-clock seconds per iteration while the benchmarks run, then reduces them to medians
 * and ratios. The ratios are therefore only available once the library has passed its runs through
 * ReportRuns.
 */
#include "ratio_reporter.hpp"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace benchsupport {

RatioReporter::RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Aggregate rows (mean, median, deviation) are left out, or they would count as extra
    // repetitions in the median.
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
    // Suffixes such as min_time or repeats stay out of the key, so repetitions share one entry,
    // e.g. "BM_MotionGradient/640/480".
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    seconds_[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
  }
  ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::seconds(const std::string& name) const {
  const auto it = seconds_.find(name);
  if (it == seconds_.end() || it->second.empty()) return 0.0;
  std::vector<double> values = it->second;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // Nine repetitions give values[4]; two give the mean of values[0] and values[1].
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void RatioReporter::printRatio(const char* label, const std::string& ours, const std::string& anchor,
                               double goal) const {
  const double a = seconds(anchor), o = seconds(ours);
  if (a <= 0.0 || o <= 0.0) return;
  std::fflush(stdout);
  if (goal > 0.0) {
    std::printf("%s: %.3f (goal <= %.2f)%s\n", label, o / a, goal, o / a <= goal ? "" : "  MISSED");
  } else {
    std::printf("%s: %.3f (no goal)\n", label, o / a);
  }
  std::fflush(stdout);
}

bool runBenchmarks(int* argc, char** argv, RatioReporter& reporter) {
  cv::setNumThreads(1);
  benchmark::Initialize(argc, argv);
  // Initialize has already removed the flags it knows, so whatever remains is unknown.
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace benchsupport
