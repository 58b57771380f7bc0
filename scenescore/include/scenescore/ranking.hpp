#pragma once
// The ranking of the benchmark's published tables. Within a category each
// row (method) is ranked on each of the seven figures, best first: higher is
// better for recall, specificity, precision and F-measure, lower for FPR,
// FNR and PWC. Its rank for the category is the mean of those seven ranks;
// its overall rank is the mean of its category ranks, and rows are ordered
// by it. The overall figures (mean of the categories) are ranked the same
// way too, beside it.
//
// Ties: figures are compared as the table prints them (rounded to
// kRankFigureDigits decimals), and rows with the same rounded figure share
// the best rank among them (1, 1, 3); an undefined figure (NaN) ranks after
// every defined one. Positions compare mean ranks rounded to
// kRankMeanDigits decimals the same way, and rows sharing a position are
// named as tied.

#include "scenescore/dataset.hpp"

#include <string>
#include <vector>

namespace scenescore {

constexpr int kRankFigureDigits = 4;
constexpr int kRankMeanDigits = 2;
constexpr int kRankedFigures = 7;

// Whether a higher value of figure f (in the table's order) is better.
bool higherIsBetter(int figure);

// Ranks of `values` (one per row), 1 the best, as above.
std::vector<int> rankValues(const std::vector<double>& values, bool higherBetter, int digits);

struct RankedRow {
  std::string name;
  std::vector<int> ranks;          // one per figure, in the table's order
  double meanRank = 0;             // mean of `ranks`
  double categoryMeanRank = 0;     // overall only: mean of the category mean ranks
  int position = 0;                // 1 the best
  std::vector<std::string> tiedWith;  // rows of the same position
};

struct CategoryRanking {
  std::string category;
  std::vector<RankedRow> rows;  // in position order (ties in row order)
};

struct Ranking {
  std::vector<CategoryRanking> categories;
  // Ranked on the overall figures, ordered by categoryMeanRank.
  std::vector<RankedRow> overall;
};

// `summaries` are the rows with their category and overall figures (as
// summarise() gives them), `categories` the categories' names.
Ranking rankRows(const std::vector<ModelSummary>& summaries, const std::vector<std::string>& categories);

// The ranked table: per row in overall order its position ("2=" when
// tied), label, mean rank over the categories, its mean rank in each
// category, the overall figures and the false-positive rate in hard shadow
// of the summed counts; then a line per tie naming the tied rows.
// `labels[r]` is how row r of the summaries is printed.
std::string formatRanking(const Ranking& ranking, const std::vector<ModelSummary>& summaries,
                          const std::vector<std::string>& labels);

}  // namespace scenescore
