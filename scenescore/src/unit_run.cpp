/*
 * Turns the options into the identity of a run, scores a sequence or a dataset by units, and
 * builds the text that tells the result. scoreRun fixes the identity first, because the video
 * plans, the choice of units and the reports read it from the ResultsFile; the sequence or
 * benchmark path then lists the videos and appends their units. reportResults summarises that
 * ResultsFile once and picks a table, a sweep or a grid by the number of swept axes. Rows are
 * matched by position: row r of a summary belongs to run.rows[r].
 */
#include "scenescore/unit_run.hpp"

#include "scenescore/benchmark_run.hpp"
#include "scenescore/catalogue.hpp"
#include "scenescore/compare.hpp"
#include "scenescore/grid_report.hpp"
#include "scenescore/learning_window.hpp"
#include "scenescore/per_frame.hpp"
#include "scenescore/ranking.hpp"
#include "scenescore/report_page.hpp"
#include "scenescore/results_sources.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/run_progress.hpp"
#include "scenescore/run_summary.hpp"
#include "scenescore/shard_run.hpp"
#include "scenescore/sweep_plot.hpp"
#include "scenescore/unit_scoring.hpp"
#include "suite/output_file.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// Place of the F-measure in a summary's figures. The sweep, grid and reference values below read
// it through this index, so a change in the order of the figures must be followed here.
constexpr std::size_t kFMeasure = 6;

// Four decimals whatever the size, so 0.5 becomes 0.5000. gridReportText handles NaN itself before
// it calls this.
std::string sweepValueFixed(double f) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", f);
  return text;
}
const char* const kFactorParameter = "average high factor; codebook side (all sides, all channels)";

// The sweeps of the run with the models each affects: --sweep alone as
// "factor", or the named ones. A named sweep that affects no model that
// runs is refused before any work.
std::vector<SweepAxis> runSweeps(const Options& options) {
  // The order of the result matters: the unnamed sweep comes first, then the named ones as given.
  // sweepResultOf reads the first axis, and gridResultOf takes the first as rows and the second as
  // columns.
  const std::vector<std::string> models = options.chosenModels();
  std::vector<SweepAxis> sweeps;
  if (options.sweep) {
    SweepAxis factor{"factor", {}, {}};
    for (int v : options.sweepValues()) factor.values.push_back(v);
    for (const std::string& m : models) {
      if (sweepAffects("factor", m)) factor.models.push_back(m);
    }
    sweeps.push_back(factor);
  }
  // Each axis is taken by value, since the models it affects are added to the copy while the
  // options stay as they were given.
  for (SweepAxis axis : options.namedSweeps) {
    for (const std::string& m : models) {
      if (sweepAffects(axis.name, m)) axis.models.push_back(m);
    }
    if (axis.models.empty()) {
      throw Failure("--sweep " + axis.name + ": affects none of the models that run");
    }
    sweeps.push_back(axis);
  }
  return sweeps;
}

// Everything that can be refused from names alone, a clashing --results name or a sweep without a
// model, throws here, before a frame is scored. The chosen models become the first rows and the
// results folders follow; that order is the row order of the summaries.
RunIdentity identityOf(const Options& options, const scenelearn::WorkbenchSettings& given) {
  RunIdentity run;
  run.mode = options.dataset ? "dataset" : "sequence";
  run.root = options.dataset ? *options.dataset : given.file;
  // The catalogue entry is used without a null check, so chosenModels must give only names that
  // findModel knows. The empty folder marks a row that is scored by a model and not read from
  // results.
  for (const std::string& m : options.chosenModels()) run.rows.push_back({m, findModel(m)->label, ""});
  for (const ResultsSource& r : resultsSources(options)) {
    for (const RowSource& row : run.rows) {
      // Both name and label are compared, because rows are looked up by name but printed by label.
      // Sources already added are in run.rows too, so two --results with the same name are refused
      // as well.
      if (row.name == r.name || row.label == r.name) {
        throw Failure("--results " + r.name + "=" + r.folder + ": '" + r.name + "' is the name of another row");
      }
    }
    run.rows.push_back({r.name, r.name, r.folder});
  }
  run.numbers = runNumbers(given);
  run.learn = options.learn.value_or(0);
  run.parameters = changedParameters(options.parameters);
  run.sweeps = runSweeps(options);
  run.version = programVersion();
  // The page's hardest frames are found from the per-frame counts.
  run.perFrame = options.perFrame.has_value() || options.report.has_value();
  return run;
}

