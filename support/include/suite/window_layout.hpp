#pragma once
// Where a program's windows go on the desktop, from the top-left corner of
// the usable screen area, a small gap apart. A program may name a table of
// its windows (rows of cells, columns lined up: the frame, then each
// model's raw and cleaned mask side by side); windows it does not place,
// and all windows of a program that names none, follow in creation order,
// left to right and top to bottom. Pictures too large for everything to
// fit are shown smaller, and only they: every picture is kept within one
// largest side, the largest that fits (aspect kept), so small pictures
// stay whole. A picture narrower than its window's title is shown enlarged
// by a whole factor until the title fits. A pure function, so that it can
// be tested without a window system.

#include <opencv2/core.hpp>

#include <string>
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
  // A title bar's text and what sits beside it (the window's icon and its
  // buttons), for a window manager's usual title font: pixels a character
  // and pixels besides the text.
  int titleCharWidth = 8;
  int titleBarExtras = 96;

  // Extra width and height of a cell over its picture.
  cv::Size cellExtra() const { return cv::Size(4 * border, 2 * (titleBar + border)); }
  // Where the toolkit is asked to put the window, from the cell's corner.
  cv::Point moveOffset() const { return cv::Point(border, titleBar); }
  // Width a window needs for its whole title to show.
  int titleWidth(const std::string& title) const {
    return static_cast<int>(title.size()) * titleCharWidth + titleBarExtras;
  }
};

// One window to place: its picture's full size and its title (empty: the
// title's width does not count).
struct LayoutWindow {
  cv::Size picture;
  std::string title;
};

// A program's table: rows of cells, each the index of a window in the list
// given to layoutTable, or kEmptyCell. Cells of one column line up.
constexpr int kEmptyCell = -1;
using WindowTable = std::vector<std::vector<int>>;

struct WindowPlacement {
  cv::Rect cell;     // the room on the screen the window's frame stays in
  cv::Point moveTo;  // position handed to the toolkit
  cv::Size picture;  // size the picture is shown at
  // Whole factor a picture narrower than its title is enlarged by (1: not
  // enlarged); picture is then the full size times this.
  int enlarged = 1;
};

struct WindowLayout {
  // Largest side any picture is shown at; pictures no larger are shown
  // whole (or enlarged). 0 when nothing had to be shrunk.
  int largestSide = 0;
  bool fits = true;  // false: even the smallest pictures leave windows outside the screen
  std::vector<WindowPlacement> windows;  // in the order of the windows given
};

// Smallest largest side the layout goes down to, as a share of the largest
// picture's; with more windows than fit even then, the rows run past the
// bottom of the screen.
constexpr double kSmallestLayoutScale = 1.0 / 16.0;

// A picture's size shrunk to fit `largestSide` on its longer side: aspect
// kept, rounded to the nearest pixel, at least 1 x 1; unchanged when it
// already fits.
cv::Size pictureWithin(cv::Size picture, int largestSide);

// Lays out `windows` (in creation order) by `table` on `screen` (the usable
// area, in screen coordinates). Indices in the table that name no window,
// and a window named twice (after its first cell), are left out of it.
WindowLayout layoutTable(const std::vector<LayoutWindow>& windows, const WindowTable& table, const cv::Rect& screen,
                         const LayoutSpacing& spacing = LayoutSpacing());

// The same without a table: creation order, rows filled left to right.
WindowLayout layoutWindows(const std::vector<LayoutWindow>& windows, const cv::Rect& screen,
                           const LayoutSpacing& spacing = LayoutSpacing());

}  // namespace suite
