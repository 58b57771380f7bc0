#pragma once
// What scenescore prints: the table of figures per model (or the same as
// CSV), the sweep's F-measures, and the progress bar.

#include "scenescore/confusion.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace scenescore {

struct ModelRow {
  std::string model;       // "average raw", ...
  Confusion counts;        // summed over the counted frames
  double msPerFrame = 0;   // the model's own time per frame read, milliseconds
};

// Columns: model, recall, specificity, FPR, FNR, PWC (percent), precision,
// F-measure, ms/frame. A NaN figure prints as "n/a" in the table and as
// "nan" in CSV.
std::string formatTable(const std::vector<ModelRow>& rows);
std::string formatCsv(const std::vector<ModelRow>& rows);

// One line of a sweep: the parameter value and each model's F-measure.
struct SweepPoint {
  double value = 0;
  std::vector<double> fMeasures;  // one per swept model, in the order of the names
};
struct SweepResult {
  std::string parameter;            // what the value is
  std::string title;                // of the plot; empty: "F-measure against the swept value"
  std::vector<std::string> models;  // swept models
  std::vector<SweepPoint> points;   // in increasing value
  // Models not swept, with their one F-measure each (MOG2, KNN, results).
  std::vector<std::string> referenceModels;
  std::vector<double> referenceFMeasures;
  // How many of the first references are library models with their
  // default settings (said beside their F-measures).
  std::size_t defaultReferences = 2;
};

// A swept value as printed: the fewest digits that give it back ("16",
// "0.25").
std::string sweepValueText(double value);

// The decimals that show model `m`'s best F-measure apart from every other
// value's that differs from it (at least 4, at most 17).
int sweepDigits(const SweepResult& sweep, std::size_t m);

// The table (or CSV) of F-measure per value; each model's column with its
// sweepDigits. CSV: the references as columns of their own, the same value on
// every line.
std::string formatSweep(const SweepResult& sweep, bool csv);
// "best for MODEL: VALUE (F-measure F)" per model, F with sweepDigits; the
// lowest value wins a tie, and the values it ties with are named; "n/a" when
// every F-measure is NaN.
std::string formatSweepBest(const SweepResult& sweep);

// A bar on one line of a terminal, redrawn in place and never wider than
// the terminal (asked on every redraw, so a resized window is followed);
// silent when the stream is not a terminal. One bar at a time is shown.
class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, long long total);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // `done` of the total; `note` goes after the counts (may be empty).
  void update(long long done, const std::string& note = "");
  // Clears the line (also done by the destructor).
  void finish();

  // Clears the bar being shown, if any; safe inside a signal handler.
  static void clearFromSignal();

 private:
  void put(const std::string& text) const;

  std::FILE* stream_;
  bool active_;
  long long total_;
  int fd_ = -1;  // the stream's terminal, a descriptor of the bar's own
};

// The line of a bar for a terminal `columns` wide: "[###   ] done/total
// unit note", the bar shortened (down to nothing) and then the text cut so
// that the line never reaches the last column.
std::string progressLine(long long done, long long total, const std::string& unit, const std::string& note,
                         int columns);

}  // namespace scenescore