// maskSuffix sets one video's masks apart from another's: it is empty for a single sequence and
// category/name for a video of a dataset. plan.settings is left as it is; only a run with a
// selection fills it later.
VideoPlan planOf(const Options& options, const RunIdentity& run, const std::vector<ResultsSource>& results,
                 const std::string& maskSuffix) {
  VideoPlan plan;
  plan.models = options.chosenModels();
  plan.parameters = options.parameters;
  plan.sweeps = run.sweeps;
  plan.results = results;
  plan.perFrame = run.perFrame;
  if (options.saveMasks) {
    for (const std::string& m : plan.models) {
      // One folder per model, in the order of plan.models. With --save-masks value out, model m
      // and suffix street/cars the folder is out/m/street/cars.
      plan.saveFolders.push_back((fs::path(*options.saveMasks) / m / maskSuffix).string());
    }
  }
  return plan;
}

// With --report (not a part of a split run), each row's masks of the
// video's hardest frames are kept for the page.
void keepHardestFor(VideoPlan& plan, const Options& options, int video) {
  if (!options.report || options.shard) return;
  // The video number is its place in run.videos, which gives each video of the run its own folder.
  plan.keepFolder = keptMasksFolder(*options.report, video);
  // The count is the default of ReportRequest. reportRequestOf leaves that field alone too, so the
  // number of frames kept while scoring agrees with the number the page is asked for.
  plan.keepHardest = ReportRequest().hardestFrames;
}

VideoInfo infoOf(const VideoEntry& entry, const Sequence& sequence, int pictures) {
  return {entry.category, entry.name, entry.path, sequence.firstCounted(), sequence.lastCounted(),
          sequence.frameSize().width, sequence.frameSize().height, pictures};
}

void scoreSequenceUnits(ResultsFile& results, const Options& options, const scenelearn::WorkbenchSettings& given,
                        std::FILE* err, const UnitSelection& select) {
  const Sequence sequence(given.file);
  const scenelearn::WorkbenchSettings settings = settingsFor(given, sequence, options);
  noteEarlyCountedFrames(sequence, settings, "", err);
  VideoPlan plan = planOf(options, results.run, resultsSources(options), "");
  keepHardestFor(plan, options, 0);
  // The video is listed before the selection runs, since select is given the list of videos. It
  // stays listed even when none of its units is chosen.
  results.run.videos.push_back(infoOf({"", "", given.file}, sequence, plannedPictures(sequence, plan)));
  if (select) {
    // The selection returns one list of settings per video, and a sequence run has just video 0.
    // An empty list means that this part has nothing to score, so it returns before any frame is
    // played.
    plan.settings = select(results.run.videos, settingCount(results.run)).at(0);
    if (plan.settings.empty()) return;
  }
  // The length of the bar is measured after the selection has set plan.settings, so that it
  // reaches its end for the chosen units and not for the whole run.
  ProgressBar bar(err, plannedWork(sequence, plan));
  VideoUnits scored = scoreUnits(sequence, settings, plan, [&](long long done) { bar.update(done); });
  bar.finish();
  for (UnitResult& u : scored.units) results.units.push_back(std::move(u));
}

