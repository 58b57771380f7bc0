#pragma once
// The console reporter every benchmark binary of the suite uses: it prints
// the usual table (colours only on a terminal) and keeps each benchmark's
// time per iteration, so that main() can print our code's time as a ratio
// of the anchor measured in the same binary.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter();
  void ReportRuns(const std::vector<Run>& runs) override;

  // Seconds per iteration of the benchmark named `name` (its function name,
  // followed by "/ARGS" when it has arguments). With repetitions, the median
  // of the repetitions. 0 when the benchmark did not run.
  double seconds(const std::string& name) const;

  // Prints "LABEL: R (goal <= G)" with R = seconds(ours) / seconds(anchor),
  // or "(no goal)" for goal 0; prints nothing when either did not run.
  void printRatio(const char* label, const std::string& ours, const std::string& anchor, double goal) const;

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

// cv::setNumThreads(1), benchmark::Initialize, the runs with a
// RatioReporter, benchmark::Shutdown. Returns false on unknown arguments.
bool runBenchmarks(int* argc, char** argv, RatioReporter& reporter);

}  // namespace benchsupport
