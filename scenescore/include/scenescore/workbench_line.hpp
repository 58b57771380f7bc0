#pragma once
// The workbench's numbers: scenescore's positional arguments turned into
// the command line the workbench itself would be given, read by the
// workbench's own code (scenelearn/settings.hpp), so that the same numbers
// score what the workbench shows.
//
// One sequence: startcapture endcapture DIR [numbers], DIR where the
// workbench takes its file. --dataset ROOT: [startcapture endcapture
// [numbers]], with 1 30 when none are given. --learn N: [numbers] only, the
// learning window being each video's own (learning_window.hpp).

#include "scenelearn/settings.hpp"
#include "scenescore/options.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace scenescore {

// The workbench's command line, with the folder where it takes its file,
// and which user argument each of its places holds (-1: none).
struct WorkbenchLine {
  std::vector<std::string> args;
  std::vector<int> origin;
};

// The folder scored: ROOT or DIR.
std::string scoredFolder(const Options& options);
WorkbenchLine workbenchLine(const Options& options);

// Notes on standard error for the arguments the workbench's rules leave
// unused: past the eleventh, or a number that does not start with a digit.
void noteUnusedArguments(const WorkbenchLine& line, std::FILE* err);

// The settings the workbench reads from the options' line, after the notes
// on what it leaves unused.
scenelearn::WorkbenchSettings workbenchSettings(const Options& options, std::FILE* err);

}  // namespace scenescore
