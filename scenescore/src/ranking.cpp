/*
 * Turns the figures of each row into ranks, mean ranks and positions, first inside each category
 * and then over the categories, and prints the result as a text table. The ranks and the positions
 * both come from rankValues, which compares values at their printed precision. rankRows leaves its
 * lists in the order of the summaries until the category means are taken by index, and only then
 * lets placeRows sort them. After that sort a row must be looked up by name, which is how
 * formatRanking joins the lists again.
 */
#include "scenescore/ranking.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace scenescore {
namespace {

// The value as the table prints it, as a whole number of its last digit;
// NaN stays NaN.
double rounded(double value, int digits) {
  if (std::isnan(value)) return value;
  // Whole numbers make the later equality test exact: with 4 digits, 0.91234 and 0.91231 both
  // become 9123.
  return std::round(value * std::pow(10.0, digits));
}

// An empty list has no mean and gives NaN; ranks 1, 2 and 2 give 5 / 3.
double mean(const std::vector<int>& values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Positions (1 the best) from mean ranks, lower better, with ties named.
void placeRows(std::vector<RankedRow>& rows, bool byCategoryMean) {
  std::vector<double> keys;
  for (const RankedRow& r : rows) keys.push_back(byCategoryMean ? r.categoryMeanRank : r.meanRank);
  const std::vector<int> positions = rankValues(keys, false, kRankMeanDigits);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].position = positions[i];
  // Ties are mutual: each tied row names the others but not itself. This must come before the
  // sort, because positions still follows the old order of the rows.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows.size(); ++j) {
      if (i != j && positions[i] == positions[j]) rows[i].tiedWith.push_back(rows[j].name);
    }
  }
  // Stable, so tied rows keep the order of the summaries.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const RankedRow& a, const RankedRow& b) { return a.position < b.position; });
}

// Every row ranked on each figure of `figuresOf(row)`.
template <typename FiguresOf>
std::vector<RankedRow> rankOnFigures(const std::vector<ModelSummary>& summaries, FiguresOf figuresOf) {
  // rows[r] belongs to summaries[r]; rankRows counts on that order.
  std::vector<RankedRow> rows(summaries.size());
  for (std::size_t r = 0; r < summaries.size(); ++r) rows[r].name = summaries[r].model;
  for (int f = 0; f < kRankedFigures; ++f) {
    std::vector<double> values;
    for (const ModelSummary& s : summaries) values.push_back(figuresOf(s)[static_cast<std::size_t>(f)]);
    const std::vector<int> ranks = rankValues(values, higherIsBetter(f), kRankFigureDigits);
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r].ranks.push_back(ranks[r]);
  }
  for (RankedRow& row : rows) row.meanRank = mean(row.ranks);
  return rows;
}

