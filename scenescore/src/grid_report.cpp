/*
 * Turns a grid of F-measures over two swept values into text, CSV and a picture. The values of one
 * model lie in a flat list, row after row, so the cell at row r and column c is at r * cols + c,
 * and a NaN there is shown as n/a in the tables. bestCell picks the winner from such a list;
 * formatGridBest and drawPanel both use it, so the cell named in the text is the one framed in the
 * picture. drawGridPlot lays out the picture and has drawPanel fill one panel per model.
 */
#include "scenescore/grid_report.hpp"

#include "report_text.hpp"
#include "scenescore/report.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace scenescore {
namespace {

constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
const cv::Scalar kBlack(0, 0, 0);

std::string cellText(double f, int digits) { return std::isnan(f) ? "n/a" : printed("%.*f", digits, f); }

// putText takes the lower left corner of the text, so the measured size is halved to shift from
// the centre. Font, scale and thickness must be the same in both calls, or the text moves off
// centre.
void putCentred(cv::Mat& image, const std::string& text, cv::Point centre, double scale, const cv::Scalar& colour) {
  int baseline = 0;
  const cv::Size size = cv::getTextSize(text, kFont, scale, 1, &baseline);
  cv::putText(image, text, cv::Point(centre.x - size.width / 2, centre.y + size.height / 2), kFont, scale, colour, 1,
              cv::LINE_AA);
}

// The colour of `t` from 0 (low) to 1 (high): dark blue through to yellow.
cv::Scalar heat(double t) {
  // applyColorMap works on images, so the one value goes through a 1 x 1 grey image. 0.5 becomes
  // lround(127.5) = 128.
  cv::Mat one(1, 1, CV_8U, cv::Scalar(static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * 255))));
  cv::Mat coloured;
  cv::applyColorMap(one, coloured, cv::COLORMAP_VIRIDIS);
  const cv::Vec3b c = coloured.at<cv::Vec3b>(0, 0);
  // The channels stay in OpenCV's order of blue, green, red, which is what the drawing calls
  // expect.
  return cv::Scalar(c[0], c[1], c[2]);
}

// One model's heat map into `panel`.
void drawPanel(cv::Mat& panel, const GridResult& grid, std::size_t m) {
  const int rows = static_cast<int>(grid.rowValues.size()), cols = static_cast<int>(grid.columnValues.size());
  const int left = 70, top = 40, bottom = 60;
  // Square cells, sized by the tighter direction. In a panel of 620 x 600, 10 columns allow 540 /
  // 10 = 54 pixels and 10 rows allow 500 / 10 = 50, so cells are 50 wide and high. The divisions
  // need at least one row and one column.
  const int cell = std::max(8, std::min((panel.cols - left - 10) / cols, (panel.rows - top - bottom) / rows));
  const std::vector<double>& f = grid.fMeasures[m];
  // Starting with low above high lets the first number set both ends, given F-measures between 0
  // and 1.
  double low = 1, high = 0;
  for (double v : f) {
    if (std::isnan(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  putCentred(panel, grid.models[m], cv::Point(left + cols * cell / 2, 18), 0.6, kBlack);
  const int best = bestCell(grid, m);
  const double scale = std::min(0.4, cell / 90.0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const double v = f[static_cast<std::size_t>(r * cols + c)];
      const cv::Rect box(left + c * cell, top + r * cell, cell, cell);
      // Colours are stretched over this model's own range, so the same colour in two panels can
      // mean different values. When the numbers are all equal the range is zero, and 1.0 avoids
      // dividing 0 by 0.
      const double t = high > low ? (v - low) / (high - low) : 1.0;
      cv::rectangle(panel, box, std::isnan(v) ? cv::Scalar(200, 200, 200) : heat(t), cv::FILLED);
      // Smaller cells have no room for three decimals and show their colour alone.
      if (cell >= 30) {
        putCentred(panel, cellText(v, 3), (box.tl() + box.br()) / 2, scale, t > 0.6 ? kBlack : cv::Scalar::all(255));
      }
      // Red, framed inside the loop; cells to the right and below are filled later and may cover
      // part of the line.
      if (r * cols + c == best) cv::rectangle(panel, box, cv::Scalar(0, 0, 255), 3);
    }
  }
  // Rounds up so that at most 15 rows get a label: 15 rows give 29 / 15 = 1, 16 rows give 30 / 15
  // = 2 and so 8 labels.
  const std::size_t rowStep = std::max<std::size_t>(1, (grid.rowValues.size() + 14) / 15);
  for (std::size_t r = 0; r < grid.rowValues.size(); r += rowStep) {
    putCentred(panel, sweepValueText(grid.rowValues[r]), cv::Point(left - 25, top + static_cast<int>(r) * cell + cell / 2),
               0.4, kBlack);
  }
  const std::size_t colStep = std::max<std::size_t>(1, (grid.columnValues.size() + 9) / 10);
  for (std::size_t c = 0; c < grid.columnValues.size(); c += colStep) {
    putCentred(panel, sweepValueText(grid.columnValues[c]),
               cv::Point(left + static_cast<int>(c) * cell + cell / 2, top + rows * cell + 12), 0.4, kBlack);
  }
  const int below = top + rows * cell + 32;
  putCentred(panel, grid.columnName + " (across), " + grid.rowName + " (down)", cv::Point(left + cols * cell / 2, below),
             0.45, kBlack);
  putCentred(panel, "F-measure " + cellText(low, 4) + " (dark) to " + cellText(high, 4) + " (light); best framed",
             cv::Point(left + cols * cell / 2, below + 20), 0.4, kBlack);
}

}  // namespace

// Index of the highest value, or -1 when there is no number in the list. The strict comparison
// keeps the first of equal values. `ties`, when given, is emptied first and then receives the
// other cells with exactly the same value, in rising order.
int bestCell(const GridResult& grid, std::size_t m, std::vector<int>* ties) {
  int best = -1;
  const std::vector<double>& f = grid.fMeasures[m];
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (std::isnan(f[i])) continue;
    if (best < 0 || f[i] > f[static_cast<std::size_t>(best)]) best = static_cast<int>(i);
  }
  if (ties) {
    ties->clear();
    for (std::size_t i = 0; best >= 0 && i < f.size(); ++i) {
      if (static_cast<int>(i) != best && f[i] == f[static_cast<std::size_t>(best)]) ties->push_back(static_cast<int>(i));
    }
  }
  return best;
}