// Every task made a unit-scored one, and its video listed in the run.
void prepareTasks(WorkUnits& work, ResultsFile& results, const Options& options) {
  // One video is listed per task, in task order, so a task's index and its video's index are the
  // same until keepChosen drops tasks.
  for (VideoTask& task : work.tasks) {
    const Sequence& sequence = *task.sequence;
    task.byUnits = true;
    task.plan = planOf(options, results.run, task.options.results,
                       (fs::path(task.entry.category) / task.entry.name).string());
    // The size of the list is the index this video is about to get, so this call must stay ahead
    // of the push_back below.
    keepHardestFor(task.plan, options, static_cast<int>(results.run.videos.size()));
    const long long work = plannedWork(sequence, task.plan);
    task.pictures = static_cast<int>(work);
    // The cost is scaled by how much more work the plan asks for than its plain count of pictures:
    // 300 units of work for 100 pictures triple it. The cast keeps the division from being cut to
    // a whole number, and the maximum avoids dividing by zero.
    task.cost *= static_cast<double>(work) / std::max(1, plannedPictures(sequence, task.plan));
    results.run.videos.push_back(infoOf(task.entry, sequence, plannedPictures(sequence, task.plan)));
  }
}

// A part of the run: only the units chosen, and no worker for a video none
// of whose units is. Returns the video of each task kept.
std::vector<int> keepChosen(WorkUnits& work, const std::vector<std::vector<int>>& chosen) {
  // Tasks are gathered in a new WorkUnits, with countedFrames kept in step with them. For chosen
  // lists {0, 2}, {} and {1} the first and third task remain and the result is {0, 2}.
  WorkUnits kept;
  kept.skipped = work.skipped;
  std::vector<int> videoOf;
  for (std::size_t t = 0; t < work.tasks.size(); ++t) {
    // chosen is indexed by the task's place before anything is dropped; a list that is too short
    // throws from at().
    if (chosen.at(t).empty()) continue;
    VideoTask task = work.tasks[t];
    task.plan.settings = chosen[t];
    // The work is planned again because the task now has fewer settings than when prepareTasks
    // counted it.
    task.pictures = static_cast<int>(plannedWork(*task.sequence, task.plan));
    kept.tasks.push_back(std::move(task));
    kept.countedFrames.push_back(work.countedFrames[t]);
    videoOf.push_back(static_cast<int>(t));
  }
  // The old tasks are replaced here, so references into work.tasks taken before this call no
  // longer hold.
  work = std::move(kept);
  return videoOf;
}

