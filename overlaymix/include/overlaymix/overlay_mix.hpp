#pragma once
// overlaymix: blends a rectangle of one picture with the rectangle of the
// same size at the top-left corner of another picture, in place, with two
// weights, and shows the whole first picture in "Alpha_blend" until a key.
// It prints nothing and always ends with status 0.

#include "suite/console.hpp"
#include "suite/screen.hpp"

#include <string>
#include <vector>

namespace overlaymix {

// Title of the one window.
extern const char* const kWindowTitle;

// `args` are the command-line arguments after the program name: first
// picture, second picture, x, y, width, height, alpha, beta. Any other
// count, or a picture that cannot be read, ends at once. Returns 0.
int runOverlayMix(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console);

}  // namespace overlaymix
