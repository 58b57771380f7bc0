#pragma once
// The models scenescore knows, under the names used everywhere (the
// table's choice with --models, the results file, the --save-masks folders,
// --set and --sweep), their parameters, and the words of the command line
// that name them:
//   the workbench's four masks: average-raw, average-cleaned, codebook-raw,
//     codebook-cleaned (their numbers are the workbench's eight, set on the
//     command line as for scenelearn);
//   the library's subtractors: MOG2 and KNN (video module), MOG, GMG, CNT,
//     GSOC and LSBP (the contrib module bgsegm), each with its parameters
//     mapped onto the library's creation arguments and setters.
//
// Every function that reads a word of the command line throws
// CatalogueError with one line that names what is wrong and the valid
// names or the range.

#include "scenescore/results_file.hpp"
#include "scenelearn/settings.hpp"

#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace scenescore {

class CatalogueError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class ParameterKind { Integer, Real, Boolean };

// A number one can set or sweep: a library parameter, or one of the
// workbench's eight. Booleans are 0 or 1.
struct ParameterSpec {
  const char* name;
  ParameterKind kind;
  double minimum;  // inclusive
  double maximum;  // inclusive
  double defaultValue;
};

struct ModelEntry {
  const char* name;   // "average-raw", "MOG2", ...
  const char* label;  // as the table prints it: "average raw", "MOG2"
  bool workbench;     // one of the workbench's four masks
  std::vector<ParameterSpec> parameters;  // library models only; in the order listed
};

// Every model, in the table's order.
const std::vector<ModelEntry>& modelCatalogue();
// Null when there is no model of that name (names are case-sensitive).
const ModelEntry* findModel(const std::string& name);
// The models of a run without --models: the workbench's four, MOG2, KNN.
std::vector<std::string> defaultModels();
// "average-raw, average-cleaned, ..., LSBP".
std::string modelNamesText();

// --models LIST: comma-separated names, each once, put in the table's
// order; "none" for no model at all (an empty list).
std::vector<std::string> parseModelList(const std::string& list);

// --set MODEL.PARAM=VALUE, checked against the model's parameter: its kind
// (a whole number, a number, or 0/1, true/false for booleans) and range.
ParameterValue parseParameterSetting(const std::string& text);
// The setting of one parameter checked; `what` names it in the error.
void checkParameterValue(const ParameterSpec& parameter, double value, const std::string& what);
// Null when `model` has no parameter `name`.
const ParameterSpec* findParameter(const ModelEntry& model, const std::string& name);

// The values of every parameter of a library model: the defaults, with the
// settings of that model applied (a later setting of the same parameter
// wins).
std::vector<double> parameterValues(const ModelEntry& model, const std::vector<ParameterValue>& settings);
// The settings that differ from their defaults, one per parameter, in the
// catalogue's order: what the header and the results file list.
std::vector<ParameterValue> changedParameters(const std::vector<ParameterValue>& settings);

// The workbench's eight numbers, as --sweep names them: HighAvg, LowAvg,
// HighCB_Y, LowCB_Y, HighCB_U, LowCB_U, HighCB_V, LowCB_V.
const std::vector<ParameterSpec>& workbenchNumbers();
// The number of that name in `settings`; sets it. `name` must be one of the
// eight.
double workbenchNumber(const scenelearn::WorkbenchSettings& settings, const std::string& name);
void setWorkbenchNumber(scenelearn::WorkbenchSettings& settings, const std::string& name, double value);
// The ten numbers of a run for the results file (startcapture, endcapture,
// then the eight).
std::vector<NamedNumber> runNumbers(const scenelearn::WorkbenchSettings& settings);

// --sweep NAME=A:B[:S]: a workbench number or MODEL.PARAM swept from A to B
// in steps of S (1 when left out), at most kMostNamedSweepValues values, each in
// the number's range and of its kind. `models` of the result are the models
// of `chosen` that the number affects (possibly none).
constexpr int kMostNamedSweepValues = 1000;
SweepAxis parseSweepAxis(const std::string& text, const std::vector<std::string>& chosen);
// Whether the named sweep changes the masks of `model`: workbench numbers
// act on their own model's two masks, MODEL.PARAM on MODEL, "factor" on all
// four workbench masks.
bool sweepAffects(const std::string& sweep, const std::string& model);

// A library subtractor built with these parameter values (from
// parameterValues), fed frames in order.
class LibraryModel {
 public:
  LibraryModel(const ModelEntry& model, const std::vector<double>& values);
  // The mask of the next frame: 255 foreground, 127 a shadow (MOG2 and KNN
  // with detectShadows; scored as background), 0 background. The masks are
  // the same whatever runs beside the model and for any number of the
  // library's threads.
  void feed(const cv::Mat& frame, cv::Mat& mask);
  const ModelEntry& catalogued() const { return *entry_; }

 private:
  const ModelEntry* entry_;
  cv::Ptr<cv::BackgroundSubtractor> subtractor_;
  double learningRate_ = -1;
  // The random generator's state this model draws from (see feed()); the
  // same start for every model, as in a fresh process.
  std::uint64_t rngState_ = 0xffffffff;
  bool serial_ = false;  // runs on the calling thread only (see feed())
};

}  // namespace scenescore
