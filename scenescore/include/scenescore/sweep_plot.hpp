#pragma once
// The picture of a sweep: F-measure (0 to 1) against the swept value, one
// line per swept model, the reference models as dashed horizontal lines,
// with axes, tick labels, axis labels and a legend.

#include "scenescore/report.hpp"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace scenescore {

// An 8-bit BGR picture; a reference whose F-measure is NaN draws no line.
cv::Mat drawSweepPlot(const SweepResult& sweep);

// The chart of a benchmark: F-measure (0 to 1) per category, one bar per
// model in each category's group, and a last group with each model's
// overall figure (the mean of the categories); axes, tick labels, the
// categories' names turned upright under their groups, and a legend that
// gives each model's overall figure beside its name. `fMeasures[m][c]` is model m's F-measure on category
// c; NaN draws no bar.
struct CategoryChart {
  std::vector<std::string> categories;
  std::vector<std::string> models;
  std::vector<std::vector<double>> fMeasures;
  std::vector<double> overall;  // one per model
  std::string title;
};
cv::Mat drawCategoryChart(const CategoryChart& chart);

}  // namespace scenescore
