/*
 * Writes the report folder: index.html and the pictures of its chart and sweep sections. Page
 * computes the summaries and the ranking once, and the section functions read from it and return
 * pieces of HTML; the chart and sweep sections also save their pictures into the folder. The
 * rankings are sorted and know a row by name, while labels and ranked.rows follow the order of the
 * run, so rowOf leads from one to the other. writeReportPage puts the pieces together, writes the
 * page after them and clears away the kept masks at the end.
 */
#include "scenescore/report_page.hpp"

#include "scenescore/confusion.hpp"
#include "scenescore/report_html.hpp"
#include "scenescore/report_pictures.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/run_summary.hpp"
#include "scenescore/sweep_plot.hpp"
#include "scenescore/unit_run.hpp"
#include "suite/output_file.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// The place of the F-measure in a figures vector, the last of the names below.
constexpr std::size_t kFMeasureColumn = 6;
// In the order of the figures vector and of the indexes in higherIsBetter; a change in one place
// must be made in all, or columns get the wrong heading or direction.
const char* const kFigureNames[kRankedFigures] = {"recall", "specificity", "FPR", "FNR", "PWC", "precision",
                                                  "F-measure"};

// Everything the page shows, computed once from the results.
struct Page {
  // Held by reference, so the results must outlive the page.
  const ResultsFile& results;
  // Must stay declared before ranked: members are built in the order of declaration, and ranked is
  // computed from the summaries.
  std::vector<SettingSummary> summaries;
  RankedRun ranked;
  std::vector<std::string> labels;  // per run row

  explicit Page(const ResultsFile& r)
      : results(r), summaries(summariseResults(r)), ranked(rankResults(r, summaries, bestSettings(r, summaries))) {
    for (const RowSource& row : r.run.rows) labels.push_back(row.label);
  }
  // Gives the index in the run's order, or the number of rows when the name is unknown. Callers
  // use the result as an index, so they must pass a name that exists.
  std::size_t rowOf(const std::string& name) const {
    std::size_t r = 0;
    while (r < results.run.rows.size() && results.run.rows[r].name != name) ++r;
    return r;
  }
  // A category with an empty name is shown as "sequence", so that no heading is left blank.
  std::string categoryName(std::size_t c) const {
    const std::string& name = ranked.categories[c];
    return name.empty() ? std::string("sequence") : name;
  }
};

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& i : items) text += (text.empty() ? "" : ", ") + i;
  return text;
}

// ------------------------------------------------------------------ header

std::string numbersText(const RunIdentity& run) {
  std::vector<std::string> items;
  for (const NamedNumber& n : run.numbers) items.push_back(n.name + " " + sweepValueText(n.value));
  return joined(items);
}

std::string learningText(const RunIdentity& run) {
  // A --learn count takes precedence over the capture numbers, which are then not mentioned here.
  if (run.learn > 0) {
    return "the " + std::to_string(run.learn) + " frames before each video's first counted frame (--learn " +
           std::to_string(run.learn) + "); segmentation from the first counted frame";
  }
  // Both stay 0 if the run does not carry these numbers.
  double start = 0, end = 0;
  for (const NamedNumber& n : run.numbers) {
    if (n.name == "startcapture") start = n.value;
    if (n.name == "endcapture") end = n.value;
  }
  // endcapture is the first frame no longer learned: with startcapture 10 and endcapture 200 the
  // text says frames 10 to 199, and segmentation from 200.
  return "the workbench's own: frames " + sweepValueText(start) + " to " + sweepValueText(end - 1) +
         " (counted from 0) are learned, segmentation from frame " + sweepValueText(end);
}

std::string sweepsText(const RunIdentity& run) {
  std::vector<std::string> items;
  for (const SweepAxis& a : run.sweeps) {
    // front and back need at least one value on each axis. Only the ends and the count are given,
    // as in "2 ... 6 (3 values; rows a, b)".
    items.push_back(a.name + " = " + sweepValueText(a.values.front()) + " ... " + sweepValueText(a.values.back()) +
                    " (" + std::to_string(a.values.size()) + " values; rows " + joined(a.models) + ")");
  }
  return items.empty() ? "none" : joined(items) + (items.size() == 2 ? "; a grid of every pair" : "");
}

