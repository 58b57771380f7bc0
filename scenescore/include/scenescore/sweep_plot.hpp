#pragma once
// The picture of a sweep: F-measure (0 to 1) against the swept value, one
// line per swept model, the reference models as dashed horizontal lines,
// with axes, tick labels, axis labels and a legend.

#include "scenescore/report.hpp"

#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

namespace scenescore {

struct PlotReference {
  std::string model;
  double fMeasure = 0;  // NaN draws no line
};

// An 8-bit BGR picture.
cv::Mat drawSweepPlot(const SweepResult& sweep, const std::vector<PlotReference>& references);

}  // namespace scenescore
