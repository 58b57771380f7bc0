/*
 * Scores one video folder and returns the text to print: the sequence is opened, the settings are
 * fitted to it, and one pass of scoring feeds either the table or CSV of rows or, for a sweep, a
 * plot file and its text.
 */
#include "scenescore/sequence_run.hpp"

#include "scenescore/learning_window.hpp"
#include "scenescore/results_sources.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/scoring.hpp"
#include "scenescore/sweep_plot.hpp"

#include <filesystem>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

ScoreOptions scoreOptionsOf(const Options& options) {
  ScoreOptions scoreOptions;
  scoreOptions.results = resultsSources(options);
  scoreOptions.sweepValues = options.sweepValues();
  if (options.saveMasks) {
    // Pushed in model order, so entry m belongs to model m.
    for (int m = 0; m < kModelCount; ++m) {
      scoreOptions.saveFolders.push_back((fs::path(*options.saveMasks) / modelFolderName(m)).string());
    }
  }
  return scoreOptions;
}

}  // namespace

std::string runSequence(const Options& options, const scenelearn::WorkbenchSettings& given,
                        const std::string& plotPath, std::FILE* err) {
  const Sequence sequence(given.file);
  const scenelearn::WorkbenchSettings settings = settingsFor(given, sequence, options);
  noteEarlyCountedFrames(sequence, settings, "", err);
  const ScoreOptions scoreOptions = scoreOptionsOf(options);
  // The bar's total comes from the same scoreOptions that scoreVideo gets; if the two calls were
  // given different ones, the count would no longer fit.
  ProgressBar bar(err, picturesPlayed(sequence, scoreOptions));
  const VideoScore score = scoreVideo(sequence, settings, scoreOptions, [&](int done) { bar.update(done); });
  bar.finish();
  if (!options.sweep) return options.csv ? formatCsv(score.rows) : formatTable(score.rows);

  const SweepResult sweep = sweepOf(score, scoreOptions.sweepValues);
  writePlot(plotPath, drawSweepPlot(sweep));
  return sweepText(sweep, plotPath, options.csv);
}

}  // namespace scenescore
