/*
 * Holds the table of models and their numbers, and turns command text into checked values and
 * working background subtractors. Setting and sweep text is split, its name looked up, its value
 * read and then checked against the kind and range in the table; text that fails throws a
 * CatalogueError quoting it. parameterValues lays out a model's values in the order of its
 * parameters, the order LibraryModel expects. Catalogue entries are handed out as pointers into
 * one shared list. A LibraryModel keeps its state from frame to frame, so a video's frames must be
 * fed in order.
 */
#include "scenescore/catalogue.hpp"

#include <opencv2/bgsegm.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace scenescore {
namespace {

using K = ParameterKind;

// Whole numbers up to this, for counts of frames and the like.
constexpr double kBig = 1e6;

// Every library model learns at the rate it chooses itself (-1) unless told
// a rate from 0 (no learning) to 1 (the last frame only).
const ParameterSpec kLearningRate{"learningRate", K::Real, -1, 1, -1};

// A parameter row reads name, kind, minimum, maximum, default: nMixtures is a whole number from 1
// to 100, 5 unless set. The true flag marks the workbench's own models, which have no parameters
// here because their numbers are in kWorkbenchNumbers. The order of entries matters, as
// parseModelList and changedParameters return their results in it.
std::vector<ModelEntry> buildCatalogue() {
  // These two modes are the lower and upper bound of mc for GSOC and LSBP below.
  const int none = cv::bgsegm::LSBP_CAMERA_MOTION_COMPENSATION_NONE;
  const int lk = cv::bgsegm::LSBP_CAMERA_MOTION_COMPENSATION_LK;
  return {
      {"average-raw", "average raw", true, {}},
      {"average-cleaned", "average cleaned", true, {}},
      {"codebook-raw", "codebook raw", true, {}},
      {"codebook-cleaned", "codebook cleaned", true, {}},
      {"MOG2", "MOG2", false,
       {{"history", K::Integer, 1, kBig, 500},
        {"varThreshold", K::Real, 0, kBig, 16},
        {"detectShadows", K::Boolean, 0, 1, 1},
        {"nMixtures", K::Integer, 1, 100, 5},
        {"backgroundRatio", K::Real, 0, 1, 0.9},
        {"varThresholdGen", K::Real, 0, kBig, 9},
        {"varInit", K::Real, 0, kBig, 15},
        {"varMin", K::Real, 0, kBig, 4},
        {"varMax", K::Real, 0, kBig, 75},
        {"complexityReductionThreshold", K::Real, 0, 1, 0.05},
        {"shadowThreshold", K::Real, 0, 1, 0.5},
        kLearningRate}},
      {"KNN", "KNN", false,
       {{"history", K::Integer, 1, kBig, 500},
        {"dist2Threshold", K::Real, 0, 1e9, 400},
        {"detectShadows", K::Boolean, 0, 1, 1},
        {"nSamples", K::Integer, 1, 1000, 7},
        {"kNNSamples", K::Integer, 1, 1000, 2},
        {"shadowThreshold", K::Real, 0, 1, 0.5},
        kLearningRate}},
      {"MOG", "MOG", false,
       {{"history", K::Integer, 1, kBig, 200},
        {"nMixtures", K::Integer, 1, 100, 5},
        {"backgroundRatio", K::Real, 0, 1, 0.7},
        {"noiseSigma", K::Real, 0, kBig, 0},
        kLearningRate}},
      {"GMG", "GMG", false,
       {{"initializationFrames", K::Integer, 1, kBig, 120},
        {"decisionThreshold", K::Real, 0, 1, 0.8},
        {"maxFeatures", K::Integer, 1, 1000, 64},
        {"defaultLearningRate", K::Real, 0, 1, 0.025},
        {"quantizationLevels", K::Integer, 1, 255, 16},
        {"backgroundPrior", K::Real, 0, 1, 0.8},
        {"smoothingRadius", K::Integer, 0, 100, 7},
        {"updateBackgroundModel", K::Boolean, 0, 1, 1},
        kLearningRate}},
      {"CNT", "CNT", false,
       {{"minPixelStability", K::Integer, 1, kBig, 15},
        {"useHistory", K::Boolean, 0, 1, 1},
        {"maxPixelStability", K::Integer, 1, kBig, 15 * 60},
        {"isParallel", K::Boolean, 0, 1, 1},
        kLearningRate}},
      {"GSOC", "GSOC", false,
       {{"mc", K::Integer, double(none), double(lk), double(none)},
        {"nSamples", K::Integer, 1, 1000, 20},
        {"replaceRate", K::Real, 0, 1, 0.003},
        {"propagationRate", K::Real, 0, 1, 0.01},
        {"hitsThreshold", K::Integer, 1, kBig, 32},
        {"alpha", K::Real, 0, kBig, 0.01},
        {"beta", K::Real, 0, kBig, 0.0022},
        {"blinkingSupressionDecay", K::Real, 0, 1, 0.1},
        {"blinkingSupressionMultiplier", K::Real, 0, kBig, 0.1},
        {"noiseRemovalThresholdFacBG", K::Real, 0, 1, 0.0004},
        {"noiseRemovalThresholdFacFG", K::Real, 0, 1, 0.0008},
        kLearningRate}},
      {"LSBP", "LSBP", false,
       {{"mc", K::Integer, double(none), double(lk), double(none)},
        {"nSamples", K::Integer, 1, 1000, 20},
        {"LSBPRadius", K::Integer, 1, 1000, 16},
        {"Tlower", K::Real, 0, kBig, 2},
        {"Tupper", K::Real, 0, kBig, 32},
        {"Tinc", K::Real, 0, kBig, 1},
        {"Tdec", K::Real, 0, kBig, 0.05},
        {"Rscale", K::Real, 0, kBig, 10},
        {"Rincdec", K::Real, 0, kBig, 0.005},
        {"noiseRemovalThresholdFacBG", K::Real, 0, 1, 0.0004},
        {"noiseRemovalThresholdFacFG", K::Real, 0, 1, 0.0008},
        {"LSBPthreshold", K::Integer, 0, 32, 8},
        {"minCount", K::Integer, 1, 1000, 2},
        kLearningRate}},
  };
}

// workbenchNumber and setWorkbenchNumber work out the side and channel from the spelling of these
// names, so a name added here must follow the same pattern or be handled there.
const std::vector<ParameterSpec> kWorkbenchNumbers = {
    {"HighAvg", K::Real, 0, kBig, background::kDefaultHighScale},
    {"LowAvg", K::Real, 0, kBig, background::kDefaultLowScale},
    {"HighCB_Y", K::Integer, 0, kBig, 3},
    {"LowCB_Y", K::Integer, 0, kBig, 10},
    {"HighCB_U", K::Integer, 0, kBig, 1},
    {"LowCB_U", K::Integer, 0, kBig, 1},
    {"HighCB_V", K::Integer, 0, kBig, 1},
    {"LowCB_V", K::Integer, 0, kBig, 1},
};

std::string join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

std::string parameterNamesText(const ModelEntry& model) {
  std::vector<std::string> names;
  for (const ParameterSpec& p : model.parameters) names.push_back(p.name);
  return join(names);
}

// Workbench models are left out because they take no MODEL.PARAM setting.
std::string libraryModelNamesText() {
  std::vector<std::string> names;
  for (const ModelEntry& m : modelCatalogue()) {
    if (!m.workbench) names.push_back(m.name);
  }
  return join(names);
}

// The stream's default is six significant digits, so 0.0004 prints as it stands but the limit kBig
// prints as 1e+06.
std::string numberText(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// A whole text read as a number, or false.
bool readNumber(const std::string& text, double& value) {
  // strtod would skip leading blanks, so they are refused here; empty text is no number either.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
  char* end = nullptr;
  // strtod reports overflow through errno but does not clear it, so an old error would otherwise
  // look like a new one.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // The end must be the end of the text, so 5x fails, and isfinite turns away inf and nan, which
  // strtod accepts.
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// The value of `text` for `parameter`, or a CatalogueError naming `what`.
double readValue(const ParameterSpec& parameter, const std::string& text, const std::string& what) {
  // Only Boolean parameters take the words; their 0 and 1 go through the number reading below.
  if (parameter.kind == K::Boolean) {
    if (text == "true") return 1;
    if (text == "false") return 0;
  }
  // Only the form of the text is judged here: 2.5 for a whole number, or 2 for a Boolean, is
  // returned as read and left for checkParameterValue to refuse.
  double value = 0;
  if (!readNumber(text, value)) {
    const char* wanted = parameter.kind == K::Real ? "a number" : parameter.kind == K::Integer
                                                                      ? "a whole number"
                                                                      : "0, 1, true or false";
    throw CatalogueError(what + ": '" + text + "' is not " + wanted);
  }
  return value;
}

// MODEL.PARAM or a workbench number, resolved; `what` names the text.
struct NamedParameter {
  const ModelEntry* model = nullptr;  // null: a workbench number
  const ParameterSpec* parameter = nullptr;
};

NamedParameter resolveLibraryParameter(const std::string& name, const std::string& what) {
  // The first dot divides the name, so everything after it, further dots included, is the
  // parameter's name.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    throw CatalogueError(what + ": MODEL.PARAM expected (models with parameters: " + libraryModelNamesText() + ")");
  }
  const std::string modelName = name.substr(0, dot);
  const ModelEntry* model = findModel(modelName);
  // A workbench model such as average-raw exists but is refused like an unknown one, since it has
  // no parameters to set.
  if (!model || model->workbench) {
    throw CatalogueError(what + ": no model '" + modelName + "' with parameters (models with parameters: " +
                         libraryModelNamesText() + ")");
  }
  const std::string parameterName = name.substr(dot + 1);
  const ParameterSpec* parameter = findParameter(*model, parameterName);
  if (!parameter) {
    throw CatalogueError(what + ": " + modelName + " has no parameter '" + parameterName + "' (its parameters: " +
                         parameterNamesText(*model) + ")");
  }
  return {model, parameter};
}

const ParameterSpec* findWorkbenchNumber(const std::string& name) {
  for (const ParameterSpec& n : kWorkbenchNumbers) {
    if (name == n.name) return &n;
  }
  return nullptr;
}

std::vector<std::string> workbenchNumberNames() {
  std::vector<std::string> names;
  for (const ParameterSpec& n : kWorkbenchNumbers) names.push_back(n.name);
  return names;
}

// A workbench number's model prefix: "average" or "codebook".
const char* workbenchModelOf(const std::string& number) {
  // The prefix covers both the raw and the cleaned model, so HighAvg goes with average-raw and
  // average-cleaned.
  return number == "HighAvg" || number == "LowAvg" ? "average-" : "codebook-";
}

}  // namespace

// Built on the first call and never changed after, so pointers to its entries stay valid and can
// be compared or turned into indexes.
const std::vector<ModelEntry>& modelCatalogue() {
  static const std::vector<ModelEntry> catalogue = buildCatalogue();
  return catalogue;
}

// Names must match exactly, case included; null means there is no such model.
const ModelEntry* findModel(const std::string& name) {
  for (const ModelEntry& m : modelCatalogue()) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

// These names must be spelt as in the catalogue for findModel to find them.
std::vector<std::string> defaultModels() {
  return {"average-raw", "average-cleaned", "codebook-raw", "codebook-cleaned", "MOG2", "KNN"};
}

std::string modelNamesText() {
  std::vector<std::string> names;
  for (const ModelEntry& m : modelCatalogue()) names.push_back(m.name);
  return join(names);
}

// Returns the names in catalogue order whatever order they were given in: KNN,MOG2 comes back as
// MOG2, KNN. The word none gives an empty list only when it stands alone.
std::vector<std::string> parseModelList(const std::string& list) {
  if (list == "none") return {};
  std::vector<bool> chosen(modelCatalogue().size(), false);
  std::size_t begin = 0;
  for (;;) {
    // With no further comma find gives npos, which min turns into the end of the text. An empty
    // list or a trailing comma leaves an empty name, and that is refused as unknown.
    const std::size_t end = std::min(list.find(',', begin), list.size());
    const std::string name = list.substr(begin, end - begin);
    const ModelEntry* model = findModel(name);
    if (!model) {
      throw CatalogueError("--models: no model '" + name + "' (models: " + modelNamesText() + ", or none)");
    }
    // findModel returns a pointer into this same list, so the difference is the entry's index.
    const std::size_t index = static_cast<std::size_t>(model - modelCatalogue().data());
    if (chosen[index]) throw CatalogueError("--models: '" + name + "' given twice");
    chosen[index] = true;
    if (end == list.size()) break;
    begin = end + 1;
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i]) names.push_back(modelCatalogue()[i].name);
  }
  return names;
}

