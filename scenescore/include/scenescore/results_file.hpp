#pragma once
// The results of a scenescore run as one structure, and its JSON file
// (--json): written by a run, read back by --compare and by the merge of a
// run split into parts. docs/scenescore.md ("The results file") documents
// the file; this header is its C++ form.
//
// What is stored is what cannot be recomputed: per work unit (one video
// under one setting of the swept numbers; a run without a sweep has one
// setting, so its units are its videos) and per row the confusion counts
// summed over the unit's counted frames, as integers, and the model's time.
// Every figure, mean, best value and rank is a function of those counts and
// is recomputed from them exactly as the table computes it, so a run's
// parts, merged, give the figures of the whole run bit for bit. The file
// also holds the figures and the ranking (written for scripts; a reader
// recomputes them and does not trust them).
//
// A run is identified by RunIdentity: two files are parts of one run when
// their identities are equal.

#include "scenescore/confusion.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scenescore {

// "format" and "version" of the file. The version changes when a reader of
// the previous version could misread the file; adding a member does not
// change it (readers pass over members they do not know).
extern const char* const kResultsFormat;  // "scenescore-results"
constexpr int kResultsVersion = 1;

// The program's version, as in the package ("1.0.0").
const char* programVersion();

// A number of the run and its value: the workbench's ten ("startcapture",
// "endcapture", "HighAvg", "LowAvg", "HighCB_Y", "LowCB_Y", "HighCB_U",
// "LowCB_U", "HighCB_V", "LowCB_V") in that order.
struct NamedNumber {
  std::string name;
  double value = 0;
  bool operator==(const NamedNumber& o) const { return name == o.name && value == o.value; }
};

// A library model's parameter given with --set, "MODEL.PARAM" = value
// (booleans as 0 and 1). Only parameters that differ from the library's
// default are listed, in the order of the model catalogue.
struct ParameterValue {
  std::string model;  // "MOG2"
  std::string name;   // "varThreshold"
  double value = 0;
  bool operator==(const ParameterValue& o) const { return model == o.model && name == o.name && value == o.value; }
};

// One swept number. `name` is a workbench number ("HighAvg"), a library
// parameter ("MOG2.varThreshold"), or "factor" for --sweep without a name
// (the average model's high factor and every codebook side at once).
struct SweepAxis {
  std::string name;
  std::vector<double> values;       // in the order swept (increasing)
  std::vector<std::string> models;  // the rows whose masks depend on it, in row order
  bool operator==(const SweepAxis& o) const { return name == o.name && values == o.values && models == o.models; }
};

// A row of the table: a model of the catalogue ("average-raw", ...,
// "LSBP") or another method's masks (--results NAME=DIR).
struct RowSource {
  std::string name;    // catalogue name, or the results row's name
  std::string label;   // as the table prints it ("average raw")
  std::string folder;  // results rows: the folder of the masks; models: empty
  bool operator==(const RowSource& o) const { return name == o.name && label == o.label && folder == o.folder; }
};

// A video of the run (a single sequence is one video with empty category
// and name).
struct VideoInfo {
  std::string category;
  std::string name;
  std::string path;       // the video's folder as the run named it
  int firstCounted = 0;   // temporalROI.txt, pictures numbered from 1
  int lastCounted = 0;
  int width = 0;
  int height = 0;
  int pictures = 0;       // pictures a unit of this video plays
  bool operator==(const VideoInfo& o) const {
    return category == o.category && name == o.name && path == o.path && firstCounted == o.firstCounted &&
           lastCounted == o.lastCounted && width == o.width && height == o.height && pictures == o.pictures;
  }
};

// Everything that makes two runs the same run.
struct RunIdentity {
  std::string mode;                     // "sequence" or "dataset"
  std::string root;                     // the sequence folder or the tree, as given
  std::vector<RowSource> rows;          // in the table's order: the models, then the results rows
  std::vector<NamedNumber> numbers;     // the workbench's ten numbers
  int learn = 0;                        // --learn N; 0: the workbench's own window
  std::vector<ParameterValue> parameters;
  std::vector<SweepAxis> sweeps;        // none, one, or two (a grid: every pair)
  std::vector<VideoInfo> videos;        // every video of the run, in order (skipped ones too)
  std::string version;                  // programVersion() of the program that ran
  bool perFrame = false;                // per-frame counts are kept
  bool operator==(const RunIdentity& o) const;
  bool operator!=(const RunIdentity& o) const { return !(*this == o); }
};

// The number of settings of a run: the product of its sweeps' value counts
// (1 without a sweep). Setting s gives sweep 0 the value
// values[s / count(1)] and sweep 1 values[s % count(1)]: the first sweep
// varies slowest.
int settingCount(const RunIdentity& run);
std::vector<double> settingValues(const RunIdentity& run, int setting);

// The counts of one counted frame.
struct FrameCounts {
  int frame = 0;  // picture number, from 1
  Confusion counts;
};

// One row in one unit.
struct RowCounts {
  Confusion counts;          // summed over the unit's counted frames (hard shadow included)
  double msPerFrame = 0;     // the model's time per picture played; NaN for results rows
  std::vector<FrameCounts> frames;  // per counted frame, when the run keeps them
};

// One video under one setting.
struct UnitResult {
  int video = 0;    // index into RunIdentity::videos
  int setting = 0;  // index of the setting, see settingValues
  int framesCounted = 0;
  int picturesPlayed = 0;
  std::vector<RowCounts> rows;  // one per RunIdentity::rows, same order
};

// A video left out with --skip-bad (no unit of it is stored).
struct SkippedVideo {
  int video = 0;
  std::string problem;  // the line printed for it
};

struct ShardInfo {
  int index = 1;  // 1 ... count
  int count = 1;
};

struct ResultsFile {
  RunIdentity run;
  std::optional<ShardInfo> shard;  // a part of a split run
  // The command line that reports the run (the run's own arguments but
  // --shard, --json, --jobs and --threads): what a merge of the parts prints
  // is what this command line prints.
  std::vector<std::string> arguments;
  // The units held, ordered by (video, setting); a whole run holds one for
  // every video not skipped and every setting.
  std::vector<UnitResult> units;
  std::vector<SkippedVideo> skipped;
  double seconds = 0;  // wall time of the run (of this part)
};

class ResultsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The JSON text of `results` (see the page): the stored members, then the
// derived figures and ranking. Deterministic: the same results give the
// same bytes.
std::string resultsJson(const ResultsFile& results);
// Reads a file written by resultsJson. Throws ResultsFileError naming what
// is wrong (syntax with line and column, a missing or mistyped member, an
// unknown format or a newer version, counts that do not fit).
ResultsFile parseResultsJson(const std::string& text);
// Reads and parses `path`; the error names the file.
ResultsFile readResultsFile(const std::string& path);

}  // namespace scenescore
