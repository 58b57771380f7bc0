#pragma once
// What a run writes besides its table: the plot, and the text of a sweep.

#include "scenescore/report.hpp"

#include <opencv2/core.hpp>

#include <stdexcept>
#include <string>

namespace scenescore {

// A result that cannot be written; its message names the file.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the picture whole to `path`, or throws Failure.
void writePlot(const std::string& path, const cv::Mat& picture);

// The sweep's table (or CSV) and, in the table, the references'
// F-measures, each swept model's best value and where the plot went.
std::string sweepText(const SweepResult& sweep, const std::string& plotPath, bool csv);

}  // namespace scenescore
