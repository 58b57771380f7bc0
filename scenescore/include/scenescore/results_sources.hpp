#pragma once
// The --results folders as rows: each named after its folder's last part,
// or after the folder as given when another row has that name already.

#include "scenescore/options.hpp"
#include "scenescore/scoring.hpp"

#include <vector>

namespace scenescore {

std::vector<ResultsSource> resultsSources(const Options& options);

}  // namespace scenescore