void scoreBenchmarkUnits(ResultsFile& results, const Options& options, const scenelearn::WorkbenchSettings& given,
                         std::FILE* err, const UnitSelection& select) {
  WorkUnits work = buildWorkUnits(options, given, err);
  prepareTasks(work, results, options);
  std::vector<int> videoOf(work.tasks.size());
  // In a whole run task t is video t. A selection replaces this map with the one from keepChosen,
  // whose entries can skip numbers.
  for (std::size_t t = 0; t < work.tasks.size(); ++t) videoOf[t] = static_cast<int>(t);
  // prepareTasks must have run by now: the selection reads the full list of videos, so every part
  // of a split run numbers them alike.
  if (select) videoOf = keepChosen(work, select(results.run.videos, settingCount(results.run)));
  WorkRun run = runWorkUnits(work, options, err);
  long long played = 0;
  int scoredVideos = 0;
  // The videos left out while the tree was scanned are told in name order
  // among those that turn out bad while they are scored.
  std::size_t nextSkipped = 0;
  // nextSkipped lives outside the lambda, so each skipped video is told once over all the calls.
  // beforeTask counts tasks of the whole run, which is why callers pass a video number and not t:
  // if a part keeps videos 0 and 2, an entry with beforeTask 1 is told just before video 2.
  const auto skipScannedBefore = [&](std::size_t video) {
    for (; nextSkipped < work.skipped.size() && work.skipped[nextSkipped].beforeTask <= video; ++nextSkipped) {
      std::fprintf(err, "scenescore: skipped: %s\n", work.skipped[nextSkipped].problem.c_str());
      // The video number is -1 because a video left out during the scan never entered run.videos.
      results.skipped.push_back({-1, work.skipped[nextSkipped].line});
    }
  };
  for (std::size_t t = 0; t < work.tasks.size(); ++t) {
    skipScannedBefore(static_cast<std::size_t>(videoOf[t]));
    VideoOutcome& o = run.outcomes[t];
    if (!o.scored) {
      // A task with neither a score nor a problem is passed over without a message and does not
      // count as a scored video.
      if (o.problem.empty()) continue;
      // Outcomes are read in task order after all the work has returned, so the bad video reported
      // is the first in that order and not the first that happened to fail.
      if (!options.skipBad) throw BadInput(o.problem);
      std::fprintf(err, "scenescore: skipped: %s\n", o.problem.c_str());
      results.skipped.push_back(
          {videoOf[t], work.tasks[t].entry.category + "/" + work.tasks[t].entry.name + ": " + o.problem});
      continue;
    }
    ++scoredVideos;
    // The pictures are taken from one unit only, so that a video with many units adds its playback
    // to the rate once.
    if (!o.units.empty()) played += o.units.front().picturesPlayed;
    for (UnitResult& u : o.units) {
      // The unit gets its index in the whole run's list of videos, so units from a part point at
      // the same videos as those of a full run.
      u.video = videoOf[t];
      results.units.push_back(std::move(u));
    }
  }
  // Converted to size_t, -1 is the largest value, so this tells the skipped videos that come after
  // the last task, or all of them when there is no task.
  skipScannedBefore(static_cast<std::size_t>(-1));
  if (work.badLayout) throw BadInput(*work.badLayout);
  // A part may hold no video; a whole run, or a part with videos, needs one scored.
  if (scoredVideos == 0 && (!select || !work.tasks.empty())) {
    throw BadInput(*options.dataset + ": no video could be scored");
  }
  noteRunRate(err, played, static_cast<std::size_t>(scoredVideos), run.seconds);
}

void writeFile(const std::string& path, const std::string& bytes) {
  // The returned optional holds a problem when the write failed, so a true value is the error
  // case.
  if (const auto problem = suite::writeFileAtomically(path, bytes)) {
    throw Failure(path + ": cannot be written: " + *problem);
  }
}

// ---------------------------------------------------------------- reporting

std::vector<std::string> labelsOf(const RunIdentity& run) {
  std::vector<std::string> labels;
  for (const RowSource& r : run.rows) labels.push_back(r.label);
  return labels;
}

std::vector<ModelSummary> labelled(std::vector<ModelSummary> rows, const RunIdentity& run) {
  // Summaries come in the order of run.rows, so the label is found by index; rows must not be
  // longer than run.rows.
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r].model = run.rows[r].label;
  return rows;
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Lines that say what differs from a run of the six with the defaults.
std::vector<std::string> choiceLines(const ResultsFile& results, const Options& options) {
  std::vector<std::string> lines;
  if (options.models) {
    // A list of models that was given but is empty prints as none; when the option was not given
    // at all, there is no line.
    lines.push_back("models: " + (options.models->empty() ? std::string("none") : joinedNames(*options.models)));
  }
  if (!results.run.parameters.empty()) {
    std::vector<std::string> set;
    for (const ParameterValue& p : results.run.parameters) {
      set.push_back(p.model + "." + p.name + "=" + sweepValueText(p.value));
    }
    lines.push_back("parameters: " + joinedNames(set));
  }
  return lines;
}