// The pointer returned lies inside `model` and is valid only as long as that entry is.
const ParameterSpec* findParameter(const ModelEntry& model, const std::string& name) {
  for (const ParameterSpec& p : model.parameters) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// Returns quietly when the value fits. Both limits are allowed values, and the kind is tested
// before the range, so 0.5 for history is reported as not whole, not as too small.
void checkParameterValue(const ParameterSpec& parameter, double value, const std::string& what) {
  if (parameter.kind == K::Boolean && value != 0 && value != 1) {
    throw CatalogueError(what + ": " + numberText(value) + " is not 0 or 1");
  }
  if (parameter.kind == K::Integer && value != std::floor(value)) {
    throw CatalogueError(what + ": " + numberText(value) + " is not a whole number");
  }
  if (value < parameter.minimum || value > parameter.maximum) {
    throw CatalogueError(what + ": " + numberText(value) + " is out of the range " + numberText(parameter.minimum) +
                         " to " + numberText(parameter.maximum));
  }
}

// MOG2.history=300 becomes model MOG2, name history, value 300. The name is resolved before the
// value is read, because the parameter's kind decides which words are accepted.
ParameterValue parseParameterSetting(const std::string& text) {
  const std::string what = "--set " + text;
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) throw CatalogueError(what + ": MODEL.PARAM=VALUE expected");
  const NamedParameter named = resolveLibraryParameter(text.substr(0, equals), what);
  const double value = readValue(*named.parameter, text.substr(equals + 1), what);
  checkParameterValue(*named.parameter, value, what);
  return {named.model->name, named.parameter->name, value};
}