std::string headerSection(const Page& page) {
  const ResultsFile& results = page.results;
  const RunIdentity& run = results.run;
  // The first setting supplies the list of videos and categories, so there must be at least one
  // summary.
  const SettingSummary& plain = page.summaries.front();
  long long counted = 0;
  for (int v : plain.videos) {
    const VideoInfo& info = run.videos[static_cast<std::size_t>(v)];
    // Both ends are counted: frames 100 to 299 make 200.
    counted += info.lastCounted - info.firstCounted + 1;
  }
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    // A row's folder is named only when it has one, which is where its masks come from.
    rows.push_back(run.rows[r].label + (run.rows[r].folder.empty() ? "" : " (masks from " + run.rows[r].folder + ")"));
  }
  std::vector<std::string> parameters;
  for (const ParameterValue& p : run.parameters) parameters.push_back(p.model + "." + p.name + "=" + sweepValueText(p.value));
  // The values are still plain text; the loop below escapes them once, so escaping one here would
  // show its entities on the page.
  std::vector<std::pair<std::string, std::string>> facts = {
      {"scored", run.mode == "dataset" ? "the benchmark tree \"" + run.root + "\" (--dataset)" : "the sequence \"" + run.root + "\""},
      {"videos", std::to_string(plain.videos.size()) + " scored in " + std::to_string(plain.categories.size()) +
                     (plain.categories.size() == 1 ? " category" : " categories") +
                     (results.skipped.empty() ? "" : ", " + std::to_string(results.skipped.size()) + " skipped")},
      {"counted frames", std::to_string(counted) + " per row and setting"},
      {"rows", joined(rows)},
      {"numbers", numbersText(run)},
      {"learning window", learningText(run)},
      {"parameters", parameters.empty() ? "the library's defaults" : joined(parameters)},
      {"swept", sweepsText(run)},
      {"time taken", fixedText(results.seconds, 1) + " s"},
      {"program", "scenescore " + run.version},
      {"shadows", "a model's shadow value (127) counts as background in the scored mask"},
  };
  // Each skipped video gets a line of its own with its problem, after the fixed facts.
  for (const SkippedVideo& s : results.skipped) facts.push_back({"skipped", s.problem});
  std::string html = "<header>\n<h1>scenescore: " + escaped(run.root) + "</h1>\n<table class=\"facts\">\n"
                     "<caption>The run</caption>\n<tbody>\n";
  for (const auto& [name, value] : facts) {
    html += "<tr><th scope=\"row\">" + escaped(name) + "</th><td>" + escaped(value) + "</td></tr>\n";
  }
  return html + "</tbody>\n</table>\n</header>\n";
}

// ---------------------------------------------------------------- rankings

// The cells of a row's figures: the seven, then the false-positive rate in
// hard shadow, each best-marked by the table afterwards.
void addFigures(TableRow& row, const FigureRow& figures) {
  // These cells must match figureColumns in number and order, since renderTable pairs cells and
  // columns by position alone.
  for (int f = 0; f < kRankedFigures; ++f) row.cells.push_back(numberCell(figures.figures[static_cast<std::size_t>(f)], 4));
  row.cells.push_back(numberCell(shadowFalsePositiveRate(figures.counts), 4));
}

void figureColumns(SortableTable& table) {
  // 1 or -1 tells bestCells which end of the column is best. The 4 digits match those of the
  // cells, so values that print alike are marked alike.
  for (int f = 0; f < kRankedFigures; ++f) table.columns.push_back({kFigureNames[f], higherIsBetter(f) ? 1 : -1, 4});
  table.columns.push_back({"shadow FPR", -1, 4});
}

// The "=" marks a shared position, as in the text table.
std::string positionText(const RankedRow& row) {
  return std::to_string(row.position) + (row.tiedWith.empty() ? "" : "=");
}

