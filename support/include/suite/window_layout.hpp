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

// Room for what the window manager adds round a picture. A position given
// to the toolkit lands on the frame's top-left corner or on the picture's,
// depending on whether the window manager had framed the window yet (the
// two race at start-up). Each window therefore gets a cell with room for
// the largest expected decoration twice over, and is moved to the cell's
// corner plus the decoration's left and top: either way its frame stays in
// the cell.
struct LayoutSpacing {
  int gap = 8;        // pixels between neighbouring cells, across and down
  int border = 4;     // largest expected border of a frame, each side
  int titleBar = 30;  // largest expected title bar (with its border)

  // Extra width and height of a cell over its picture.
  cv::Size cellExtra() const { return cv::Size(4 * border, 2 * (titleBar + border)); }
  // Where the toolkit is asked to put the window, from the cell's corner.
  cv::Point moveOffset() const { return cv::Point(border, titleBar); }
};

struct WindowPlacement {
  cv::Rect cell;     // the room on the screen the window's frame stays in
  cv::Point moveTo;  // position handed to the toolkit
  cv::Size picture;  // size the picture is shown at (the scaled size)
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
