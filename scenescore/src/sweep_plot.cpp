#include "scenescore/sweep_plot.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace scenescore {
namespace {

// Sizes are in pixels. The margins leave the sweep plot an area of 960 - 80 - 220 = 660 by 600 -
// 50 - 70 = 480. The category chart shares the left margin and works out its own width and height.
constexpr int kWidth = 960;
constexpr int kHeight = 600;
// The frame of the plotting area inside the picture.
constexpr int kLeft = 80;
constexpr int kRight = 220;  // room for the legend
constexpr int kTop = 50;
constexpr int kBottom = 70;
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kTickScale = 0.45;
constexpr double kLabelScale = 0.55;

// OpenCV orders the channels blue, green, red, here and in the table below: {200, 90, 20} is a
// blue.
const cv::Scalar kBlack(0, 0, 0);
const cv::Scalar kGrid(225, 225, 225);

// Distinct colours for the swept models, then for the references.
const cv::Scalar kLineColours[] = {
    {200, 90, 20}, {240, 170, 60}, {30, 40, 200}, {90, 150, 250}, {40, 150, 40}, {140, 60, 140}, {90, 90, 90},
};

cv::Scalar lineColour(std::size_t i) { return kLineColours[i % (sizeof kLineColours / sizeof kLineColours[0])]; }

void centredText(cv::Mat& image, const std::string& text, cv::Point centre, double scale, int thickness = 1) {
  int baseline = 0;
  const cv::Size size = cv::getTextSize(text, kFont, scale, thickness, &baseline);
  // putText wants the left end of the baseline, and y grows downwards, so half the height is
  // added. Text of 40 by 10 centred on (100, 50) starts at (80, 55).
  cv::putText(image, text, cv::Point(centre.x - size.width / 2, centre.y + size.height / 2), kFont, scale, kBlack,
              thickness, cv::LINE_AA);
}

// Text turned a quarter to the left, centred on `centre`.
void verticalText(cv::Mat& image, const std::string& text, cv::Point centre, double scale) {
  int baseline = 0;
  const cv::Size size = cv::getTextSize(text, kFont, scale, 1, &baseline);
  // putText writes level text, so the text is first drawn on a white strip and then turned. The
  // baseline depth keeps the tails of letters such as y. The strip is copied whole, so its white
  // covers what lay beneath.
  cv::Mat strip(size.height + baseline + 4, size.width + 4, CV_8UC3, cv::Scalar::all(255));
  cv::putText(strip, text, cv::Point(2, size.height + 2), kFont, scale, kBlack, 1, cv::LINE_AA);
  cv::Mat turned;
  cv::rotate(strip, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
  const cv::Rect place(centre.x - turned.cols / 2, centre.y - turned.rows / 2, turned.cols, turned.rows);
  turned.copyTo(image(place & cv::Rect(0, 0, image.cols, image.rows)));
}

// The F-measure range an axis shows: zoomed to the data, on ticks of a
// round step, within 0 to 1.
struct FAxis {
  double low = 0;
  double high = 1;
  double step = 0.1;
  bool zoomed() const { return low > 0 || high < 1; }
};

FAxis fAxisFor(const std::vector<double>& values) {
  double least = 2, most = -1;
  for (double v : values) {
    if (std::isnan(v)) continue;
    least = std::min(least, v);
    most = std::max(most, v);
  }
  FAxis axis;
  if (most < least) return axis;
  // Room above and below the data, then the roundest step giving at most ten
  // intervals.
  const double margin = std::max(0.002, (most - least) * 0.08);
  const double lowWanted = std::max(0.0, least - margin), highWanted = std::min(1.0, most + margin);
  for (double step : {0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001}) {
    const double low = std::max(0.0, std::floor(lowWanted / step + 1e-9) * step);
    const double high = std::min(1.0, std::ceil(highWanted / step - 1e-9) * step);
    if ((high - low) / step > 10.5) break;
    axis = {low, std::max(high, low + step), step};
  }
  // A zoom that leaves out less than a third of the range is not worth a
  // broken axis: then 0 to 1 in tenths.
  if (axis.low < 0.3) return FAxis{};
  return axis;
}

// The height of F-measure `f` in a plotting area: the axis's low end at its
// bottom, its high end at its top (values outside are clipped to the area).
int fMeasureY(const cv::Rect& area, const FAxis& axis, double f) {
  const double t = std::clamp((f - axis.low) / (axis.high - axis.low), 0.0, 1.0);
  return area.y + area.height - static_cast<int>(std::lround(t * area.height));
}

std::string tickText(double v, double step) {
  const int decimals = step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
  char label[16];
  std::snprintf(label, sizeof label, "%.*f", decimals, v);
  return label;
}

// The F-measure axis of a plotting area: a grid line, a tick and a label
// at every step; a zoomed axis has a break mark at its foot and says its
// range at `note` (the text's lower left corner).
void drawFMeasureAxis(cv::Mat& image, const cv::Rect& area, const FAxis& axis, cv::Point note) {
  const int steps = static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
  for (int i = 0; i <= steps; ++i) {
    const double v = axis.low + i * axis.step;
    const int y = fMeasureY(area, axis, v);
    cv::line(image, cv::Point(area.x, y), cv::Point(area.x + area.width, y), kGrid, 1);
    cv::line(image, cv::Point(area.x - 5, y), cv::Point(area.x, y), kBlack, 1);
    centredText(image, tickText(v, axis.step), cv::Point(area.x - 27, y), kTickScale);
  }
  if (!axis.zoomed() || axis.low == 0) return;
  // Two slanted strokes across the axis just above its foot: the axis does
  // not start at 0.
  const int y = area.y + area.height - 12;
  cv::rectangle(image, cv::Rect(area.x - 6, y - 6, 13, 10), cv::Scalar::all(255), cv::FILLED);
  cv::line(image, cv::Point(area.x - 7, y + 2), cv::Point(area.x + 7, y - 4), kBlack, 1, cv::LINE_AA);
  cv::line(image, cv::Point(area.x - 7, y + 6), cv::Point(area.x + 7, y), kBlack, 1, cv::LINE_AA);
  char text[64];
  std::snprintf(text, sizeof text, "F-measure axis from %s to %s", tickText(axis.low, axis.step).c_str(),
                tickText(axis.high, axis.step).c_str());
  cv::putText(image, text, note, kFont, 0.42, cv::Scalar(40, 40, 160), 1, cv::LINE_AA);
}

void dashedLine(cv::Mat& image, cv::Point from, cv::Point to, const cv::Scalar& colour) {
  constexpr int kDash = 10;
  // Only x advances, so this suits level lines. A 30-pixel legend line gets dashes at 0 to 10 and
  // 20 to 30; min cuts the last dash at the end point.
  for (int x = from.x; x < to.x; x += 2 * kDash) {
    cv::line(image, cv::Point(x, from.y), cv::Point(std::min(x + kDash, to.x), to.y), colour, 2, cv::LINE_AA);
  }
}

// Where the values of a sweep go on its plot.
struct SweepAxes {
  cv::Rect area;
  FAxis f;
  double low = 0;
  double high = 1;
  bool whole = true;  // every value a whole number
  int x(double value) const {
    return area.x + static_cast<int>(std::lround((value - low) * area.width / (high - low)));
  }
  int y(double value) const { return fMeasureY(area, f, value); }
};

SweepAxes sweepAxes(const SweepResult& sweep) {
  SweepAxes axes;
  axes.area = cv::Rect(kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom);
  if (!sweep.points.empty()) {
    axes.low = sweep.points.front().value;
    for (const SweepPoint& p : sweep.points) axes.whole = axes.whole && p.value == std::floor(p.value);
    axes.high = std::max(sweep.points.back().value, axes.whole ? axes.low + 1 : axes.low + 1e-9);
  }
  std::vector<double> all = sweep.referenceFMeasures;
  for (const SweepPoint& p : sweep.points) all.insert(all.end(), p.fMeasures.begin(), p.fMeasures.end());
  axes.f = fAxisFor(all);
  return axes;
}

// The value axis: a grid line, a tick and a label for the values one by
// one (for one in so many when there are many).
void valueTick(cv::Mat& plot, const SweepAxes& axes, double v) {
  const cv::Rect& area = axes.area;
  const int x = axes.x(v);
  cv::line(plot, cv::Point(x, area.y), cv::Point(x, area.y + area.height), kGrid, 1);
  cv::line(plot, cv::Point(x, area.y + area.height), cv::Point(x, area.y + area.height + 5), kBlack, 1);
  centredText(plot, sweepValueText(v), cv::Point(x, area.y + area.height + 18), kTickScale);
}

void drawValueAxis(cv::Mat& plot, const SweepAxes& axes, const SweepResult& sweep) {
  if (!axes.whole) {
    // Values with fractions: a tick at each swept value, one in so many
    // when there are many.
    const std::size_t step = sweep.points.size() > 20 ? (sweep.points.size() + 19) / 20 : 1;
    for (std::size_t i = 0; i < sweep.points.size(); i += step) valueTick(plot, axes, sweep.points[i].value);
    return;
  }
  const long low = std::lround(axes.low), high = std::lround(axes.high);
  const long step = (high - low) > 20 ? (high - low + 19) / 20 : 1;
  for (long v = low; v <= high; v += step) valueTick(plot, axes, static_cast<double>(v));
}

// A line per swept model (a NaN F-measure leaves a gap), a dashed one per
// reference.
void drawSweepLines(cv::Mat& plot, const SweepAxes& axes, const SweepResult& sweep) {
  for (std::size_t m = 0; m < sweep.models.size(); ++m) {
    const cv::Scalar colour = lineColour(m);
    bool havePrevious = false;
    cv::Point previous;
    for (const SweepPoint& p : sweep.points) {
      const double f = p.fMeasures[m];
      if (std::isnan(f)) {
        havePrevious = false;
        continue;
      }
      const cv::Point here(axes.x(p.value), axes.y(f));
      if (havePrevious) cv::line(plot, previous, here, colour, 2, cv::LINE_AA);
      cv::circle(plot, here, 3, colour, cv::FILLED, cv::LINE_AA);
      previous = here;
      havePrevious = true;
    }
  }
  const cv::Rect& area = axes.area;
  for (std::size_t r = 0; r < sweep.referenceFMeasures.size(); ++r) {
    if (std::isnan(sweep.referenceFMeasures[r])) continue;
    const int y = axes.y(sweep.referenceFMeasures[r]);
    dashedLine(plot, cv::Point(area.x, y), cv::Point(area.x + area.width, y), lineColour(sweep.models.size() + r));
  }
}

// The legend, right of the plotting area.
void drawSweepLegend(cv::Mat& plot, const cv::Rect& area, const SweepResult& sweep) {
  const int legendX = area.x + area.width + 20;
  int legendY = area.y + 10;
  auto legendEntry = [&](const std::string& name, const cv::Scalar& colour, bool dashed) {
    if (dashed) {
      dashedLine(plot, cv::Point(legendX, legendY), cv::Point(legendX + 30, legendY), colour);
    } else {
      cv::line(plot, cv::Point(legendX, legendY), cv::Point(legendX + 30, legendY), colour, 2, cv::LINE_AA);
      cv::circle(plot, cv::Point(legendX + 15, legendY), 3, colour, cv::FILLED, cv::LINE_AA);
    }
    cv::putText(plot, name, cv::Point(legendX + 38, legendY + 5), kFont, kTickScale, kBlack, 1, cv::LINE_AA);
    legendY += 24;
  };
  for (std::size_t m = 0; m < sweep.models.size(); ++m) legendEntry(sweep.models[m], lineColour(m), false);
  for (std::size_t r = 0; r < sweep.referenceModels.size(); ++r) {
    legendEntry(sweep.referenceModels[r], lineColour(sweep.models.size() + r), true);
  }
}

// The chart's sizes, from its names and its numbers of groups and models.
struct ChartLayout {
  static constexpr int kBar = 18;          // width of one bar
  static constexpr int kGroupGap = 22;     // between two groups
  static constexpr int kOverallGap = 40;   // before the overall group
  static constexpr int kPlotHeight = 420;  // the plotting area
  static constexpr int kChartTop = 70;     // the title and the legend's heading
  int legendNameWidth = 0;  // the legend: a swatch, the model's name, its overall figure
  int models = 0;
  int groups = 0;  // the categories and the overall group
  int groupWidth = 0;
  std::vector<std::string> labels;  // the groups' names
  std::vector<std::vector<std::string>> wrapped;  // each name's lines; empty: turned upright
  FAxis f;
  int width = 0;
  int height = 0;
  cv::Rect area;

  int groupLeft(int g) const {
    const bool overall = g == groups - 1;
    return area.x + kGroupGap + g * (groupWidth + kGroupGap) + (overall ? kOverallGap - kGroupGap : 0);
  }
};

int widestText(const std::vector<std::string>& texts, int extra) {
  int widest = 0;
  for (const std::string& text : texts) {
    int baseline = 0;
    widest = std::max(widest, cv::getTextSize(text, kFont, kTickScale, 1, &baseline).width + extra);
  }
  return widest;
}

int textWidth(const std::string& text) {
  int baseline = 0;
  return cv::getTextSize(text, kFont, kTickScale, 1, &baseline).width;
}

// A name in lines at most `width` wide, broken between words and where a
// lower-case letter or digit meets a capital ("intermittentObjectMotion");
// nothing when a piece alone is wider.
std::vector<std::string> wrapName(const std::string& name, int width) {
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool breakBefore = i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
                             (std::islower(static_cast<unsigned char>(name[i - 1])) ||
                              std::isdigit(static_cast<unsigned char>(name[i - 1])));
    if ((c == ' ' || c == '_' || c == '-' || breakBefore) && !piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
    if (c != ' ') piece += c;
  }
  if (!piece.empty()) pieces.push_back(piece);
  std::vector<std::string> lines;
  for (const std::string& p : pieces) {
    if (textWidth(p) > width) return {};
    if (!lines.empty() && textWidth(lines.back() + p) <= width) {
      lines.back() += p;
    } else {
      lines.push_back(p);
    }
  }
  return lines;
}

ChartLayout chartLayout(const CategoryChart& chart) {
  ChartLayout l;
  l.legendNameWidth = widestText(chart.models, 12);
  const int legendWidth = 32 + l.legendNameWidth + 70;
  l.models = static_cast<int>(chart.models.size());
  l.groups = static_cast<int>(chart.categories.size()) + 1;
  l.groupWidth = std::max(l.models, 1) * ChartLayout::kBar;
  // Room under the area for the longest name, upright.
  l.labels = chart.categories;
  l.labels.push_back("overall");
  // Names wrapped under their groups where they fit in lines, upright
  // where a word alone is wider than its group.
  int labelLength = 0;
  for (const std::string& name : l.labels) {
    l.wrapped.push_back(wrapName(name, l.groupWidth + ChartLayout::kGroupGap - 4));
    labelLength = std::max(labelLength, l.wrapped.back().empty() ? textWidth(name)
                                                                 : static_cast<int>(l.wrapped.back().size()) * 16);
  }
  std::vector<double> all = chart.overall;
  for (const std::vector<double>& perModel : chart.fMeasures) all.insert(all.end(), perModel.begin(), perModel.end());
  l.f = fAxisFor(all);
  const int areaWidth = l.groups * l.groupWidth + (l.groups - 1) * ChartLayout::kGroupGap +
                        (ChartLayout::kOverallGap - ChartLayout::kGroupGap) + 2 * ChartLayout::kGroupGap;
  l.width = std::max(kLeft + areaWidth + legendWidth, 640);
  l.height = ChartLayout::kChartTop + ChartLayout::kPlotHeight + labelLength + 50;
  l.area = cv::Rect(kLeft, ChartLayout::kChartTop, areaWidth, ChartLayout::kPlotHeight);
  return l;
}

// A bar's value in small upright type, white on the bar or black above it.
void verticalValue(cv::Mat& image, const std::string& text, cv::Point centre, bool onBar) {
  constexpr double kScale = 0.36;
  int baseline = 0;
  const cv::Size size = cv::getTextSize(text, kFont, kScale, 1, &baseline);
  cv::Mat strip(size.height + baseline + 2, size.width + 4, CV_8UC3);
  cv::Mat under = image(cv::Rect(centre.x - strip.rows / 2, centre.y - strip.cols / 2, strip.rows, strip.cols) &
                        cv::Rect(0, 0, image.cols, image.rows));
  if (under.rows != strip.cols || under.cols != strip.rows) return;
  cv::rotate(under, strip, cv::ROTATE_90_CLOCKWISE);
  cv::putText(strip, text, cv::Point(2, size.height + 1), kFont, kScale, onBar ? cv::Scalar::all(255) : kBlack, 1,
              cv::LINE_AA);
  cv::Mat turned;
  cv::rotate(strip, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
  turned.copyTo(under);
}

// Each group's bars with their values, and its name under the group:
// wrapped in lines, or upright where a word does not fit.
void drawGroups(cv::Mat& image, const ChartLayout& l, const CategoryChart& chart) {
  const cv::Rect& area = l.area;
  for (int g = 0; g < l.groups; ++g) {
    const bool overall = g == l.groups - 1;
    const int left = l.groupLeft(g);
    for (int m = 0; m < l.models; ++m) {
      const double f = overall ? chart.overall[static_cast<std::size_t>(m)]
                               : chart.fMeasures[static_cast<std::size_t>(m)][static_cast<std::size_t>(g)];
      if (std::isnan(f)) continue;
      const int top = fMeasureY(area, l.f, f);
      const cv::Rect bar(left + m * ChartLayout::kBar, top, ChartLayout::kBar - 2, area.y + area.height - top);
      cv::rectangle(image, bar, lineColour(static_cast<std::size_t>(m)), cv::FILLED);
      // The bar's value, upright, inside the bar's top where it is tall
      // enough, else above it.
      char value[16];
      std::snprintf(value, sizeof value, "%.3f", f);
      const int length = textWidth(value) + 6;
      const int middle = bar.height > length + 4 ? top + 2 + length / 2 : top - 2 - length / 2;
      if (middle - length / 2 >= 0) {
        verticalValue(image, value, cv::Point(bar.x + bar.width / 2, middle), bar.height > length + 4);
      }
    }
    const std::string& name = l.labels[static_cast<std::size_t>(g)];
    const std::vector<std::string>& lines = l.wrapped[static_cast<std::size_t>(g)];
    if (lines.empty()) {
      verticalText(image, name, cv::Point(left + l.groupWidth / 2, area.y + area.height + 8 + textWidth(name) / 2),
                   kTickScale);
      continue;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      centredText(image, lines[i], cv::Point(left + l.groupWidth / 2, area.y + area.height + 14 + static_cast<int>(i) * 16),
                  kTickScale);
    }
  }
}

// The legend: per model a swatch, its name and its overall figure, where
// it can be read.
void drawChartLegend(cv::Mat& image, const ChartLayout& l, const CategoryChart& chart) {
  const int legendX = l.area.x + l.area.width + 20;
  int legendY = l.area.y + 10;
  cv::putText(image, "overall", cv::Point(legendX + 32 + l.legendNameWidth, legendY - 14), kFont, kTickScale, kBlack,
              1, cv::LINE_AA);
  legendY += 6;
  for (int m = 0; m < l.models; ++m) {
    cv::rectangle(image, cv::Rect(legendX, legendY - 6, 24, 12), lineColour(static_cast<std::size_t>(m)), cv::FILLED);
    const double overall = chart.overall[static_cast<std::size_t>(m)];
    char value[32];
    if (std::isnan(overall)) {
      std::snprintf(value, sizeof value, "n/a");
    } else {
      std::snprintf(value, sizeof value, "%.3f", overall);
    }
    cv::putText(image, chart.models[static_cast<std::size_t>(m)], cv::Point(legendX + 32, legendY + 5), kFont,
                kTickScale, kBlack, 1, cv::LINE_AA);
    cv::putText(image, value, cv::Point(legendX + 32 + l.legendNameWidth, legendY + 5), kFont, kTickScale, kBlack, 1,
                cv::LINE_AA);
    legendY += 24;
  }
}

}  // namespace

cv::Mat drawSweepPlot(const SweepResult& sweep) {
  cv::Mat plot(kHeight, kWidth, CV_8UC3, cv::Scalar::all(255));
  const SweepAxes axes = sweepAxes(sweep);
  const cv::Rect& area = axes.area;
  drawFMeasureAxis(plot, area, axes.f, cv::Point(8, kHeight - 8));
  drawValueAxis(plot, axes, sweep);
  cv::rectangle(plot, area, kBlack, 1);

  centredText(plot, sweep.title.empty() ? "F-measure against the swept value" : sweep.title,
              cv::Point(kWidth / 2, kTop / 2), 0.65, 1);
  centredText(plot, sweep.parameter, cv::Point(area.x + area.width / 2, kHeight - 22), kLabelScale);
  verticalText(plot, "F-measure", cv::Point(22, area.y + area.height / 2), kLabelScale);

  drawSweepLines(plot, axes, sweep);
  drawSweepLegend(plot, area, sweep);
  return plot;
}

cv::Mat drawCategoryChart(const CategoryChart& chart) {
  const ChartLayout l = chartLayout(chart);
  cv::Mat image(l.height, l.width, CV_8UC3, cv::Scalar::all(255));
  const cv::Rect& area = l.area;
  drawFMeasureAxis(image, area, l.f, cv::Point(area.x, area.y - 8));
  drawGroups(image, l, chart);
  // A rule between the categories and the overall group.
  const int split = area.x + ChartLayout::kGroupGap + (l.groups - 1) * (l.groupWidth + ChartLayout::kGroupGap) +
                    (ChartLayout::kOverallGap - ChartLayout::kGroupGap) / 2 - ChartLayout::kGroupGap / 2;
  cv::line(image, cv::Point(split, area.y), cv::Point(split, area.y + area.height), cv::Scalar::all(150), 1);
  cv::rectangle(image, area, kBlack, 1);

  centredText(image, chart.title.empty() ? "F-measure per category" : chart.title, cv::Point(l.width / 2, 28), 0.65,
              1);
  centredText(image, "category", cv::Point(area.x + area.width / 2, l.height - 18), kLabelScale);
  verticalText(image, "F-measure", cv::Point(22, area.y + area.height / 2), kLabelScale);
  drawChartLegend(image, l, chart);
  return image;
}

}  // namespace scenescore
