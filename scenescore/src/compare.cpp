/*
 * Builds the text that compares two results files, second minus first. Each file is summarised and
 * ranked by itself into a Side, then rows and categories are matched by name, because the two
 * files may hold them in different orders. Pairs found in both get a line of differences, and
 * names found in one file are listed afterwards. The largest change is tracked while the lines are
 * printed, so the closing sentence can be written only after them.
 */
#include "scenescore/compare.hpp"

#include "report_text.hpp"
#include "scenescore/dataset_report.hpp"
#include "scenescore/run_summary.hpp"

#include <algorithm>
#include <cmath>

namespace scenescore {
namespace {

struct Side {
  // Points at the caller's object, which must outlive the Side.
  const ResultsFile* file;
  RankedRun ranked;
  // Read with the same index as ranked.rows, so the two must keep the same order.
  std::vector<std::string> labels;
};

Side sideOf(const ResultsFile& results) {
  const std::vector<SettingSummary> summaries = summariseResults(results);
  Side side{&results, rankResults(results, summaries, bestSettings(results, summaries)), {}};
  for (const RowSource& r : results.run.rows) side.labels.push_back(r.label);
  return side;
}

int indexOf(const std::vector<std::string>& names, const std::string& name) {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

std::vector<std::string> rowNames(const Side& side) {
  std::vector<std::string> names;
  for (const ModelSummary& m : side.ranked.rows) names.push_back(m.model);
  return names;
}

std::string difference(double a, double b, int width) {
  // A figure undefined on either side has no difference, and the field keeps its width so the
  // columns stay aligned.
  if (std::isnan(a) || std::isnan(b)) return printed("%*s", width, "n/a");
  // The plus flag shows the direction: 0.90 in a and 0.95 in b print as +0.0500.
  return printed("%+*.4f", width, b - a);
}

std::string onlyIn(const std::vector<std::string>& mine, const std::vector<std::string>& theirs) {
  std::string names;
  for (const std::string& n : mine) {
    if (indexOf(theirs, n) < 0) names += (names.empty() ? "" : ", ") + n;
  }
  return names;
}

}  // namespace

std::string formatComparison(const ResultsFile& a, const ResultsFile& b, const std::string& nameA,
                             const std::string& nameB) {
  const Side sa = sideOf(a), sb = sideOf(b);
  const std::vector<std::string> rowsA = rowNames(sa), rowsB = rowNames(sb);
  const std::vector<std::string>& catsA = sa.ranked.categories;
  const std::vector<std::string>& catsB = sb.ranked.categories;
  // 5 is the length of the heading "model". Only a's labels and categories are measured, as the
  // printed lines take their names from a.
  std::size_t modelWidth = 5, placeWidth = std::string(kOverallLabel).size();
  for (const std::string& l : sa.labels) modelWidth = std::max(modelWidth, l.size());
  for (const std::string& c : catsA) placeWidth = std::max(placeWidth, c.size());
  const int mw = static_cast<int>(modelWidth), pw = static_cast<int>(placeWidth);
  std::string out = "scenescore --compare: " + nameB + " minus " + nameA + "\n";
  out += printed("%-*s %-*s", mw, "model", pw, "category") +
         "    recall specificity       FPR       FNR       PWC precision F-measure shadow FPR\n";
  double largest = 0;
  std::string largestWhere;
  auto line = [&](const std::string& label, const std::string& place, const FigureRow& ra, const FigureRow& rb) {
    // One width per figure, matching the heading's columns; a further figure needs an entry here
    // and a heading.
    const int widths[] = {10, 12, 10, 10, 10, 10, 10};
    out += printed("%-*s %-*s", mw, label.c_str(), pw, place.c_str());
    for (std::size_t f = 0; f < ra.figures.size(); ++f) {
      out += difference(ra.figures[f], rb.figures[f], widths[f]);
      const double d = std::fabs(rb.figures[f] - ra.figures[f]);
      // A comparison with NaN is false, so an undefined figure cannot become the largest. Being
      // strict, it keeps the first place when several changes are equal.
      if (d > largest) {
        largest = d;
        largestWhere = label + ", " + place;
      }
    }
    // The shadow rate is shown but takes no part in the largest difference.
    out += difference(shadowFalsePositiveRate(ra.counts), shadowFalsePositiveRate(rb.counts), 11) + "\n";
  };
  for (std::size_t r = 0; r < rowsA.size(); ++r) {
    const int rb = indexOf(rowsB, rowsA[r]);
    // Rows missing from b are skipped here and named by onlyIn below.
    if (rb < 0) continue;
    const ModelSummary& ma = sa.ranked.rows[r];
    const ModelSummary& mb = sb.ranked.rows[static_cast<std::size_t>(rb)];
    for (std::size_t c = 0; c < catsA.size(); ++c) {
      const int cb = indexOf(catsB, catsA[c]);
      if (cb >= 0) line(sa.labels[r], catsA[c], ma.categories[c], mb.categories[static_cast<std::size_t>(cb)]);
    }
    line(sa.labels[r], kOverallLabel, ma.overall, mb.overall);
  }
  const std::string rowsOnlyA = onlyIn(rowsA, rowsB), rowsOnlyB = onlyIn(rowsB, rowsA);
  const std::string catsOnlyA = onlyIn(catsA, catsB), catsOnlyB = onlyIn(catsB, catsA);
  if (!rowsOnlyA.empty()) out += "rows only in " + nameA + ": " + rowsOnlyA + "\n";
  if (!rowsOnlyB.empty()) out += "rows only in " + nameB + ": " + rowsOnlyB + "\n";
  if (!catsOnlyA.empty()) out += "categories only in " + nameA + ": " + catsOnlyA + "\n";
  if (!catsOnlyB.empty()) out += "categories only in " + nameB + ": " + catsOnlyB + "\n";
  // The exact test is sound because largest stays at its initial 0 until a greater difference
  // replaces it.
  if (largest == 0) {
    out += "no differences in the figures\n";
  } else {
    out += printed("largest difference: %.6f (%s)\n", largest, largestWhere.c_str());
  }
  return out;
}

}  // namespace scenescore
