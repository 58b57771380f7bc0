#pragma once
// What the real screen needs to know about the desktop before and after its
// first window: whether a window can be opened at all, and the usable area.

#include <opencv2/core.hpp>

#include <string>

namespace suite {

// Empty when the window system can be reached; otherwise the reason, as the
// end of a sentence ("DISPLAY is not set"). Only X11 is checked: a platform
// chosen with QT_QPA_PLATFORM (offscreen, ...) is left to the toolkit.
std::string displayProblem();

// Once the window manager has framed the visible window titled `title`,
// asks the toolkit to place it at `at` again and returns true; false (and
// nothing done) before that, and always without a window manager. Placed
// this way, every window lands the same way, whichever was framed before
// the program's first move and whichever after.
bool placeFrameAt(const std::string& title, cv::Point at);

// The primary screen's usable area (without panels) as the toolkit gives it
// once a window exists; 1920 x 1080 at the origin when it gives none.
cv::Rect usableScreenArea();

}  // namespace suite
