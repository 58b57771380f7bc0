/*
 * Turns the units of a results file, one for each pair of video and setting, into a table per
 * setting, then finds the best setting of each swept row and ranks the rows. summariseResults
 * comes first and refuses units that are out of range, repeated or missing. bestSettings and
 * rankResults work on its summaries and match rows by their position in run.rows, so the row order
 * must stay the same throughout.
 */
#include "scenescore/run_summary.hpp"

#include <cmath>
#include <map>

namespace scenescore {

std::vector<SettingSummary> summariseResults(const ResultsFile& results) {
  const RunIdentity& run = results.run;
  const int settings = settingCount(run);
  const int videoCount = static_cast<int>(run.videos.size());
  // unitOf[setting][video]: the unit's index, or -1.
  std::vector<std::vector<int>> unitOf(static_cast<std::size_t>(settings),
                                       std::vector<int>(static_cast<std::size_t>(videoCount), -1));
  for (std::size_t u = 0; u < results.units.size(); ++u) {
    const UnitResult& unit = results.units[u];
    // Both numbers come from the file and index unitOf just below, so they are checked first.
    if (unit.video < 0 || unit.video >= videoCount || unit.setting < 0 || unit.setting >= settings) {
      throw ResultsFileError("a unit of video " + std::to_string(unit.video) + ", setting " +
                             std::to_string(unit.setting) + " outside the run");
    }
    int& slot = unitOf[static_cast<std::size_t>(unit.setting)][static_cast<std::size_t>(unit.video)];
    // A slot still at -1 is free; a second unit for the same pair is refused rather than replacing
    // the first.
    if (slot >= 0) {
      throw ResultsFileError("the unit of video " + std::to_string(unit.video) + ", setting " +
                             std::to_string(unit.setting) + " given twice");
    }
    slot = static_cast<int>(u);
  }
  // The videos scored are those with a unit in setting 0; every setting
  // must have the same.
  std::vector<int> scored;
  for (int v = 0; v < videoCount; ++v) {
    if (unitOf[0][static_cast<std::size_t>(v)] >= 0) scored.push_back(v);
  }
  std::vector<std::string> categories;
  std::vector<int> categoryOf;
  for (int v : scored) {
    const std::string& category = run.videos[static_cast<std::size_t>(v)].category;
    // Only the last category is compared, so videos of one category must stand together in
    // run.videos: a, a, b gives categoryOf 0, 0, 1, whereas a, b, a would open a third category.
    if (categories.empty() || categories.back() != category) categories.push_back(category);
    categoryOf.push_back(static_cast<int>(categories.size()) - 1);
  }
  std::vector<SettingSummary> summaries;
  for (int s = 0; s < settings; ++s) {
    std::vector<std::vector<ModelRow>> rows;
    for (int v = 0; v < videoCount; ++v) {
      const int u = unitOf[static_cast<std::size_t>(s)][static_cast<std::size_t>(v)];
      const bool wanted = unitOf[0][static_cast<std::size_t>(v)] >= 0;
      // Setting 0 decides which videos count. A gap or an extra unit in another setting is an
      // error, since the settings would then be compared over different videos.
      if (wanted != (u >= 0)) {
        throw ResultsFileError("the unit of video " + std::to_string(v) + ", setting " + std::to_string(s) +
                               (wanted ? " is missing" : " is held, but not that of setting 0"));
      }
      // After the check above, a negative index means that no setting holds this video. Skipping
      // it keeps `rows` in step with categoryOf, which also runs over the scored videos in
      // ascending order.
      if (u < 0) continue;
      const UnitResult& unit = results.units[static_cast<std::size_t>(u)];
      std::vector<ModelRow> videoRows;
      for (std::size_t r = 0; r < run.rows.size(); ++r) {
        videoRows.push_back({run.rows[r].name, unit.rows[r].counts, unit.rows[r].msPerFrame});
      }
      rows.push_back(std::move(videoRows));
    }
    SettingSummary summary;
    summary.setting = s;
    summary.values = settingValues(run, s);
    summary.videos = scored;
    summary.categories = categories;
    summary.rows = summarise(rows, categoryOf, static_cast<int>(categories.size()));
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

namespace {

bool sweptRow(const RunIdentity& run, const std::string& name) {
  for (const SweepAxis& axis : run.sweeps) {
    for (const std::string& m : axis.models) {
      if (m == name) return true;
    }
  }
  return false;
}

// The F-measure a setting is judged by (the table's F-measure column).
constexpr std::size_t kFMeasure = 6;

}  // namespace

// For each swept row, keeps the setting with the highest overall F-measure. Summaries come in
// ascending setting order, so the lowest of equals wins and the others go to tiedWith: 0.80, 0.85,
// 0.85 gives setting 1, tied with 2. If every figure is NaN, the setting stays -1 and the
// F-measure NaN.
std::vector<BestSetting> bestSettings(const ResultsFile& results, const std::vector<SettingSummary>& summaries) {
  std::vector<BestSetting> best;
  const RunIdentity& run = results.run;
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    if (!sweptRow(run, run.rows[r].name)) continue;
    BestSetting b;
    b.name = run.rows[r].name;
    b.setting = -1;
    b.fMeasure = std::nan("");
    for (const SettingSummary& s : summaries) {
      const double f = s.rows[r].overall.figures[kFMeasure];
      if (std::isnan(f)) continue;
      if (b.setting < 0 || f > b.fMeasure) {
        b.setting = s.setting;
        b.fMeasure = f;
        // Earlier ties were with a lower figure and no longer hold.
        b.tiedWith.clear();
      } else if (f == b.fMeasure) {
        b.tiedWith.push_back(s.setting);
      }
    }
    best.push_back(std::move(b));
  }
  return best;
}

RankedRun rankResults(const ResultsFile& results, const std::vector<SettingSummary>& summaries,
                      const std::vector<BestSetting>& best) {
  RankedRun ranked;
  if (summaries.empty()) return ranked;
  const RunIdentity& run = results.run;
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    // A row that was not swept, or has no best setting, is ranked at setting 0.
    int setting = 0;
    for (const BestSetting& b : best) {
      if (b.name == run.rows[r].name && b.setting >= 0) setting = b.setting;
    }
    ranked.rankedAt.push_back(setting);
    // The setting number serves as an index here, so `summaries` must hold one entry per setting
    // in order, as summariseResults returns them.
    ranked.rows.push_back(summaries[static_cast<std::size_t>(setting)].rows[r]);
  }
  ranked.categories = summaries.front().categories;
  ranked.ranking = rankRows(ranked.rows, ranked.categories);
  return ranked;
}

}  // namespace scenescore