// Starts from the defaults and lays the settings over them in the order given, so when a parameter
// is set twice the last one wins. Settings for other models are passed over.
std::vector<double> parameterValues(const ModelEntry& model, const std::vector<ParameterValue>& settings) {
  std::vector<double> values;
  for (const ParameterSpec& p : model.parameters) values.push_back(p.defaultValue);
  for (const ParameterValue& s : settings) {
    if (s.model != model.name) continue;
    for (std::size_t i = 0; i < model.parameters.size(); ++i) {
      if (s.name == model.parameters[i].name) values[i] = s.value;
    }
  }
  return values;
}

// Compares final values, not what was typed: a setting equal to the default, such as
// MOG2.history=500, is not listed, and one given twice is listed once.
std::vector<ParameterValue> changedParameters(const std::vector<ParameterValue>& settings) {
  std::vector<ParameterValue> changed;
  for (const ModelEntry& model : modelCatalogue()) {
    const std::vector<double> values = parameterValues(model, settings);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] != model.parameters[i].defaultValue) {
        changed.push_back({model.name, model.parameters[i].name, values[i]});
      }
    }
  }
  return changed;
}

const std::vector<ParameterSpec>& workbenchNumbers() { return kWorkbenchNumbers; }

// Expects a name from kWorkbenchNumbers, as there is no test for others. The first four letters
// choose the side and the last one the channel, so LowCB_U reads lowSide[1].
double workbenchNumber(const scenelearn::WorkbenchSettings& s, const std::string& name) {
  if (name == "HighAvg") return s.scaleHigh;
  if (name == "LowAvg") return s.scaleLow;
  const bool high = name.compare(0, 4, "High") == 0;
  const int channel = name.back() == 'Y' ? 0 : name.back() == 'U' ? 1 : 2;
  return (high ? s.highSide : s.lowSide)[static_cast<std::size_t>(channel)];
}

