#pragma once
// A run scored as work units (Options::byUnits): the chosen models with
// their parameters, sweeps and grids of single numbers, on one sequence or
// a whole benchmark; its results gathered as a ResultsFile, from which the
// table, CSV, sweep or grid text, plots, ranking, JSON file and per-frame
// CSV are all made. A plain run's table and CSV are the same as those of
// the run without units.
//
// And --compare of two results files.

#include "scenelearn/settings.hpp"
#include "scenescore/options.hpp"
#include "scenescore/grid_report.hpp"
#include "scenescore/report.hpp"
#include "scenescore/report_page.hpp"
#include "scenescore/results_file.hpp"
#include "scenescore/run_summary.hpp"

#include <cstdio>
#include <functional>
#include <vector>
#include <optional>
#include <string>

namespace scenescore {

// The text for standard output; files (--json, --per-frame, the plot)
// written. Throws BadInput or Failure (one line each), before any work for
// a sweep that affects none of the models that run.
std::string runByUnits(const Options& options, const scenelearn::WorkbenchSettings& given,
                       const std::optional<std::string>& plotPath, std::FILE* err);

// Which units a part of a run scores: given every video of the run (in
// order, as the results file lists them) and the number of settings, per
// video the settings to score, increasing (empty: none of its units).
using UnitSelection =
    std::function<std::vector<std::vector<int>>(const std::vector<VideoInfo>& videos, int settings)>;

// The run scored: every unit, or only those `select` chooses (a part of a
// split run; the caller sets its `shard`). The bar and the notes go to
// `err`. Throws as runByUnits.
ResultsFile scoreRun(const Options& options, const scenelearn::WorkbenchSettings& given, std::FILE* err,
                     const UnitSelection& select = {});

// The text of the whole run's results as the run prints it (also what a
// merge of its parts prints): `plotPath` gets the plot.
std::string reportResults(const ResultsFile& results, const Options& options,
                          const scenelearn::WorkbenchSettings& given, const std::optional<std::string>& plotPath);

// The figure per value of a one-number sweep, and per pair of a grid, as
// the text and the plot show them (the page of --report too).
SweepResult sweepResultOf(const ResultsFile& results, const std::vector<SettingSummary>& summaries);
GridResult gridResultOf(const ResultsFile& results, const std::vector<SettingSummary>& summaries);

// What --report asks of the page written into `folder`.
ReportRequest reportRequestOf(const Options& options, const std::string& folder);

// --compare A.json B.json. Throws ResultsFileError naming the file.
std::string runComparison(const Options& options);

}  // namespace scenescore
