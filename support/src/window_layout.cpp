#include "suite/window_layout.hpp"

#include <algorithm>
#include <cmath>

namespace suite {
namespace {

// Rows filled left to right; a window that would cross the right edge
// starts the next row, unless it is the first of its row.
WindowLayout flowAt(const std::vector<cv::Size>& pictures, const cv::Rect& screen, const LayoutSpacing& spacing,
                    double scale) {
  WindowLayout layout;
  layout.scale = scale;
  const int right = screen.x + screen.width;
  const int bottom = screen.y + screen.height;
  int x = screen.x;
  int y = screen.y;
  int rowHeight = 0;
  for (const cv::Size& full : pictures) {
    const cv::Size picture = scaledPictureSize(full, scale);
    const cv::Size outer = picture + spacing.cellExtra();
    if (x > screen.x && x + outer.width > right) {
      x = screen.x;
      y += rowHeight + spacing.gap;
      rowHeight = 0;
    }
    layout.windows.push_back({cv::Rect(cv::Point(x, y), outer), cv::Point(x, y) + spacing.moveOffset(), picture});
    if (x + outer.width > right || y + outer.height > bottom) layout.fits = false;
    x += outer.width + spacing.gap;
    rowHeight = std::max(rowHeight, outer.height);
  }
  return layout;
}

}  // namespace

cv::Size scaledPictureSize(cv::Size picture, double scale) {
  if (scale >= 1.0) return picture;
  return cv::Size(std::max(1, static_cast<int>(std::lround(picture.width * scale))),
                  std::max(1, static_cast<int>(std::lround(picture.height * scale))));
}

WindowLayout layoutWindows(const std::vector<cv::Size>& pictures, const cv::Rect& screen,
                           const LayoutSpacing& spacing) {
  WindowLayout full = flowAt(pictures, screen, spacing, 1.0);
  if (full.fits) return full;
  WindowLayout smallest = flowAt(pictures, screen, spacing, kSmallestLayoutScale);
  if (!smallest.fits) return smallest;
  // The largest scale that fits, to a thousandth of the picture size or
  // better: a smaller scale never needs more rows.
  double fitting = kSmallestLayoutScale;
  double tooLarge = 1.0;
  while (tooLarge - fitting > 1e-4) {
    const double middle = (fitting + tooLarge) / 2;
    if (flowAt(pictures, screen, spacing, middle).fits) {
      fitting = middle;
    } else {
      tooLarge = middle;
    }
  }
  return flowAt(pictures, screen, spacing, fitting);
}

}  // namespace suite
