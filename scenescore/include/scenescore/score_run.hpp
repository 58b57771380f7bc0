#pragma once
// scenescore: the workbench's models scored against the ground truth of a
// sequence in the change-detection benchmark's layout, or of a whole
// benchmark of such sequences.
//
//   scenescore startcapture endcapture DIR [HighAvg LowAvg HighCB_Y LowCB_Y
//              HighCB_U LowCB_U HighCB_V LowCB_V] [options]
//   scenescore --dataset ROOT [startcapture endcapture [HighAvg ... LowCB_V]] [options]
//   scenescore --dataset ROOT --learn N [HighAvg ... LowCB_V] [options]
//
// The numbers follow the workbench's rules (a number counts only when its
// first character is a digit; arguments after the eleventh are not read);
// DIR stands where the workbench takes its file. Frame k of the workbench
// (0-based) is picture k + 1 of the sequence. Arguments that are not used
// are named on standard error.
//
// Exit status: 0 done; 2 a usage error, bad input, or a result that cannot
// be written (one line on stderr naming the file; nothing else is written).
//
// The run's steps live in files of their own: the options (options.hpp),
// the workbench's numbers (workbench_line.hpp), the stop signals
// (stop_signals.hpp), a run on one sequence (sequence_run.hpp) and on a
// whole benchmark (benchmark_run.hpp).

#include <cstdio>
#include <string>
#include <vector>

namespace scenescore {

// `args` are the command-line arguments after the program name. Results go
// to `out`, messages and the progress bar (only on a terminal) to `err`.
int runScoreScene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace scenescore
