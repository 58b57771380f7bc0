#pragma once
// huepatch: builds 16 x 16 hue-saturation histograms of a model picture and
// a test picture, shows both pictures and both histograms, and back-projects
// the model histogram onto the test picture, per pixel or, with a third
// argument, by comparing every 61 x 61 patch's histogram with the model's.
// Waits for a key; exit status 0, or -1 after an argument or loading error.

#include "suite/console.hpp"
#include "suite/screen.hpp"

#include <string>
#include <vector>

namespace huepatch {

// Side of the square patch of patch mode; the result is kPatchSide - 1
// smaller than the test picture in each direction.
constexpr int kPatchSide = 61;

// The five window titles, in the order they are created.
extern const char* const kModelWindow;
extern const char* const kModelHistWindow;
extern const char* const kTestWindow;
extern const char* const kTestHistWindow;
extern const char* const kBackProjectionWindow;

// `args` are the command-line arguments after the program name: model
// picture, test picture and optionally the comparison method (0..3), whose
// presence selects patch mode. Arguments after the third are ignored.
int runHuePatch(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console);

}  // namespace huepatch
