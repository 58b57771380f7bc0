#pragma once
// One pass over a sequence: every model fed every frame up to the last
// counted one, every counted frame scored.

#include "scenescore/model_runs.hpp"
#include "scenescore/report.hpp"
#include "scenescore/sequence.hpp"
#include "scenescore/sweep_plot.hpp"

#include <cstdio>
#include <vector>

namespace scenescore {

// The six rows of the table, in its order. `progress` gets the bar when it
// is a terminal (may be null). Throws BadInput for a bad frame or truth.
std::vector<ModelRow> scoreModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings, std::FILE* progress);

// The sweep: the workbench's four masks with the value v = kSweepFirst ...
// kSweepLast as the average high factor and as every codebook side, learned
// once with `settings`; MOG2 and KNN as references.
struct SweepRun {
  SweepResult sweep;
  std::vector<PlotReference> references;
};
SweepRun sweepModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings, std::FILE* progress);

}  // namespace scenescore
