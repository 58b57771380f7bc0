// The ranking against ranks worked out by hand from a small table of
// figures: three methods, two categories, ties by rounding and exact ties,
// an undefined figure.

#include "scenescore/ranking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using scenescore::FigureRow;
using scenescore::ModelSummary;

const double kNan = std::nan("");

FigureRow row(std::vector<double> figures) {
  FigureRow r;
  r.figures = std::move(figures);
  return r;
}

// Figures: recall, specificity, FPR, FNR, PWC, precision, F-measure.
//
// Category "c1": A and B tie on specificity and FPR, and on F-measure once
// rounded to the four printed decimals (0.85004 and 0.84996); C's precision
// and F-measure are undefined and rank last.
// Category "c2": B and C are equal everywhere, both better than A.
std::vector<ModelSummary> handTable() {
  ModelSummary a, b, c;
  a.model = "A";
  b.model = "B";
  c.model = "C";
  a.categories = {row({0.9, 0.99, 0.01, 0.1, 1.0, 0.8, 0.85004}), row({0.5, 0.9, 0.1, 0.5, 10, 0.5, 0.5})};
  b.categories = {row({0.8, 0.99, 0.01, 0.2, 2.0, 0.9, 0.84996}), row({0.6, 0.95, 0.05, 0.4, 5, 0.6, 0.6})};
  c.categories = {row({0.7, 0.98, 0.02, 0.3, 3.0, kNan, kNan}), row({0.6, 0.95, 0.05, 0.4, 5, 0.6, 0.6})};
  // The overall figures ranked beside: those of c1.
  a.overall = a.categories[0];
  b.overall = b.categories[0];
  c.overall = c.categories[0];
  return {a, b, c};
}

const scenescore::RankedRow& find(const std::vector<scenescore::RankedRow>& rows, const std::string& name) {
  for (const auto& r : rows) {
    if (r.name == name) return r;
  }
  throw std::runtime_error("no row " + name);
}

struct Expected {
  std::string category;  // "" for overall
  std::string name;
  std::vector<int> ranks;
  double meanRank;
  int position;
  std::vector<std::string> tiedWith;
};

class RankingTable : public ::testing::TestWithParam<Expected> {};

TEST_P(RankingTable, RanksAsWorkedOutByHand) {
  const Expected& e = GetParam();
  const scenescore::Ranking ranking = scenescore::rankRows(handTable(), {"c1", "c2"});
  ASSERT_EQ(ranking.categories.size(), 2u);
  const auto& rows = e.category.empty() ? ranking.overall
                                        : ranking.categories[e.category == "c1" ? 0 : 1].rows;
  const scenescore::RankedRow& r = find(rows, e.name);
  EXPECT_EQ(r.ranks, e.ranks);
  EXPECT_NEAR(e.category.empty() ? r.categoryMeanRank : r.meanRank, e.meanRank, 1e-12);
  EXPECT_EQ(r.position, e.position);
  EXPECT_EQ(r.tiedWith, e.tiedWith);
}

INSTANTIATE_TEST_SUITE_P(
    HandTable, RankingTable,
    ::testing::Values(
        Expected{"c1", "A", {1, 1, 1, 1, 1, 2, 1}, 8.0 / 7, 1, {}},
        Expected{"c1", "B", {2, 1, 1, 2, 2, 1, 1}, 10.0 / 7, 2, {}},
        Expected{"c1", "C", {3, 3, 3, 3, 3, 3, 3}, 3.0, 3, {}},
        Expected{"c2", "A", {3, 3, 3, 3, 3, 3, 3}, 3.0, 3, {}},
        Expected{"c2", "B", {1, 1, 1, 1, 1, 1, 1}, 1.0, 1, {"C"}},
        Expected{"c2", "C", {1, 1, 1, 1, 1, 1, 1}, 1.0, 1, {"B"}},
        // Overall: ordered by the mean of the category ranks; the ranks are
        // those of the overall figures (here c1's).
        Expected{"", "B", {2, 1, 1, 2, 2, 1, 1}, (10.0 / 7 + 1) / 2, 1, {}},
        Expected{"", "C", {3, 3, 3, 3, 3, 3, 3}, (3.0 + 1) / 2, 2, {}},
        Expected{"", "A", {1, 1, 1, 1, 1, 2, 1}, (8.0 / 7 + 3) / 2, 3, {}}),
    [](const auto& info) {
      return (info.param.category.empty() ? std::string("overall") : info.param.category) + "_" + info.param.name;
    });

TEST(Ranking, ListsRowsInPositionOrder) {
  const scenescore::Ranking ranking = scenescore::rankRows(handTable(), {"c1", "c2"});
  std::vector<std::string> order;
  for (const auto& r : ranking.overall) order.push_back(r.name);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "A"}));
}

TEST(Ranking, RankValuesSharesTheBestRankOfATie) {
  // Higher better; 0.30001 and 0.29999 are 0.3000 as printed.
  EXPECT_EQ(scenescore::rankValues({0.5, 0.30001, 0.29999, kNan, 0.1}, true, 4),
            (std::vector<int>{1, 2, 2, 5, 4}));
  // Lower better.
  EXPECT_EQ(scenescore::rankValues({0.5, 0.3, 0.3, kNan}, false, 4), (std::vector<int>{3, 1, 1, 4}));
}

TEST(Ranking, TableNamesTies) {
  std::vector<ModelSummary> table = handTable();
  // Make A equal to B everywhere: a tie at the top.
  table[0].categories = table[1].categories;
  table[0].overall = table[1].overall;
  for (ModelSummary& s : table) s.summed = s.overall;
  const scenescore::Ranking ranking = scenescore::rankRows(table, {"c1", "c2"});
  const std::string text = scenescore::formatRanking(ranking, table, {"method a", "method b", "method c"});
  EXPECT_NE(text.find("1=    method a"), std::string::npos) << text;
  EXPECT_NE(text.find("1=    method b"), std::string::npos) << text;
  EXPECT_NE(text.find("tied at rank 1: method a, method b"), std::string::npos) << text;
}

}  // namespace
