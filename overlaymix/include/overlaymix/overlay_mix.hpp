#pragma once
// overlaymix: blends a rectangle of one picture with the rectangle of the
// same size at the top-left corner of another picture, in place, with two
// weights, and shows the whole first picture in "Alpha_blend" until a key.
// It prints nothing on standard output. After the key it ends with status
// 0; with another count of arguments than eight, or a picture that cannot
// be read, it names the fault in one line on standard error and ends at
// once with suite::kFailureStatus.

#include "suite/console.hpp"
#include "suite/screen.hpp"

#include <string>
#include <vector>

namespace overlaymix {

// Title of the one window.
extern const char* const kWindowTitle;

// `args` are the command-line arguments after the program name: first
// picture, second picture, x, y, width, height, alpha, beta. Any other
// count, or a picture that cannot be read, ends at once with
// suite::kFailureStatus; otherwise returns 0.
int runOverlayMix(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console);

}  // namespace overlaymix
