/*
 * Turns a collected benchmark into the text to print and writes its chart on the way.
 * reportBenchmark stores the header lines in the shared record before either report is made, then
 * chooses the table (summaries and an optional category chart) or the sweep (F-measures per swept
 * value and their plot). Overall figures are means of category means, so a category with many
 * videos weighs no more than one with few.
 */
#include "scenescore/benchmark_run.hpp"

#include "scenescore/category_means.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/scoring.hpp"
#include "scenescore/sweep_plot.hpp"

#include <functional>

namespace scenescore {
namespace {

// The place of the F-measure among a row's figures.
constexpr std::size_t kFMeasureFigure = 6;

std::string numbersLine(const scenelearn::WorkbenchSettings& s) {
  char line[256];
  // %g keeps six significant digits and drops trailing zeros, so a scale of 7.0 shows as 7.
  std::snprintf(line, sizeof line,
                "numbers: HighAvg %g LowAvg %g; codebook high sides %d %d %d, low sides %d %d %d (Y, U, V)",
                static_cast<double>(s.scaleHigh), static_cast<double>(s.scaleLow), s.highSide[0], s.highSide[1],
                s.highSide[2], s.lowSide[0], s.lowSide[1], s.lowSide[2]);
  return line;
}

std::string learningLine(const scenelearn::WorkbenchSettings& s, const std::optional<int>& learn) {
  if (learn) {
    return "learning: in every video the " + std::to_string(*learn) +
           " frames before its first counted frame (fewer where it starts sooner), segmenting from its first "
           "counted frame";
  }
  // endCapture is the first frame not learned from, and a picture's number is its frame's plus
  // one: 10 and 50 give frames 10 to 49, pictures 11 to 50, segmenting from frame 50, picture 51.
  // Widening to long long keeps the steps of one from overflowing.
  return "learning: the workbench's frames " + std::to_string(s.startCapture) + " to " +
         std::to_string(static_cast<long long>(s.endCapture) - 1) + " (pictures " +
         std::to_string(static_cast<long long>(s.startCapture) + 1) + " to " + std::to_string(s.endCapture) +
         "), segmenting from frame " + std::to_string(s.endCapture) + " (picture " +
         std::to_string(static_cast<long long>(s.endCapture) + 1) + "), in every video";
}

}  // namespace

std::vector<std::string> headerLines(const ScoredBenchmark& scored, const Options& options,
                                     const scenelearn::WorkbenchSettings& given) {
  std::vector<std::string> header;
  header.push_back("scenescore --dataset " + *options.dataset + ": " + std::to_string(scored.rows.size()) +
                   " videos in " + std::to_string(scored.report.categories.size()) + " categories, " +
                   std::to_string(scored.countedFrames) + " counted frames");
  header.push_back(numbersLine(given));
  header.push_back(learningLine(given, options.learn));
  header.push_back(
      "figures: per video from its summed counts; per category the mean of its videos' figures; overall the mean "
      "of the categories' figures; \"" + std::string(kSummedLabel) + "\" from the counts of every video");
  for (const std::string& s : scored.skipped) header.push_back("skipped (left out of the means): " + s);
  return header;
}

// Needs report.summaries filled in beforehand; fMeasures gets one list per model, with its values
// in the order of that summary's categories.
CategoryChart chartOf(const DatasetReport& report) {
  CategoryChart chart;
  chart.categories = report.categories;
  chart.title = "F-measure per category";
  for (const ModelSummary& s : report.summaries) {
    chart.models.push_back(s.model);
    std::vector<double> perCategory;
    for (const FigureRow& c : s.categories) perCategory.push_back(c.figures[kFMeasureFigure]);
    chart.fMeasures.push_back(perCategory);
    chart.overall.push_back(s.overall.figures[kFMeasureFigure]);
  }
  return chart;
}

namespace {

std::string tableReport(ScoredBenchmark& scored, const Options& options, const std::optional<std::string>& plotPath) {
  DatasetReport& report = scored.report;
  // The summaries have to be in the report before chartOf reads them.
  report.summaries = summarise(scored.rows, scored.categoryOf, static_cast<int>(report.categories.size()));
  if (plotPath) writePlot(*plotPath, drawCategoryChart(chartOf(report)));
  std::string text = options.csv ? formatDatasetCsv(report) : formatDatasetTable(report, options.videoRows);
  // This line is plain text and not a CSV row, so CSV output goes without it.
  if (plotPath && !options.csv) text += "plot: " + *plotPath + "\n";
  return text;
}

std::string sweepReport(const ScoredBenchmark& scored, const Options& options, const std::string& plotPath) {
  const SweepResult sweep = benchmarkSweep(scored, options.sweepValues());
  writePlot(plotPath, drawSweepPlot(sweep));
  std::string text;
  // The # sets the header lines apart from the CSV data.
  for (const std::string& line : scored.report.header) text += (options.csv ? "# " : "") + line + "\n";
  if (!options.csv) text += "overall F-measure (mean of categories) per value:\n";
  return text + sweepText(sweep, plotPath, options.csv);
}

}  // namespace

SweepResult benchmarkSweep(const ScoredBenchmark& scored, const std::vector<int>& values) {
  const int categoryCount = static_cast<int>(scored.report.categories.size());
  const std::size_t videos = scored.rows.size();
  // The overall F-measure of the counts `countsOf` gives each video.
  auto overallF = [&](const std::function<Confusion(std::size_t video)>& countsOf) {
    std::vector<double> perVideo;
    // Each video's F-measure comes first, then the means: 0.8 and 0.6 in one category and 0.3 in
    // another give 0.7 and 0.3, so 0.5 overall, not the 0.57 of a mean over videos.
    for (std::size_t v = 0; v < videos; ++v) perVideo.push_back(figuresOf(countsOf(v)).fMeasure);
    return categoryMeans(perVideo, scored.categoryOf, categoryCount).overall;
  };
  SweepResult sweep = sweepShape(values);
  for (std::size_t step = 0; step < sweep.points.size(); ++step) {
    for (int m = 0; m < kSweptCount; ++m) {
      // A video's sweep counts lie step after step, with the swept models side by side within a
      // step: if there were 4 of them, step 2 and m 1 would read index 9.
      const std::size_t index = step * kSweptCount + static_cast<std::size_t>(m);
      sweep.points[step].fMeasures.push_back(overallF([&](std::size_t v) { return scored.sweepCounts[v][index]; }));
    }
  }
  // Needs at least one scored video, which collectOutcomes ensures by throwing otherwise. The
  // first video's model names stand for all, so the videos' rows must be in the same order.
  const std::vector<ModelRow>& first = scored.rows.front();
  // Rows from kSweptCount on are the reference models: each gets a single F-measure, not one per
  // step.
  for (std::size_t r = kSweptCount; r < first.size(); ++r) {
    sweep.referenceModels.push_back(first[r].model);
    sweep.referenceFMeasures.push_back(overallF([&](std::size_t v) { return scored.rows[v][r].counts; }));
  }
  sweep.title = "Overall F-measure (mean of categories) against the swept value";
  return sweep;
}

std::string reportBenchmark(ScoredBenchmark& scored, const Options& options,
                            const scenelearn::WorkbenchSettings& given, const std::optional<std::string>& plotPath) {
  scored.report.header = headerLines(scored, options, given);
  if (!options.sweep) return tableReport(scored, options, plotPath);
  // A sweep needs a plot path, while the table report can do without one.
  return sweepReport(scored, options, *plotPath);
}

}  // namespace scenescore
