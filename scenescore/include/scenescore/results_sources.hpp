#pragma once
// The --results folders as rows: NAME=DIR names its row NAME (unless the
// whole text is a folder); any other is named after its folder's last
// part, or after the folder as given when another row has that name
// already.

#include "scenescore/options.hpp"
#include "scenescore/scoring.hpp"

#include <vector>

namespace scenescore {

std::vector<ResultsSource> resultsSources(const Options& options);

}  // namespace scenescore