// Mirrors workbenchNumber and must decode names in the same way. The averages are narrowed to
// float and the codebook sides cut to int, so fractions should have been refused by
// checkParameterValue beforehand.
void setWorkbenchNumber(scenelearn::WorkbenchSettings& s, const std::string& name, double value) {
  if (name == "HighAvg") {
    s.scaleHigh = static_cast<float>(value);
  } else if (name == "LowAvg") {
    s.scaleLow = static_cast<float>(value);
  } else {
    const bool high = name.compare(0, 4, "High") == 0;
    const int channel = name.back() == 'Y' ? 0 : name.back() == 'U' ? 1 : 2;
    (high ? s.highSide : s.lowSide)[static_cast<std::size_t>(channel)] = static_cast<int>(value);
  }
}

// The two capture frames come first, then the workbench numbers in table order.
std::vector<NamedNumber> runNumbers(const scenelearn::WorkbenchSettings& settings) {
  std::vector<NamedNumber> numbers = {{"startcapture", double(settings.startCapture)},
                                      {"endcapture", double(settings.endCapture)}};
  for (const ParameterSpec& n : kWorkbenchNumbers) numbers.push_back({n.name, workbenchNumber(settings, n.name)});
  return numbers;
}

// Tells whether sweeping `sweep` changes the masks of `model`; a model name outside the catalogue
// is never affected.
bool sweepAffects(const std::string& sweep, const std::string& model) {
  const ModelEntry* catalogued = findModel(model);
  if (!catalogued) return false;
  // The word factor stands for a sweep that touches all the workbench's models at once.
  if (sweep == "factor") return catalogued->workbench;
  if (findWorkbenchNumber(sweep)) return model.compare(0, std::string(workbenchModelOf(sweep)).size(),
                                                        workbenchModelOf(sweep)) == 0;
  const std::size_t dot = sweep.find('.');
  // The whole text before the dot must equal the model's name, so MOG2.history affects MOG2 but
  // not MOG.
  return dot != std::string::npos && sweep.compare(0, dot, model) == 0 && dot == model.size();
}

