#pragma once
// The workbench's settings: everything its command line can set, with the
// start-of-run values as in-class defaults. This is the one place those
// defaults live; the driver, other programs that run the same models with
// the same command line, and the tests all start from a default-constructed
// WorkbenchSettings.
//
// Command line (positional; a numeric argument counts only when its first
// character is a digit, and is then read with atoi; arguments after the
// eleventh are not read):
//   startFrame endFrame [videoFile [HighAvg LowAvg HighCB_Y LowCB_Y
//                                   HighCB_U LowCB_U HighCB_V LowCB_V]]
// Two arguments read camera 0; from three on the third is the file.

#include "background/avg_background.hpp"
#include "scenelearn/codebook.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace scenelearn {

// The command line's rules, for every program that reads the workbench's
// numbers: arguments after the eleventh are not read, and a numeric
// argument counts only when its first character is a digit.
constexpr std::size_t kWorkbenchArgumentCount = 11;
bool isWorkbenchNumber(const std::string& arg);

// The luma/chroma frame the codebooks work on has kChannels channels
// (y, u, v); ChannelValues (scenelearn/codebook.hpp) holds one int for each.

struct WorkbenchSettings {
  // First frame of the learning window (frame numbers start at 0).
  int startCapture = 1;
  // Frame at which learning ends: frames startCapture <= n < endCapture are
  // learned, and from endCapture on both models segment.
  int endCapture = 30;
  // True: the frames come from camera 0 and `file` is unused.
  bool fromCamera = true;
  // The video file (or image sequence pattern) when fromCamera is false.
  std::string file;
  // Factor of the average model's upper bound: mean + scaleHigh * meanDiff.
  float scaleHigh = background::kDefaultHighScale;
  // Factor of the average model's lower bound: mean - scaleLow * meanDiff.
  float scaleLow = background::kDefaultLowScale;
  // Codebook tolerance above the highest value a box has seen, per channel.
  ChannelValues highSide = {3, 1, 1};
  // Codebook tolerance below the lowest value a box has seen, per channel.
  ChannelValues lowSide = {10, 1, 1};
  // Half-width of a new codebook box while learning, per channel.
  ChannelValues learnBounds = {10, 10, 10};
};

// The command line read into settings, with what the driver needs to print
// its lines: nothing is printed or opened here.
struct WorkbenchArguments {
  // False with fewer than two arguments: no source, the settings keep their
  // defaults.
  bool enough = false;
  // Whether argument 1 (startCapture) and argument 2 (endCapture) counted.
  bool startCaptureGiven = false;
  bool endCaptureGiven = false;
  WorkbenchSettings settings;
};

// `args` are the command-line arguments after the program name.
WorkbenchArguments readWorkbenchArguments(const std::vector<std::string>& args);

}  // namespace scenelearn