DatasetReport datasetReport(const ResultsFile& results, const SettingSummary& summary, const Options& options,
                            const scenelearn::WorkbenchSettings& given) {
  // This ScoredBenchmark exists so that headerLines can be used on results that were scored by
  // units. It gets the videos, counts and problems that are at hand in the results, while its rows
  // stay empty, one per video.
  ScoredBenchmark scored;
  scored.report.categories = summary.categories;
  for (int v : summary.videos) {
    const VideoInfo& info = results.run.videos[static_cast<std::size_t>(v)];
    scored.report.videos.push_back({info.category, info.name, info.path});
    scored.rows.emplace_back();
    // Both ends are counted, so frames 5 to 14 add 10.
    scored.countedFrames += info.lastCounted - info.firstCounted + 1;
  }
  for (const SkippedVideo& s : results.skipped) scored.skipped.push_back(s.problem);
  DatasetReport report = scored.report;
  report.header = headerLines(scored, options, given);
  const std::vector<std::string> choices = choiceLines(results, options);
  // The choices go after the fourth header line, or at the end of a shorter header: with six lines
  // they become lines five onwards, with two they follow the second. The minimum keeps the
  // iterator within the vector.
  report.header.insert(report.header.begin() + std::min<std::ptrdiff_t>(4, static_cast<std::ptrdiff_t>(report.header.size())),
                       choices.begin(), choices.end());
  report.summaries = labelled(summary.rows, results.run);
  return report;
}

std::string tableText(const ResultsFile& results, const std::vector<SettingSummary>& summaries,
                      const Options& options, const scenelearn::WorkbenchSettings& given,
                      const std::optional<std::string>& plotPath) {
  // Without a sweep the first setting is the one to show.
  const SettingSummary& plain = summaries.front();
  // A sequence has no categories, so it gets the plain table of its rows and no chart, even if a
  // plot path is given.
  if (results.run.mode == "sequence") {
    std::vector<ModelRow> rows;
    for (std::size_t r = 0; r < plain.rows.size(); ++r) {
      rows.push_back({results.run.rows[r].label, plain.rows[r].summed.counts, plain.rows[r].summed.msPerFrame});
    }
    std::string text;
    for (const std::string& line : choiceLines(results, options)) text += (options.csv ? "# " : "") + line + "\n";
    return text + (options.csv ? formatCsv(rows) : formatTable(rows));
  }
  const DatasetReport report = datasetReport(results, plain, options, given);
  if (plotPath) writePlot(*plotPath, drawCategoryChart(chartOf(report)));
  std::string text = options.csv ? formatDatasetCsv(report) : formatDatasetTable(report, options.videoRows);
  // The plot line is left out of CSV output, where it would be read as a row of data.
  if (plotPath && !options.csv) text += "plot: " + *plotPath + "\n";
  return text;
}

// Returns -1 for an unknown name. sweepResultOf uses the index unchecked, so the models of an axis
// must all be rows of the run.
int rowIndex(const RunIdentity& run, const std::string& name) {
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    if (run.rows[r].name == name) return static_cast<int>(r);
  }
  return -1;
}

// Rows that come from a results folder carry names that no model has, so they count as not swept
// and show up as references.
bool swept(const RunIdentity& run, std::size_t row) {
  for (const SweepAxis& a : run.sweeps) {
    for (const std::string& m : a.models) {
      if (m == run.rows[row].name) return true;
    }
  }
  return false;
}

std::string headerText(const ResultsFile& results, const std::vector<SettingSummary>& summaries,
                       const Options& options, const scenelearn::WorkbenchSettings& given) {
  // The same header serves sweeps and grids. For a dataset the whole report of the first setting
  // is built just to take its header; in CSV each line is marked with # to set it apart from the
  // data.
  std::string text;
  if (results.run.mode == "dataset") {
    for (const std::string& line : datasetReport(results, summaries.front(), options, given).header) {
      text += (options.csv ? "# " : "") + line + "\n";
    }
  } else {
    for (const std::string& line : choiceLines(results, options)) text += (options.csv ? "# " : "") + line + "\n";
  }
  return text;
}

std::string sweepReportText(const ResultsFile& results, const std::vector<SettingSummary>& summaries,
                            const Options& options, const scenelearn::WorkbenchSettings& given,
                            const std::string& plotPath) {
  const RunIdentity& run = results.run;
  const SweepResult sweep = sweepResultOf(results, summaries);
  // The plot is written before any text is built, so a plot that fails with an exception leaves no
  // text that names it.
  writePlot(plotPath, drawSweepPlot(sweep));
  std::string text = headerText(results, summaries, options, given);
  if (run.mode == "dataset" && !options.csv) text += "overall F-measure (mean of categories) per value:\n";
  return text + sweepText(sweep, plotPath, options.csv);
}