// Reads NAME=A:B or NAME=A:B:S into the list of values, both ends included, and the chosen models
// they affect. That list of models is empty when none of the chosen ones uses the parameter.
SweepAxis parseSweepAxis(const std::string& text, const std::vector<std::string>& chosen) {
  const std::string what = "--sweep " + text;
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) throw CatalogueError(what + ": NAME=A:B[:S] expected");
  const std::string name = text.substr(0, equals);
  const ParameterSpec* parameter = findWorkbenchNumber(name);
  if (!parameter) {
    // A name without a dot can only be a workbench number, so the message lists those; factor is
    // not accepted here.
    if (name.find('.') == std::string::npos) {
      throw CatalogueError(what + ": no number '" + name + "' (the workbench's: " + join(workbenchNumberNames()) +
                           "; or MODEL.PARAM of " + libraryModelNamesText() + ")");
    }
    parameter = resolveLibraryParameter(name, what).parameter;
  }
  const std::string range = text.substr(equals + 1);
  const std::size_t colon1 = range.find(':');
  // Without a first colon there is no second one to look for, and adding one to npos would wrap
  // round to 0.
  const std::size_t colon2 = colon1 == std::string::npos ? colon1 : range.find(':', colon1 + 1);
  double first = 0, last = 0, step = 1;
  // For 2:8 colon2 is npos, which makes the length for B huge; substr cuts it at the end of the
  // text, and the step stays 1. A third colon ends up in the text of S and makes it unreadable.
  const bool readable = colon1 != std::string::npos && readNumber(range.substr(0, colon1), first) &&
                        readNumber(range.substr(colon1 + 1, colon2 - colon1 - 1), last) &&
                        (colon2 == std::string::npos || readNumber(range.substr(colon2 + 1), step));
  if (!readable) throw CatalogueError(what + ": A:B or A:B:S expected, numbers");
  // Rules out a division by zero or a negative count below; A equal to B is allowed and gives one
  // value.
  if (!(step > 0) || last < first) throw CatalogueError(what + ": A <= B and a step above 0 expected");
  // The small addition makes up for rounding: 0:0.3:0.1 divides to just under 3, which floor alone
  // would cut to 2, losing the value 0.3. With it the count is 4.
  const double count = std::floor((last - first) / step + 1e-9) + 1;
  // Tested while still a double, so a huge count never reaches the conversion to int in the loop.
  if (count > kMostNamedSweepValues) {
    throw CatalogueError(what + ": more than " + std::to_string(kMostNamedSweepValues) + " values");
  }
  SweepAxis axis;
  axis.name = name;
  for (int i = 0; i < static_cast<int>(count); ++i) {
    // Worked out from the start each time, so rounding errors do not add up from step to step.
    const double value = first + i * step;
    // Each value is checked, not just the ends: 1:2:0.5 on a whole-number parameter fails at 1.5.
    checkParameterValue(*parameter, value, what);
    axis.values.push_back(value);
  }
  for (const std::string& m : chosen) {
    if (sweepAffects(name, m)) axis.models.push_back(m);
  }
  return axis;
}

