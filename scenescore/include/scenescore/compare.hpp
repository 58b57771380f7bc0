#pragma once
// scenescore --compare A.json B.json: the differences between two runs'
// figures, B minus A, per row and category and overall, for the rows and
// categories both runs have; then the rows and categories only one of them
// has. Each row is taken at the setting it is ranked at (its best in a
// sweep), so two tuning runs compare their best values.

#include "scenescore/results_file.hpp"

#include <string>

namespace scenescore {

// `nameA`, `nameB` name the files in the heading.
std::string formatComparison(const ResultsFile& a, const ResultsFile& b, const std::string& nameA,
                             const std::string& nameB);

}  // namespace scenescore
