#pragma once
// One pass over a sequence that scores every setting of a run at once: the
// chosen models (catalogue.hpp), each library model with its parameters,
// the sweeps and grids of any number, other methods' masks, and on request
// every counted frame's counts.
//
// Work a setting does not change is done once: the input pictures and the
// truth are read once; a library model runs once per combination of the
// swept numbers that are its own (a model no sweep touches runs once); the
// workbench learns once, and segments its counted frames again per
// combination of the workbench numbers swept, which act only after
// learning; other methods' masks are read once. A model not chosen is not
// constructed.

#include "scenescore/results_file.hpp"
#include "scenescore/scoring.hpp"
#include "scenescore/sequence.hpp"
#include "scenelearn/settings.hpp"

#include <functional>
#include <string>
#include <vector>

namespace scenescore {

struct VideoPlan {
  std::vector<std::string> models;          // catalogue names, in the table's order
  std::vector<ParameterValue> parameters;   // --set, in the order given
  std::vector<SweepAxis> sweeps;            // none, one or two
  std::vector<ResultsSource> results;       // rows after the models
  // Empty, or one folder per model: every picture's mask written there (a
  // run without sweeps only); then every picture is played.
  std::vector<std::string> saveFolders;
  bool perFrame = false;                    // keep every counted frame's counts
  // Without sweeps: each row's masks of its keepHardest hardest counted
  // frames written into keepFolder as row<R>-<frame>.png (R from 1 in the
  // table's order), for a report (error_pictures.hpp). Empty: none kept.
  std::string keepFolder;
  int keepHardest = 0;
  // The settings to score (a part of a split run: its units of this
  // video), in increasing order; empty for every setting. Work that only
  // other settings need is not done.
  std::vector<int> settings;
};

// Pictures a pass plays, and its work: pictures times the model passes
// each picture costs (one per library model instance, one per workbench
// segmentation), which the progress bar counts.
int plannedPictures(const Sequence& sequence, const VideoPlan& plan);
long long plannedWork(const Sequence& sequence, const VideoPlan& plan);

struct VideoUnits {
  std::vector<UnitResult> units;  // one per setting scored, in order; `video` 0
  int framesPlayed = 0;
};

// Scores the sequence under every setting of the plan. `progress` (may be
// empty) is told the work done so far (see plannedWork). Throws BadInput
// as scoreVideo does.
VideoUnits scoreUnits(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                      const VideoPlan& plan, const std::function<void(long long work)>& progress);

}  // namespace scenescore