// Keeps the address of `model`, which must outlive this object, and expects `values` to hold one
// value per parameter in the entry's order, as parameterValues returns them.
LibraryModel::LibraryModel(const ModelEntry& model, const std::vector<double>& values) : entry_(&model) {
  auto v = [&](const char* name) {
    for (std::size_t i = 0; i < model.parameters.size(); ++i) {
      if (std::string(name) == model.parameters[i].name) return values[i];
    }
    // Reached only when a name asked for below is not among the entry's parameters. The spellings
    // here and in buildCatalogue must therefore agree letter for letter, or the subtractor would
    // quietly get 0.
    return 0.0;
  };
  // The values are all stored as doubles; these three convert them to the types the library's
  // functions take.
  auto i = [&](const char* name) { return static_cast<int>(v(name)); };
  auto f = [&](const char* name) { return static_cast<float>(v(name)); };
  auto b = [&](const char* name) { return v(name) != 0; };
  const std::string name = model.name;
  learningRate_ = v("learningRate");
  // Tells feed to run these two on a single thread.
  serial_ = name == "GSOC" || name == "LSBP";
  if (name == "MOG2") {
    // The create function takes just three of the numbers; the rest have to be set on the object
    // before it goes into the general pointer, which lacks these setters.
    auto s = cv::createBackgroundSubtractorMOG2(i("history"), v("varThreshold"), b("detectShadows"));
    s->setNMixtures(i("nMixtures"));
    s->setBackgroundRatio(v("backgroundRatio"));
    s->setVarThresholdGen(v("varThresholdGen"));
    s->setVarInit(v("varInit"));
    s->setVarMin(v("varMin"));
    s->setVarMax(v("varMax"));
    s->setComplexityReductionThreshold(v("complexityReductionThreshold"));
    s->setShadowThreshold(v("shadowThreshold"));
    subtractor_ = s;
  } else if (name == "KNN") {
    auto s = cv::createBackgroundSubtractorKNN(i("history"), v("dist2Threshold"), b("detectShadows"));
    s->setNSamples(i("nSamples"));
    s->setkNNSamples(i("kNNSamples"));
    s->setShadowThreshold(v("shadowThreshold"));
    subtractor_ = s;
  } else if (name == "MOG") {
    // All of MOG's numbers go in at creation, by position, so their order here must follow the
    // library's function.
    subtractor_ = cv::bgsegm::createBackgroundSubtractorMOG(i("history"), i("nMixtures"), v("backgroundRatio"),
                                                            v("noiseSigma"));
  } else if (name == "GMG") {
    auto s = cv::bgsegm::createBackgroundSubtractorGMG(i("initializationFrames"), v("decisionThreshold"));
    s->setMaxFeatures(i("maxFeatures"));
    s->setDefaultLearningRate(v("defaultLearningRate"));
    s->setQuantizationLevels(i("quantizationLevels"));
    s->setBackgroundPrior(v("backgroundPrior"));
    s->setSmoothingRadius(i("smoothingRadius"));
    s->setUpdateBackgroundModel(b("updateBackgroundModel"));
    subtractor_ = s;
  } else if (name == "CNT") {
    subtractor_ = cv::bgsegm::createBackgroundSubtractorCNT(i("minPixelStability"), b("useHistory"),
                                                            i("maxPixelStability"), b("isParallel"));
  } else if (name == "GSOC") {
    // Eleven numbers by position, several of the same type, so two swapped by mistake would still
    // compile.
    subtractor_ = cv::bgsegm::createBackgroundSubtractorGSOC(
        i("mc"), i("nSamples"), f("replaceRate"), f("propagationRate"), i("hitsThreshold"), f("alpha"), f("beta"),
        f("blinkingSupressionDecay"), f("blinkingSupressionMultiplier"), f("noiseRemovalThresholdFacBG"),
        f("noiseRemovalThresholdFacFG"));
  } else if (name == "LSBP") {
    subtractor_ = cv::bgsegm::createBackgroundSubtractorLSBP(
        i("mc"), i("nSamples"), i("LSBPRadius"), f("Tlower"), f("Tupper"), f("Tinc"), f("Tdec"), f("Rscale"),
        f("Rincdec"), f("noiseRemovalThresholdFacBG"), f("noiseRemovalThresholdFacFG"), i("LSBPthreshold"),
        i("minCount"));
  } else {
    // The workbench's models end up here too, as they have no subtractor to create.
    throw CatalogueError(name + ": not a library model");
  }
}

