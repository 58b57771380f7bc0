#pragma once
// What the real screen needs to know about the desktop before and after its
// first window: whether a window can be opened at all, and the usable area.

#include "suite/display_check.hpp"

#include <opencv2/core.hpp>

#include <string>

namespace suite {

// checkDisplay(displayRequestOf()) in the console programs' words: empty
// when a window can be opened; otherwise the reason, as the end of a
// sentence ("DISPLAY is not set").
std::string displayProblem();

// True when the visible window titled `title` has been framed by the window
// manager, its frame's top-left corner is at `at` and (unless `size` is
// empty) its inside has that size. When framed but elsewhere or of another
// size, asks the toolkit to place (and size) it and returns false; false,
// with nothing done, before it is framed, and always without a window
// manager. Placed this way, every window lands the same way, whichever was
// framed before the program's first move and whichever after.
bool placeFrameAt(const std::string& title, cv::Point at, cv::Size size);

// The primary screen's usable area (without panels) as the toolkit gives it
// once a window exists; 1920 x 1080 at the origin when it gives none.
cv::Rect usableScreenArea();

}  // namespace suite
