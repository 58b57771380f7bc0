#pragma once
// The figures of a run computed from its stored counts (results_file.hpp):
// per setting the table's summaries, the best setting of each swept row,
// and the ranking. A run read back from its file, or merged from its
// parts, gives the same figures as the run that wrote it, because both
// come from the same counts through these functions.

#include "scenescore/dataset.hpp"
#include "scenescore/ranking.hpp"
#include "scenescore/results_file.hpp"

#include <string>
#include <vector>

namespace scenescore {

struct SettingSummary {
  int setting = 0;
  std::vector<double> values;           // one per sweep
  std::vector<int> videos;              // indices of the videos scored (that have units)
  std::vector<std::string> categories;  // the categories of those videos, in order
  std::vector<ModelSummary> rows;       // one per run row; `model` is the row's name
};

// Per setting, from the units. Throws ResultsFileError when a unit is
// missing for a scored video or given twice.
std::vector<SettingSummary> summariseResults(const ResultsFile& results);

// The best setting of a swept row: the highest overall F-measure (mean of
// the categories), the lowest setting among exact ties, the others named.
struct BestSetting {
  std::string name;  // the row
  int setting = 0;   // -1 when every F-measure is undefined
  double fMeasure = 0;
  std::vector<int> tiedWith;
};
// One per row that a sweep affects, in row order; none without a sweep.
std::vector<BestSetting> bestSettings(const ResultsFile& results, const std::vector<SettingSummary>& summaries);

// The rows as ranked: each at its best setting when a sweep affects it, at
// setting 0 otherwise. `rankedAt[r]` gives the setting of row r.
struct RankedRun {
  std::vector<int> rankedAt;
  std::vector<ModelSummary> rows;
  std::vector<std::string> categories;
  Ranking ranking;
};
RankedRun rankResults(const ResultsFile& results, const std::vector<SettingSummary>& summaries,
                      const std::vector<BestSetting>& best);

}  // namespace scenescore
