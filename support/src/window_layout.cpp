#include "suite/window_layout.hpp"

#include <algorithm>
#include <cmath>

namespace suite {
namespace {

int longerSide(cv::Size size) { return std::max(size.width, size.height); }

// The size window `w` is shown at when no picture may be longer than
// `largestSide` (0: no limit), and its enlargement. With `keepTitles` a
// picture enlarged for its title keeps its enlargement whatever the limit,
// and a picture shrunk for the limit stays as wide as its title (or whole);
// without, the limit holds for every picture.
WindowPlacement shownSize(const LayoutWindow& w, int largestSide, bool keepTitles, const LayoutSpacing& spacing) {
  WindowPlacement shown;
  const cv::Size full(std::max(1, w.picture.width), std::max(1, w.picture.height));
  // The frame is the picture plus a border each side; its title needs
  // titleWidth.
  const int needed = w.title.empty() ? 0 : spacing.titleWidth(w.title) - 2 * spacing.border;
  int factor = std::max(1, (needed + full.width - 1) / full.width);
  if (!keepTitles && largestSide > 0 && longerSide(full) * factor > largestSide) {
    factor = std::max(1, largestSide / longerSide(full));
  }
  shown.enlarged = factor;
  shown.picture = cv::Size(full.width * factor, full.height * factor);
  if (factor > 1 || largestSide <= 0) return shown;
  shown.picture = pictureWithin(full, largestSide);
  const int narrowest = std::min(full.width, needed);
  if (keepTitles && shown.picture.width < narrowest) {
    shown.picture = cv::Size(narrowest, std::max(1, static_cast<int>(std::lround(static_cast<double>(full.height) *
                                                                                  narrowest / full.width))));
  }
  return shown;
}

// The windows at `largestSide`: the table's rows first, columns lined up,
// then the windows it leaves out in creation order, filling rows left to
// right; a window that would cross the right edge starts the next row,
// unless it is the first of its row.
WindowLayout placeAt(const std::vector<LayoutWindow>& windows, const WindowTable& table, const cv::Rect& screen,
                     const LayoutSpacing& spacing, int largestSide, bool keepTitles) {
  WindowLayout layout;
  layout.largestSide = largestSide;
  for (const LayoutWindow& w : windows) layout.windows.push_back(shownSize(w, largestSide, keepTitles, spacing));
  const auto outer = [&](int i) { return layout.windows[static_cast<size_t>(i)].picture + spacing.cellExtra(); };
  const auto put = [&](int i, cv::Point corner) {
    WindowPlacement& p = layout.windows[static_cast<size_t>(i)];
    p.cell = cv::Rect(corner, outer(i));
    p.moveTo = corner + spacing.moveOffset();
  };

  // The table's cells: each window once, at its first cell.
  std::vector<bool> placed(windows.size(), false);
  std::vector<std::vector<int>> cells;
  size_t columns = 0;
  for (const std::vector<int>& row : table) {
    std::vector<int> kept;
    for (int i : row) {
      const bool valid = i >= 0 && static_cast<size_t>(i) < windows.size() && !placed[static_cast<size_t>(i)];
      if (valid) placed[static_cast<size_t>(i)] = true;
      kept.push_back(valid ? i : kEmptyCell);
    }
    columns = std::max(columns, kept.size());
    cells.push_back(kept);
  }
  std::vector<int> columnWidth(columns, 0);
  std::vector<int> rowHeight(cells.size(), 0);
  for (size_t r = 0; r < cells.size(); ++r) {
    for (size_t c = 0; c < cells[r].size(); ++c) {
      if (cells[r][c] == kEmptyCell) continue;
      columnWidth[c] = std::max(columnWidth[c], outer(cells[r][c]).width);
      rowHeight[r] = std::max(rowHeight[r], outer(cells[r][c]).height);
    }
  }
  int y = screen.y;
  for (size_t r = 0; r < cells.size(); ++r) {
    if (rowHeight[r] == 0) continue;
    int x = screen.x;
    for (size_t c = 0; c < cells[r].size(); ++c) {
      if (cells[r][c] != kEmptyCell) put(cells[r][c], cv::Point(x, y));
      if (columnWidth[c] > 0) x += columnWidth[c] + spacing.gap;
    }
    y += rowHeight[r] + spacing.gap;
  }

  const int right = screen.x + screen.width;
  int x = screen.x;
  int rowTall = 0;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (placed[i]) continue;
    const cv::Size size = outer(static_cast<int>(i));
    if (x > screen.x && x + size.width > right) {
      x = screen.x;
      y += rowTall + spacing.gap;
      rowTall = 0;
    }
    put(static_cast<int>(i), cv::Point(x, y));
    x += size.width + spacing.gap;
    rowTall = std::max(rowTall, size.height);
  }

  for (const WindowPlacement& p : layout.windows) {
    if ((p.cell & screen) != p.cell) layout.fits = false;
  }
  return layout;
}

}  // namespace

cv::Size pictureWithin(cv::Size picture, int largestSide) {
  const int longer = longerSide(picture);
  if (longer <= largestSide || longer <= 0) return picture;
  const double scale = static_cast<double>(largestSide) / longer;
  return cv::Size(std::max(1, static_cast<int>(std::lround(picture.width * scale))),
                  std::max(1, static_cast<int>(std::lround(picture.height * scale))));
}

WindowLayout layoutTable(const std::vector<LayoutWindow>& windows, const WindowTable& table, const cv::Rect& screen,
                         const LayoutSpacing& spacing) {
  WindowLayout whole = placeAt(windows, table, screen, spacing, 0, true);
  if (whole.fits || windows.empty()) return whole;
  int longest = 1;
  for (const LayoutWindow& w : windows) longest = std::max(longest, longerSide(w.picture));
  for (const WindowPlacement& p : whole.windows) longest = std::max(longest, longerSide(p.picture));
  const int smallestSide = std::max(1, static_cast<int>(std::lround(longest * kSmallestLayoutScale)));
  // Every title readable if the large pictures alone can make room, else
  // the limit for all. A smaller limit never needs more room, so the
  // largest that fits is found by halving.
  for (const bool keepTitles : {true, false}) {
    int fitting = smallestSide;
    WindowLayout smallest = placeAt(windows, table, screen, spacing, fitting, keepTitles);
    if (!smallest.fits) {
      if (keepTitles) continue;
      return smallest;
    }
    int tooLarge = longest + 1;
    while (tooLarge - fitting > 1) {
      const int middle = fitting + (tooLarge - fitting) / 2;
      if (placeAt(windows, table, screen, spacing, middle, keepTitles).fits) {
        fitting = middle;
      } else {
        tooLarge = middle;
      }
    }
    return placeAt(windows, table, screen, spacing, fitting, keepTitles);
  }
  return whole;
}

WindowLayout layoutWindows(const std::vector<LayoutWindow>& windows, const cv::Rect& screen,
                           const LayoutSpacing& spacing) {
  return layoutTable(windows, WindowTable(), screen, spacing);
}

}  // namespace suite