std::string gridReportText(const ResultsFile& results, const std::vector<SettingSummary>& summaries,
                           const Options& options, const scenelearn::WorkbenchSettings& given,
                           const std::string& plotPath) {
  const RunIdentity& run = results.run;
  const GridResult grid = gridResultOf(results, summaries);
  writePlot(plotPath, drawGridPlot(grid));
  std::string text = headerText(results, summaries, options, given);
  // CSV output ends with the grid itself; the reference rows, the best pair and the plot line
  // below are for readers of the plain text.
  if (options.csv) return text + formatGrid(grid, true);
  if (run.mode == "dataset") text += "overall F-measure (mean of categories) per pair of values:\n";
  text += formatGrid(grid, false);
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    if (swept(run, r)) continue;
    // A row outside the sweeps does not depend on the setting, so the first summary stands for all
    // of them. NaN means there is no F-measure, shown as n/a.
    const double f = summaries.front().rows[r].overall.figures[kFMeasure];
    text += run.rows[r].label + ": F-measure " + (std::isnan(f) ? std::string("n/a") : sweepValueFixed(f)) + "\n";
  }
  return text + formatGridBest(grid) + "plot: " + plotPath + "\n";
}

}  // namespace

SweepResult sweepResultOf(const ResultsFile& results, const std::vector<SettingSummary>& summaries) {
  const RunIdentity& run = results.run;
  const SweepAxis& axis = run.sweeps.front();
  SweepResult sweep;
  sweep.parameter = axis.name == "factor" ? kFactorParameter : axis.name;
  std::vector<int> sweptRows;
  for (const std::string& m : axis.models) {
    // runSweeps and identityOf both take their models from chosenModels, which is what makes each
    // name found here.
    sweptRows.push_back(rowIndex(run, m));
    sweep.models.push_back(run.rows[static_cast<std::size_t>(sweptRows.back())].label);
  }
  // Setting s is the axis's value s, so there must be a summary for each value: with values 2, 4
  // and 8 the point for 4 comes from summaries[1].
  for (std::size_t s = 0; s < axis.values.size(); ++s) {
    SweepPoint point{axis.values[s], {}};
    for (int r : sweptRows) point.fMeasures.push_back(summaries[s].rows[static_cast<std::size_t>(r)].overall.figures[kFMeasure]);
    sweep.points.push_back(point);
  }
  sweep.defaultReferences = 0;
  // Stays true only up to the first reference row that is not at its defaults, so
  // defaultReferences counts the unbroken run at the front: default, changed, default gives 1, not
  // 2.
  bool leading = true;
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    if (swept(run, r)) continue;
    sweep.referenceModels.push_back(run.rows[r].label);
    sweep.referenceFMeasures.push_back(summaries.front().rows[r].overall.figures[kFMeasure]);
    // Library models whose parameters are all their defaults.
    const ModelEntry* catalogued = findModel(run.rows[r].name);
    bool defaults = catalogued && !catalogued->workbench && run.rows[r].folder.empty();
    // run.parameters lists only the parameters that were changed, so one entry for this model is
    // enough to rule it out.
    for (const ParameterValue& p : run.parameters) defaults = defaults && p.model != run.rows[r].name;
    leading = leading && defaults;
    if (leading) ++sweep.defaultReferences;
  }
  if (run.mode == "dataset") sweep.title = "Overall F-measure (mean of categories) against the swept value";
  return sweep;
}