// The rows come in order of position, so the page shows the ranking before anyone sorts it.
SortableTable overallTable(const Page& page) {
  SortableTable table;
  table.id = "ranking-overall";
  table.caption = "Overall: per row its mean rank over the categories, its mean rank in each category and the overall "
                  "figures (mean of the categories)";
  // Each column gives its title, its better direction and its digits. Rank and mean rank are best
  // when low, and the model's name takes no part in the marking.
  table.columns = {{"rank", -1, 0}, {"model", 0, 0}, {"mean rank", -1, 2}};
  for (std::size_t c = 0; c < page.ranked.categories.size(); ++c) table.columns.push_back({page.categoryName(c), -1, 2});
  figureColumns(table);
  for (const RankedRow& ranked : page.ranked.ranking.overall) {
    // The index in the run's order, needed for both the label and the figures.
    const std::size_t r = page.rowOf(ranked.name);
    TableRow row;
    row.name = ranked.name;
    row.cells = {numberCell(ranked.position, 0, positionText(ranked)), textCell(page.labels[r]),
                 numberCell(ranked.categoryMeanRank, 2)};
    // Each category lists every row once but in its own order, hence the search by name. This adds
    // exactly one cell per category, in the order of the headings, which keeps the figures after
    // it under their own columns.
    for (const CategoryRanking& c : page.ranked.ranking.categories) {
      for (const RankedRow& in : c.rows) {
        if (in.name == ranked.name) row.cells.push_back(numberCell(in.meanRank, 2));
      }
    }
    addFigures(row, page.ranked.rows[r].overall);
    table.rows.push_back(row);
  }
  return table;
}

SortableTable categoryTable(const Page& page, std::size_t c) {
  SortableTable table;
  // Counted from 1 in the id, although c starts at 0.
  table.id = "ranking-category-" + std::to_string(c + 1);
  table.caption = page.categoryName(c) + ": per row its mean rank on the seven figures and the figures";
  table.columns = {{"rank", -1, 0}, {"model", 0, 0}, {"mean rank", -1, 2}};
  figureColumns(table);
  for (const RankedRow& ranked : page.ranked.ranking.categories[c].rows) {
    const std::size_t r = page.rowOf(ranked.name);
    TableRow row;
    row.name = ranked.name;
    // The mean rank here is over the seven figures of this category, not over the categories as in
    // the overall table.
    row.cells = {numberCell(ranked.position, 0, positionText(ranked)), textCell(page.labels[r]),
                 numberCell(ranked.meanRank, 2)};
    addFigures(row, page.ranked.rows[r].categories[c]);
    table.rows.push_back(row);
  }
  return table;
}

// "average raw at HighAvg=4, LowAvg=6; ..." for each swept row.
std::string bestSettingsText(const Page& page) {
  const RunIdentity& run = page.results.run;
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    std::vector<std::string> values;
    // One value per sweep axis, in the order of run.sweeps, at the setting where this row is
    // ranked.
    const std::vector<double> at = settingValues(run, page.ranked.rankedAt[r]);
    for (std::size_t a = 0; a < run.sweeps.size(); ++a) {
      const std::vector<std::string>& models = run.sweeps[a].models;
      // An axis moves only the rows it lists, so a row is shown with just the parameters that
      // apply to it.
      if (std::find(models.begin(), models.end(), run.rows[r].name) != models.end()) {
        values.push_back(run.sweeps[a].name + "=" + sweepValueText(at[a]));
      }
    }
    // A row on no axis was not swept and is left out.
    if (!values.empty()) rows.push_back(page.labels[r] + " at " + joined(values));
  }
  std::string text;
  for (const std::string& r : rows) text += (text.empty() ? "" : "; ") + r;
  return text;
}

std::string rankingSection(const Page& page) {
  std::string html = "<section id=\"ranking\">\n<h2>Ranking</h2>\n<p>As the benchmark's tables rank methods: within a "
                     "category each row is ranked on each of the seven figures (higher is better for recall, "
                     "specificity, precision and F-measure, lower for FPR, FNR and PWC), its rank there is the mean of "
                     "those ranks, and its overall rank the mean over the categories. Figures are compared as printed "
                     "(four decimals); tied rows share a rank, marked \"=\".";
  // Escaped here because the text contains row labels; the sentence appears only when something
  // was swept.
  if (!page.results.run.sweeps.empty()) html += " Swept rows are ranked at their best setting: " + escaped(bestSettingsText(page)) + ".";
  html += " The best figure of each column is in bold and marked &#9733;. Click a column's heading to sort by it.</p>\n";
  // The overall table comes first, then one table for each category in the order of the ranking.
  html += renderTable(overallTable(page));
  for (std::size_t c = 0; c < page.ranked.categories.size(); ++c) html += renderTable(categoryTable(page, c));
  return html + "</section>\n";
}

// ----------------------------------------------------------- chart, sweeps

void writePicture(const fs::path& path, const cv::Mat& picture) { writePlot(path.string(), picture); }