std::string fixed(double value, int digits) {
  if (std::isnan(value)) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

bool higherIsBetter(int figure) {
  // recall, specificity, FPR, FNR, PWC, precision, F-measure
  return figure == 0 || figure == 1 || figure == 5 || figure == 6;
}

// A rank is one more than the number of strictly better values, so equals share a rank and the
// next one is skipped: 0.9, 0.8, 0.8, 0.7 with higher better gives 1, 2, 2, 4.
std::vector<int> rankValues(const std::vector<double>& values, bool higherBetter, int digits) {
  std::vector<int> ranks(values.size(), 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double a = rounded(values[i], digits);
    for (std::size_t j = 0; j < values.size(); ++j) {
      const double b = rounded(values[j], digits);
      // A NaN beats nothing, not even another NaN.
      if (std::isnan(b)) continue;
      // Every real value beats a NaN, so rows without a figure share the rank after all the
      // others.
      const bool better = std::isnan(a) || (higherBetter ? b > a : b < a);
      if (better) ++ranks[i];
    }
  }
  return ranks;
}

Ranking rankRows(const std::vector<ModelSummary>& summaries, const std::vector<std::string>& categories) {
  Ranking ranking;
  for (std::size_t c = 0; c < categories.size(); ++c) {
    // Category c is read by index, so each summary must hold its categories in the order of the
    // names given here.
    CategoryRanking category{categories[c], rankOnFigures(summaries, [c](const ModelSummary& s) {
                               return s.categories[c].figures;
                             })};
    ranking.categories.push_back(std::move(category));
  }
  ranking.overall = rankOnFigures(summaries, [](const ModelSummary& s) { return s.overall.figures; });
  // No list is sorted yet, so index r means the same row in each category; calling placeRows
  // earlier would mix rows.
  for (std::size_t r = 0; r < ranking.overall.size(); ++r) {
    double sum = 0;
    for (const CategoryRanking& category : ranking.categories) sum += category.rows[r].meanRank;
    // Mean ranks 1.5 and 2.5 in two categories give 2. Without categories the row's own mean rank
    // stands in and avoids a division by zero.
    ranking.overall[r].categoryMeanRank =
        categories.empty() ? ranking.overall[r].meanRank : sum / static_cast<double>(categories.size());
  }
  for (CategoryRanking& category : ranking.categories) placeRows(category.rows, false);
  placeRows(ranking.overall, true);
  return ranking;
}

std::string formatRanking(const Ranking& ranking, const std::vector<ModelSummary>& summaries,
                          const std::vector<std::string>& labels) {
  // The length of the heading "model".
  std::size_t labelWidth = 5;
  for (const std::string& l : labels) labelWidth = std::max(labelWidth, l.size());
  std::string out = "rank  " + padRight("model", labelWidth) + "  mean rank";
  for (const CategoryRanking& c : ranking.categories) out += "  " + padLeft(c.category, std::max<std::size_t>(9, c.category.size()));
  out += "   recall specificity      FPR      FNR      PWC precision F-measure shadow FPR\n";
  std::string ties;
  for (const RankedRow& row : ranking.overall) {
    // The sorted rows have lost their index, so it is found again by name; labels run parallel to
    // the summaries, and a row beyond them shows its name.
    std::size_t r = 0;
    while (r < summaries.size() && summaries[r].model != row.name) ++r;
    const std::string position = std::to_string(row.position) + (row.tiedWith.empty() ? "" : "=");
    out += padRight(position, 4) + "  " + padRight(r < labels.size() ? labels[r] : row.name, labelWidth) + "  " +
           padLeft(fixed(row.categoryMeanRank, kRankMeanDigits), 9);
    for (const CategoryRanking& c : ranking.categories) {
      // The same width as in the heading, which keeps the column aligned.
      const std::size_t width = std::max<std::size_t>(9, c.category.size());
      for (const RankedRow& inCategory : c.rows) {
        if (inCategory.name == row.name) out += "  " + padLeft(fixed(inCategory.meanRank, kRankMeanDigits), width);
      }
    }
    const std::vector<double>& f = summaries[r].overall.figures;
    // Each width is that of the heading text with its leading spaces, such as 12 for "
    // specificity".
    const int widths[kRankedFigures] = {9, 12, 9, 9, 9, 10, 10};
    for (int i = 0; i < kRankedFigures; ++i) {
      out += padLeft(fixed(f[static_cast<std::size_t>(i)], kRankFigureDigits), static_cast<std::size_t>(widths[i]));
    }
    out += padLeft(fixed(shadowFalsePositiveRate(summaries[r].summed.counts), kRankFigureDigits), 11) + "\n";
  }
  // Each tie named once, by the position it shares.
  std::vector<int> named;
  for (const RankedRow& row : ranking.overall) {
    if (row.tiedWith.empty() || std::find(named.begin(), named.end(), row.position) != named.end()) continue;
    named.push_back(row.position);
    std::string names;
    for (const RankedRow& other : ranking.overall) {
      if (other.position != row.position) continue;
      std::size_t r = 0;
      while (r < summaries.size() && summaries[r].model != other.name) ++r;
      names += (names.empty() ? "" : ", ") + (r < labels.size() ? labels[r] : other.name);
    }
    ties += "tied at rank " + std::to_string(row.position) + ": " + names + "\n";
  }
  return out + ties;
}

}  // namespace scenescore
