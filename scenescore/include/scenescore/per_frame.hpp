#pragma once
// --per-frame FILE: the counts of every counted frame, so that a user can
// find the frames where a method fails. CSV with the columns
//   model,category,video[,SWEEP...],frame,tp,fp,fn,tn,shadow_fp,shadow_pixels,f_measure
// (a column per swept number, holding its value), per row of the run in the
// table's order, per unit (video, then setting) and per counted frame in
// order. `model` is the row's name (as --models names it), `video` the
// video's name (the sequence's folder for a single sequence), f_measure the
// frame's own (six decimals, "nan" when undefined).

#include "scenescore/results_file.hpp"

#include <string>

namespace scenescore {

// Needs results.run.perFrame (the units' frames).
std::string formatPerFrameCsv(const ResultsFile& results);

}  // namespace scenescore