// Draws from the same ranked figures as the tables, so picture and tables cannot disagree on a
// value.
std::string chartSection(const Page& page, const fs::path& folder) {
  CategoryChart chart;
  for (std::size_t c = 0; c < page.ranked.categories.size(); ++c) chart.categories.push_back(page.categoryName(c));
  chart.title = "F-measure per category";
  for (std::size_t r = 0; r < page.ranked.rows.size(); ++r) {
    chart.models.push_back(page.labels[r]);
    std::vector<double> perCategory;
    // One value per category, in the order of chart.categories, which is how the bars find their
    // group.
    for (const FigureRow& c : page.ranked.rows[r].categories) perCategory.push_back(c.figures[kFMeasureColumn]);
    chart.fMeasures.push_back(perCategory);
    chart.overall.push_back(page.ranked.rows[r].overall.figures[kFMeasureColumn]);
  }
  // The name must match the img below. The link is relative, so the folder can be moved as a
  // whole.
  writePicture(folder / "f-measure.png", drawCategoryChart(chart));
  return "<section id=\"chart\">\n<h2>F-measure per category</h2>\n<figure>\n<img src=\"f-measure.png\" "
         "alt=\"Bar chart: the F-measure of each row per category and overall; the figures are those of the tables "
         "above\">\n<figcaption>F-measure per category and overall (mean of the categories), each row at the "
         "setting it is ranked at.</figcaption>\n</figure>\n</section>\n";
}

SortableTable sweepTable(const SweepResult& sweep) {
  SortableTable table;
  table.id = "sweep";
  table.caption = "Overall F-measure per value of " + sweep.parameter;
  // The swept value is the heading cell of its row.
  table.rowHeader = 0;
  // Better is 0 here, so the swept values themselves are never marked as best.
  table.columns = {{sweep.parameter, 0, 0}};
  // Only the swept models get columns; the others are listed by sweepSection below the table.
  for (const std::string& m : sweep.models) table.columns.push_back({m, 1, 4});
  for (const SweepPoint& p : sweep.points) {
    TableRow row;
    row.name = sweepValueText(p.value);
    // The value stays a number beside its text, so 10 sorts after 9 and not before it as text
    // would.
    row.cells.push_back(numberCell(p.value, -1, sweepValueText(p.value)));
    for (double f : p.fMeasures) row.cells.push_back(numberCell(f, 4));
    table.rows.push_back(row);
  }
  return table;
}

SortableTable gridTable(const GridResult& grid, std::size_t m) {
  SortableTable table;
  table.id = "grid-" + std::to_string(m + 1);
  table.caption = grid.models[m] + ": overall F-measure per pair, " + grid.rowName + " down, " + grid.columnName +
                  " across";
  table.rowHeader = 0;
  // The corner heading names both axes: the parameter going down, a backslash, then the one going
  // across.
  table.columns = {{grid.rowName + " \\ " + grid.columnName, 0, 0}};
  // No direction per column, because the best is sought over the whole table.
  for (double v : grid.columnValues) table.columns.push_back({sweepValueText(v), 0, 4});
  // One best for the whole grid, where a mark in each column would hide the best pair.
  table.markBestOverall = true;
  for (std::size_t i = 0; i < grid.rowValues.size(); ++i) {
    TableRow row;
    row.name = sweepValueText(grid.rowValues[i]);
    row.cells.push_back(numberCell(grid.rowValues[i], -1, sweepValueText(grid.rowValues[i])));
    for (std::size_t j = 0; j < grid.columnValues.size(); ++j) {
      // The measures of model m lie row by row in one vector: with 3 columns, row 1 and column 2,
      // both from 0, are at 1 * 3 + 2 = 5.
      row.cells.push_back(numberCell(grid.fMeasures[m][i * grid.columnValues.size() + j], 4));
    }
    table.rows.push_back(row);
  }
  return table;
}

