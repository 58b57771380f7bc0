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
  int value = 0;
  std::vector<double> fMeasures;  // one per swept model, in the order of the names
};
struct SweepResult {
  std::string parameter;            // what the value is
  std::vector<std::string> models;  // swept models
  std::vector<SweepPoint> points;   // in increasing value
};

// The table (or CSV) of F-measure per value.
std::string formatSweep(const SweepResult& sweep, bool csv);
// "best for MODEL: VALUE (F-measure F)" per model; the lowest value wins a
// tie; "n/a" when every F-measure is NaN.
std::string formatSweepBest(const SweepResult& sweep);

// A bar on one line of a terminal, redrawn in place; silent when the stream
// is not a terminal.
class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, int total);
  ~ProgressBar();
  void update(int done);
  // Clears the line (also done by the destructor).
  void finish();

 private:
  std::FILE* stream_;
  bool active_;
  int total_;
};

}  // namespace scenescore
