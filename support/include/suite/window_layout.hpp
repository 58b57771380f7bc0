#pragma once
// Where a program's windows go on the desktop: in creation order, left to
// right and top to bottom from the top-left corner of the usable screen
// area, a small gap apart. When the pictures are too large for every window
// to fit, all of them are shown scaled down by one factor (aspect kept,
// never enlarged). A pure function, so that it can be tested without a
// window system.

#include <opencv2/core.hpp>

#include <vector>

namespace suite {

struct LayoutSpacing {
  int gap = 8;  // pixels between neighbouring windows, across and down
  // What the window manager adds round a picture (borders and title bar).
  // The window system places a window by the top-left corner of its frame.
  cv::Size frame{8, 32};
};

struct WindowPlacement {
  cv::Point frameAt;  // top-left corner of the window's frame on the screen
  cv::Size picture;   // size the picture is shown at (the scaled size)
};

struct WindowLayout {
  double scale = 1.0;  // factor applied to every picture, in (0, 1]
  bool fits = true;    // false: even the smallest scale leaves windows outside the screen
  std::vector<WindowPlacement> windows;  // in the order of the pictures given
};

// Smallest scale the layout goes down to; with more windows than fit even
// then, the rows run past the bottom of the screen.
constexpr double kSmallestLayoutScale = 1.0 / 16.0;

// A picture's size at `scale`: rounded to the nearest pixel, at least 1 x 1.
cv::Size scaledPictureSize(cv::Size picture, double scale);

// Lays out windows showing `pictures` (full sizes, in creation order) on
// `screen` (the usable area, in screen coordinates).
WindowLayout layoutWindows(const std::vector<cv::Size>& pictures, const cv::Rect& screen,
                           const LayoutSpacing& spacing = LayoutSpacing());

}  // namespace suite