std::string sweepSection(const Page& page, const fs::path& folder) {
  const std::size_t axes = page.results.run.sweeps.size();
  // A run without a sweep has no such section, and no picture is written for it.
  if (axes == 0) return "";
  std::string html = "<section id=\"sweep\">\n<h2>" + std::string(axes == 1 ? "Sweep" : "Grid") + "</h2>\n";
  // One axis becomes a plot with a table of values; otherwise the results are shown as a grid of
  // pairs.
  if (axes == 1) {
    const SweepResult sweep = sweepResultOf(page.results, page.summaries);
    writePicture(folder / "sweep.png", drawSweepPlot(sweep));
    html += "<figure>\n<img src=\"sweep.png\" alt=\"Plot: overall F-measure of each swept row against " +
            escaped(sweep.parameter) + ", the best value of each row marked\">\n<figcaption>Overall F-measure against " +
            escaped(sweep.parameter) + "; the table gives every value, each row's best in bold.</figcaption>\n"
            "</figure>\n" + renderTable(sweepTable(sweep));
    // These rows have a single F-measure whatever the swept value, so a line of text replaces a
    // column of repeats.
    for (std::size_t r = 0; r < sweep.referenceModels.size(); ++r) {
      html += "<p>" + escaped(sweep.referenceModels[r]) + " (not swept): F-measure " +
              escaped(fixedText(sweep.referenceFMeasures[r], 4)) + "</p>\n";
    }
  } else {
    const GridResult grid = gridResultOf(page.results, page.summaries);
    writePicture(folder / "grid.png", drawGridPlot(grid));
    html += "<figure>\n<img src=\"grid.png\" alt=\"Heat maps: overall F-measure of each swept row per pair of " +
            escaped(grid.rowName) + " and " + escaped(grid.columnName) + ", the best cell marked\">\n"
            "<figcaption>Overall F-measure per pair; in each table below the best cell is in bold.</figcaption>\n"
            "</figure>\n";
    // One table per model, since a grid already uses both directions for the parameters.
    for (std::size_t m = 0; m < grid.models.size(); ++m) html += renderTable(gridTable(grid, m));
  }
  return html + "</section>\n";
}

}  // namespace

// Numbered from 1, so video 0 gets ".kept/1". It lies inside the report folder, and
// writeReportPage deletes the whole ".kept" folder once the page is written.
std::string keptMasksFolder(const std::string& reportFolder, int video) {
  return (fs::path(reportFolder) / ".kept" / std::to_string(video + 1)).string();
}

// Returns a message for the first unknown name, or nothing when all are known; an empty list
// passes. It belongs before writeReportPage, which looks the names up with rowOf and does not test
// the result.
std::optional<std::string> checkReportModels(const RunIdentity& run, const std::vector<std::string>& models) {
  std::vector<std::string> names;
  for (const RowSource& r : run.rows) names.push_back(r.name);
  for (const std::string& m : models) {
    if (std::find(names.begin(), names.end(), m) == names.end()) {
      return "--report-models: no row '" + m + "' in this run (its rows: " + joined(names) + ")";
    }
  }
  return std::nullopt;
}

void writeReportPage(const ResultsFile& results, const ReportRequest& request) {
  const fs::path folder(request.folder);
  std::error_code error;
  // A folder that already exists is not an error; missing parents are made too.
  fs::create_directories(folder, error);
  if (error) throw Failure(request.folder + ": cannot be made: " + error.message());
  const Page page(results);
  // The overall list is sorted, so its front is the best row, and it is always shown first. This
  // needs at least one row in the run.
  std::vector<std::size_t> shown = {page.rowOf(page.ranked.ranking.overall.front().name)};
  for (const std::string& m : request.models) {
    const std::size_t r = page.rowOf(m);
    // Asking for the best row, or for the same row twice, adds nothing.
    if (std::find(shown.begin(), shown.end(), r) == shown.end()) shown.push_back(r);
  }
  // The header stands outside main, which holds the sections that follow.
  std::string body = headerSection(page);
  body += "<main>\n" + rankingSection(page) + chartSection(page, folder) + sweepSection(page, folder);
  // The rows are passed as indexes in the run's order, together with the setting each row is
  // ranked at.
  body += hardestFramesSection(results, page.ranked.rankedAt, shown, request);
  body += "</main>\n";
  const std::string html = pageText("scenescore: " + results.run.root, body);
  // A returned text means failure. The chart and sweep pictures are on disk by now, so the page
  // does not appear before them.
  if (const auto problem = suite::writeFileAtomically((folder / "index.html").string(), html)) {
    throw Failure((folder / "index.html").string() + ": cannot be written: " + *problem);
  }
  // Reached only when the page has been written; an exception above leaves the kept masks in
  // place. The error code is not looked at, so a folder that cannot be removed does not fail a
  // finished report.
  fs::remove_all(folder / ".kept", error);
}

}  // namespace scenescore
