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

#include <cstdio>
#include <string>
#include <vector>

namespace scenescore {

// The values --sweep runs without --range: the average model's high
// factor, and every codebook side at once, from kSweepFirst to kSweepLast in
// steps of 1.
constexpr int kSweepFirst = 1;
constexpr int kSweepLast = 15;
// Where --sweep writes its plot without --plot (the current folder).
extern const char* const kDefaultPlot;

const char* scoreUsageText();

// `args` are the command-line arguments after the program name. Results go
// to `out`, messages and the progress bar (only on a terminal) to `err`.
int runScoreScene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace scenescore
