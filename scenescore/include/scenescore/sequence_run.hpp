#pragma once
// A run on one sequence: its table (or CSV), or its sweep with the plot.

#include "scenelearn/settings.hpp"
#include "scenescore/options.hpp"

#include <cstdio>
#include <string>

namespace scenescore {

// The text for standard output. `given` are the workbench's numbers and
// the sequence's folder as its file; `plotPath` is where a sweep writes its
// plot. The bar and the notes go to `err`. Throws BadInput or Failure.
std::string runSequence(const Options& options, const scenelearn::WorkbenchSettings& given,
                        const std::string& plotPath, std::FILE* err);

}  // namespace scenescore