// CSV gives one line per cell with a column for each model, while plain text gives one table per
// model.
std::string formatGrid(const GridResult& grid, bool csv) {
  const std::size_t cols = grid.columnValues.size();
  std::string out;
  if (csv) {
    out = csvField(grid.rowName) + "," + csvField(grid.columnName);
    for (const std::string& m : grid.models) out += "," + csvField(m);
    out += "\n";
    for (std::size_t r = 0; r < grid.rowValues.size(); ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        out += sweepValueText(grid.rowValues[r]) + "," + sweepValueText(grid.columnValues[c]);
        for (const std::vector<double>& f : grid.fMeasures) out += "," + csvNumber(f[r * cols + c]);
        out += "\n";
      }
    }
    return out;
  }
  for (std::size_t m = 0; m < grid.models.size(); ++m) {
    out += "F-measure of " + grid.models[m] + " by " + grid.rowName + " (down) and " + grid.columnName + " (across)\n";
    out += printed("%10s", "");
    for (double v : grid.columnValues) out += printed("%9s", sweepValueText(v).c_str());
    out += "\n";
    for (std::size_t r = 0; r < grid.rowValues.size(); ++r) {
      out += printed("%10s", sweepValueText(grid.rowValues[r]).c_str());
      for (std::size_t c = 0; c < cols; ++c) out += printed("%9s", cellText(grid.fMeasures[m][r * cols + c], 4).c_str());
      out += "\n";
    }
  }
  return out;
}

std::string formatGridBest(const GridResult& grid) {
  std::string out;
  const std::size_t cols = grid.columnValues.size();
  // Undoes the flat index: with 3 columns, cell 7 is row 7 / 3 = 2 and column 7 % 3 = 1. It must
  // not be given the -1 of bestCell, which is why that case is handled before the first call.
  auto pair = [&](int cell) {
    return grid.rowName + " " + sweepValueText(grid.rowValues[static_cast<std::size_t>(cell) / cols]) + ", " +
           grid.columnName + " " + sweepValueText(grid.columnValues[static_cast<std::size_t>(cell) % cols]);
  };
  for (std::size_t m = 0; m < grid.models.size(); ++m) {
    std::vector<int> ties;
    const int best = bestCell(grid, m, &ties);
    if (best < 0) {
      out += "best for " + grid.models[m] + ": n/a\n";
      continue;
    }
    out += "best for " + grid.models[m] + ": " + pair(best) + " (F-measure " +
           printed("%.6f", grid.fMeasures[m][static_cast<std::size_t>(best)]);
    // The first few ties named, the others counted.
    constexpr std::size_t kNamedTies = 5;
    std::string same;
    for (std::size_t t = 0; t < ties.size() && t < kNamedTies; ++t) same += (same.empty() ? "" : "; ") + pair(ties[t]);
    if (ties.size() > kNamedTies) same += " and " + std::to_string(ties.size() - kNamedTies) + " more pairs";
    out += same.empty() ? ")\n" : "; the same for " + same + ")\n";
  }
  return out;
}

cv::Mat drawGridPlot(const GridResult& grid) {
  const int panelWidth = 620, panelHeight = 600;
  // One to three panels side by side, and as many lines of panels as needed, rounded up: 4 models
  // give (4 + 3 - 1) / 3 = 2 lines. Without models the picture is one blank panel.
  const int perRow = std::min<int>(3, std::max<int>(1, static_cast<int>(grid.models.size())));
  const int panelRows = (static_cast<int>(grid.models.size()) + perRow - 1) / perRow;
  cv::Mat picture(std::max(1, panelRows) * panelHeight, perRow * panelWidth, CV_8UC3, cv::Scalar::all(255));
  for (std::size_t m = 0; m < grid.models.size(); ++m) {
    const int i = static_cast<int>(m);
    // This Mat is a view on the pixels of `picture`, not a copy, so what drawPanel draws lands in
    // the result.
    cv::Mat panel = picture(cv::Rect((i % perRow) * panelWidth, (i / perRow) * panelHeight, panelWidth, panelHeight));
    drawPanel(panel, grid, m);
  }
  return picture;
}

}  // namespace scenescore
