/*
 * Writes the plot picture and builds the text of a sweep: the table, then a line for each
 * reference model, the best values and the plot's path.
 */
#include "scenescore/run_output.hpp"

#include "suite/output_file.hpp"

#include <cmath>
#include <cstdio>

namespace scenescore {

void writePlot(const std::string& path, const cv::Mat& picture) {
  if (const auto problem = suite::writePictureAtomically(path, picture)) {
    throw Failure(path + ": cannot write the plot: " + *problem);
  }
}

std::string sweepText(const SweepResult& sweep, const std::string& plotPath, bool csv) {
  std::string text = formatSweep(sweep, csv);
  // CSV output is the table alone, so that a program can parse it.
  if (csv) return text;
  for (std::size_t r = 0; r < sweep.referenceModels.size(); ++r) {
    const double f = sweep.referenceFMeasures[r];
    char line[256];
    if (std::isnan(f)) {
      std::snprintf(line, sizeof line, "%s: F-measure n/a\n", sweep.referenceModels[r].c_str());
    } else {
      // The tag goes by position: with defaultReferences at 2, references 0 and 1 get it and later
      // ones do not.
      std::snprintf(line, sizeof line, "%s%s: F-measure %.4f\n", sweep.referenceModels[r].c_str(),
                    r < sweep.defaultReferences ? " (library defaults)" : "", f);
    }
    text += line;
  }
  text += formatSweepBest(sweep);
  text += "plot: " + plotPath + "\n";
  return text;
}

}  // namespace scenescore