// Shows the model one frame, which it both segments into `mask` and learns from at its learning
// rate, so each call depends on the ones before.
void LibraryModel::feed(const cv::Mat& frame, cv::Mat& mask) {
  // Some subtractors (KNN, GMG, GSOC, LSBP) draw from the thread's random
  // generator: each model draws from a sequence of its own, so that its
  // masks do not depend on which other models run beside it.
  cv::RNG& rng = cv::theRNG();
  // Kept so that other users of this thread's generator carry on as if this model had drawn
  // nothing.
  const std::uint64_t outside = rng.state;
  rng.state = rngState_;
  if (serial_) {
    // GSOC and LSBP draw on the library's threads too, each thread from its
    // own generator, so their masks would change with the threads' share of
    // the work: they run on this thread alone.
    const int threads = cv::getNumThreads();
    // The thread count is a setting of the whole library, not of this model, so the old one is
    // read first and put back after the frame.
    cv::setNumThreads(1);
    subtractor_->apply(frame, mask, learningRate_);
    cv::setNumThreads(threads);
  } else {
    subtractor_->apply(frame, mask, learningRate_);
  }
  // Saved before the outside state goes back, so the next frame continues this model's own
  // sequence, even if it is fed on another thread.
  rngState_ = rng.state;
  rng.state = outside;
}

}  // namespace scenescore