GridResult gridResultOf(const ResultsFile& results, const std::vector<SettingSummary>& summaries) {
  const RunIdentity& run = results.run;
  GridResult grid;
  // Two axes must be present; the first gives the rows of the grid and the second its columns.
  grid.rowName = run.sweeps[0].name;
  grid.columnName = run.sweeps[1].name;
  grid.rowValues = run.sweeps[0].values;
  grid.columnValues = run.sweeps[1].values;
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    if (!swept(run, r)) continue;
    grid.models.push_back(run.rows[r].label);
    std::vector<double> f;
    // One flat list per model with a value for each setting, in the order of the summaries;
    // whoever reads it has to split it by the numbers of row and column values.
    for (const SettingSummary& s : summaries) f.push_back(s.rows[r].overall.figures[kFMeasure]);
    grid.fMeasures.push_back(f);
  }
  return grid;
}

std::string reportResults(const ResultsFile& results, const Options& options,
                          const scenelearn::WorkbenchSettings& given, const std::optional<std::string>& plotPath) {
  const std::vector<SettingSummary> summaries = summariseResults(results);
  std::string text;
  // A table draws a chart only when a path was given, while a sweep or a grid always writes its
  // plot and falls back to kDefaultPlot.
  switch (results.run.sweeps.size()) {
    case 0: text = tableText(results, summaries, options, given, plotPath); break;
    case 1: text = sweepReportText(results, summaries, options, given, plotPath.value_or(kDefaultPlot)); break;
    default: text = gridReportText(results, summaries, options, given, plotPath.value_or(kDefaultPlot)); break;
  }
  if (options.rank) {
    // Swept rows have a result for each setting, so bestSettings first picks the one that each row
    // is ranked by.
    const RankedRun ranked = rankResults(results, summaries, bestSettings(results, summaries));
    std::string heading = "ranking (per category the mean of each row's ranks on the seven figures; overall the mean "
                          "over the categories";
    if (!results.run.sweeps.empty()) heading += "; swept rows at their best setting";
    text += heading + "):\n" + formatRanking(ranked.ranking, ranked.rows, labelsOf(results.run));
  }
  return text;
}

ResultsFile scoreRun(const Options& options, const scenelearn::WorkbenchSettings& given, std::FILE* err,
                     const UnitSelection& select) {
  const auto start = std::chrono::steady_clock::now();
  ResultsFile results;
  results.run = identityOf(options, given);
  if (options.report) {
    // Checked before scoring, so that a wrong choice of models for the page does not surface after
    // a long run.
    if (const auto problem = checkReportModels(results.run, options.reportModels)) throw Failure(*problem);
  }
  results.arguments = reportingArguments(options.arguments);
  if (options.dataset) {
    scoreBenchmarkUnits(results, options, given, err, select);
  } else {
    scoreSequenceUnits(results, options, given, err, select);
  }
  results.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return results;
}

std::string runByUnits(const Options& options, const scenelearn::WorkbenchSettings& given,
                       const std::optional<std::string>& plotPath, std::FILE* err) {
  // A part of a split run is handed over whole; the text and the files below are for runs that
  // score everything.
  if (options.shard) return runShard(options, given, err);
  ResultsFile results = scoreRun(options, given, err);
  results.arguments = reportingArguments(options.arguments);
  // The text comes before the files, so a failure while reporting or plotting leaves no results,
  // per-frame counts or page from this run.
  const std::string text = reportResults(results, options, given, plotPath);
  if (options.json) writeFile(*options.json, resultsJson(results));
  if (options.perFrame) writeFile(*options.perFrame, formatPerFrameCsv(results));
  if (options.report) writeReportPage(results, reportRequestOf(options, *options.report));
  return text;
}

ReportRequest reportRequestOf(const Options& options, const std::string& folder) {
  ReportRequest request;
  request.folder = folder;
  request.models = options.reportModels;
  // Zero stands for a number of jobs that was not given.
  request.jobs = options.jobs.value_or(0);
  return request;
}

std::string runComparison(const Options& options) {
  // The caller must have made sure that --compare and one positional path are present, as neither
  // is checked here. The file from --compare is the first side of the comparison.
  const ResultsFile a = readResultsFile(*options.compare);
  const ResultsFile b = readResultsFile(options.positional.front());
  return formatComparison(a, b, *options.compare, options.positional.front());
}

}  // namespace scenescore
