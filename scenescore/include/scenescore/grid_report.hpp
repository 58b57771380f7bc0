#pragma once
// A grid of two swept numbers: per model its F-measure for every pair of
// values, as text (a table per model, values of the first number down,
// of the second across), as CSV (a line per pair), the best pair per model,
// and a picture of heat maps, one per model, with the best cell marked.

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace scenescore {

struct GridResult {
  std::string rowName;              // the first swept number ("HighAvg")
  std::string columnName;           // the second
  std::vector<double> rowValues;
  std::vector<double> columnValues;
  std::vector<std::string> models;  // the models either number affects
  // fMeasures[m][r * columns + c]: model m at row value r, column value c.
  std::vector<std::vector<double>> fMeasures;
};

// The best cell of model m: the highest F-measure, the first in row order
// among exact ties; -1 when every one is undefined. `ties` gets the others
// of exactly that value.
int bestCell(const GridResult& grid, std::size_t m, std::vector<int>* ties = nullptr);

std::string formatGrid(const GridResult& grid, bool csv);
// "best for MODEL: NAME1 a, NAME2 b (F-measure f)" per model, with the
// first five pairs that tie exactly with it named and the others counted.
std::string formatGridBest(const GridResult& grid);
// 8-bit BGR: a heat map per model, cells coloured from the lowest to the
// highest F-measure of that model (the range printed under it), each cell
// with its value, the best cell framed.
cv::Mat drawGridPlot(const GridResult& grid);

}  // namespace scenescore
