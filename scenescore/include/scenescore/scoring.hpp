#pragma once
// One pass over a sequence: every model fed every frame up to the last
// counted one (to the last picture when masks are saved), every counted
// frame scored.

#include "scenescore/model_runs.hpp"
#include "scenescore/report.hpp"
#include "scenescore/sequence.hpp"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace scenescore {

// The six models' rows, in the table's order (average raw and cleaned,
// codebook raw and cleaned, MOG2, KNN).
constexpr int kModelCount = 6;
// The workbench's four masks, the ones a sweep varies.
constexpr int kSweptCount = 4;
const char* modelName(int model);
// The folder name a model's saved masks go in ("average-raw", ..., "MOG2").
std::string modelFolderName(int model);

// Another method's masks for one sequence: FOLDER/bin000001.png ..., one
// per input picture; a pixel of 255 is foreground, any other value
// background (as for the models' own masks).
struct ResultsSource {
  std::string name;    // the row's name
  std::string folder;  // where bin%06d.png lie
};
std::string resultsMaskPath(const std::string& folder, int number);
// A results mask as 8-bit grey (a colour or 16-bit picture is converted the
// library's way); missing, unreadable or of another size than `frameSize`
// is bad input.
cv::Mat readResultsMask(const std::string& path, cv::Size frameSize);
// Writes `mask` as FOLDER/bin%06d.png holding only 0 and 255 (255 where
// the mask is 255); `scratch` is reused. Throws BadInput.
void saveMask(const std::string& folder, int number, const cv::Mat& mask, cv::Mat& scratch);
// Makes the folder and its parents, or throws BadInput.
void makeFolders(const std::string& folder);

struct ScoreOptions {
  // Scored as extra rows after the six models.
  std::vector<ResultsSource> results;
  // Empty, or one folder per model (kModelCount): every input picture's
  // mask written there as bin%06d.png, 0 or 255. Then every picture of the
  // sequence is played, not only those up to the last counted one.
  std::vector<std::string> saveFolders;
  // Values of a sweep (the average high factor and every codebook side);
  // empty for none.
  std::vector<int> sweepValues;
};

struct VideoScore {
  // The six models' rows with the given numbers, then the results' rows.
  // In a sweep the four workbench rows hold no counts.
  std::vector<ModelRow> rows;
  // With sweep values: kSweptCount counts per value, value after value.
  std::vector<Confusion> sweepCounts;
  int framesPlayed = 0;
};

// Scores one sequence. `progress` (may be empty) is told the number of
// pictures played so far after each one. Throws BadInput for a bad picture,
// truth or results mask, or a mask that cannot be written.
VideoScore scoreVideo(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                      const ScoreOptions& options, const std::function<void(int)>& progress);
// The number of pictures scoreVideo plays.
int picturesPlayed(const Sequence& sequence, const ScoreOptions& options);

// The six rows of the table, in its order. `progress` gets the bar when it
// is a terminal (may be null). Throws BadInput for a bad frame or truth.
std::vector<ModelRow> scoreModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                                  std::FILE* progress);

// The values a sweep runs without a range of its own: the average model's
// high factor, and every codebook side at once, from kSweepFirst to
// kSweepLast in steps of 1.
constexpr int kSweepFirst = 1;
constexpr int kSweepLast = 15;
std::vector<int> defaultSweepValues();
// A sweep over `values` with no F-measures yet: its parameter, the four
// swept models and a point per value.
SweepResult sweepShape(const std::vector<int>& values);
// The sweep of one sequence scored with `values` as its sweep values: per
// value the F-measure of each swept model's counts, and every other row
// (MOG2, KNN, results) as a reference.
SweepResult sweepOf(const VideoScore& score, const std::vector<int>& values);

// The sweep over `values` (defaultSweepValues() when empty) of the
// workbench's four masks, learned once with `settings`; MOG2 and KNN as
// references.
struct SweepRun {
  SweepResult sweep;
};
SweepRun sweepModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings, std::FILE* progress,
                     const std::vector<int>& values = {});

}  // namespace scenescore
