/*
 * Runs the whole command: reads the arguments, checks that standard output is open, then compares
 * results files, merges them or scores pictures. The quick checks come before the scoring, so that
 * a closed output or a plot that cannot be written ends the run before any long work. The helpers
 * put their own message on `err`, which leaves the caller only the status to return. Nothing goes
 * to `out` until the whole text exists.
 */
#include "scenescore/score_run.hpp"

#include "scenescore/benchmark_run.hpp"
#include "scenescore/merge_run.hpp"
#include "scenescore/options.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/sequence.hpp"
#include "scenescore/sequence_run.hpp"
#include "scenescore/stop_signals.hpp"
#include "scenescore/unit_run.hpp"
#include "scenescore/workbench_line.hpp"
#include "suite/output_file.hpp"

#include <opencv2/core/utility.hpp>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace scenescore {
namespace {

// The status returned for bad arguments, failed checks, failed runs and failed writes alike;
// success is 0.
constexpr int kFailure = 2;

// Results nobody can read are not worth the work.
bool outputOpen(std::FILE* out, std::FILE* err) {
  // F_GETFL changes nothing and fails on a descriptor that is not open, for instance when the
  // shell started the program with `>&-`.
  if (fcntl(fileno(out), F_GETFL) >= 0) return true;
  std::fprintf(err, "scenescore: standard output: %s\n", std::strerror(errno));
  return false;
}

// A file made beside the plot, and removed again, says it can be written.
bool plotWritable(const std::optional<std::string>& plotPath, std::FILE* err) {
  if (!plotPath) return true;
  const suite::PendingFile trial(*plotPath);
  if (!trial.failure()) return true;
  std::fprintf(err, "scenescore: %s: cannot write the plot: %s\n", plotPath->c_str(), trial.failure()->c_str());
  return false;
}

// One sequence runs the library's threads here; a benchmark's workers run
// their own, and the parent must not start any before it forks.
void prepareThreadsAndSignals(const Options& options) {
  if (!options.dataset) {
    if (options.threads) cv::setNumThreads(*options.threads);
    keepStopSignalsOnThisThread();
  }
  installStopHandlers();
}

// The run's text, or nothing after its one line on `err`.
std::optional<std::string> scoreText(const Options& options, const scenelearn::WorkbenchSettings& settings,
                                     const std::optional<std::string>& plotPath, std::FILE* err) {
  try {
    // Runs by units are tested first, so one that also names a dataset goes to runByUnits and not
    // to runBenchmark.
    if (options.byUnits()) return runByUnits(options, settings, plotPath, err);
    if (options.dataset) return runBenchmark(options, settings, plotPath, err);
    return runSequence(options, settings, plotPath.value_or(kDefaultPlot), err);
  } catch (const BadInput& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
  } catch (const Failure& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
  } catch (const ResultsFileError& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
  }
  // Reached only from the handlers above; exceptions of other types pass through to the caller.
  return std::nullopt;
}

bool writeText(const std::string& text, std::FILE* out, std::FILE* err) {
  std::fputs(text.c_str(), out);
  // fputs may only fill the stream's buffer, so an error such as a full disk can show up later
  // than that call. The outcome is therefore taken from finishOutput.
  const auto problem = suite::finishOutput(out);
  if (problem) std::fprintf(err, "scenescore: standard output: %s\n", problem->c_str());
  return !problem;
}

int compareFiles(const Options& options, std::FILE* out, std::FILE* err) {
  std::string text;
  try {
    // The text is built inside the try and written outside it, so an error in the results files
    // leaves `out` untouched.
    text = runComparison(options);
  } catch (const ResultsFileError& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
    return kFailure;
  }
  return writeText(text, out, err) ? 0 : kFailure;
}

int mergeFiles(const Options& options, std::FILE* out, std::FILE* err) {
  std::string text;
  try {
    text = runMerge(options);
  } catch (const ResultsFileError& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
    return kFailure;
  } catch (const Failure& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
    return kFailure;
  } catch (const BadInput& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
    return kFailure;
  }
  return writeText(text, out, err) ? 0 : kFailure;
}

}  // namespace

int runScoreScene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  if (const auto problem = readCommandLine(args, options)) {
    std::fprintf(err, "scenescore: %s\n%s", problem->message.c_str(),
                 problem->wantsUsage ? scoreUsageText() : kUsageHint);
    return kFailure;
  }
  if (!outputOpen(out, err)) return kFailure;
  // Comparing and merging return here, before the plot check and the signal handlers, which only
  // the scoring runs use. If both options are set, comparing wins.
  if (options.compare) return compareFiles(options, out, err);
  if (options.merge) return mergeFiles(options, out, err);
  const scenelearn::WorkbenchSettings settings = workbenchSettings(options, err);
  const std::optional<std::string> plotPath = options.plotPath();
  if (!plotWritable(plotPath, err)) return kFailure;
  prepareThreadsAndSignals(options);
  const std::optional<std::string> text = scoreText(options, settings, plotPath, err);
  // An empty optional means that scoreText has already reported the failure, so nothing is written
  // or added.
  if (!text || !writeText(*text, out, err)) return kFailure;
  return 0;
}

}  // namespace scenescore
