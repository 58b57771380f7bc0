/*
 * Picks the frames a model did worst on, obtains their masks again and paints their errors. Frames
 * are ranked by harderFrame, either from a finished list of counts or one by one in HardestMasks,
 * which keeps the masks of the worst frames during a run. When masks were not kept, rowSetting
 * rebuilds a row's settings from the run's record, and replayMasks reads the masks from a results
 * folder or runs the model again from the first frame. colourErrors then turns mask, truth and
 * region into a picture.
 */
#include "scenescore/error_pictures.hpp"

#include "scenescore/catalogue.hpp"
#include "scenescore/confusion.hpp"
#include "scenescore/learning_window.hpp"
#include "scenescore/model_runs.hpp"
#include "scenescore/scoring.hpp"
#include "suite/output_file.hpp"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

namespace scenescore {
namespace {

// The F-measure a frame is ordered by (see hardestFrames).
double orderingFMeasure(const HardFrame& f) {
  // With false positives present the precision is defined, so NaN means the frame has no motion at
  // all. Marking foreground there is plainly wrong, and 0 ranks it among the hardest.
  if (std::isnan(f.fMeasure) && f.counts.falsePositives > 0) return 0;
  return f.fMeasure;
}

std::int64_t wrongPixels(const Confusion& c) { return c.falsePositives + c.falseNegatives; }

}  // namespace

// A strict order with the harder frame first: lower F-measure, then more wrong pixels, then the
// earlier frame. The last step makes the choice repeatable when frames tie.
bool harderFrame(const HardFrame& a, const HardFrame& b) {
  const double fa = orderingFMeasure(a);
  const double fb = orderingFMeasure(b);
  // A frame without an F-measure comes after those with one. NaN must be dealt with before the
  // comparison below, or the order would be inconsistent and unfit for sorting.
  if (std::isnan(fa) != std::isnan(fb)) return std::isnan(fb);
  if (!std::isnan(fa) && fa != fb) return fa < fb;
  if (wrongPixels(a.counts) != wrongPixels(b.counts)) return wrongPixels(a.counts) > wrongPixels(b.counts);
  return a.frame < b.frame;
}

namespace {

// The values index errorColours(), so both must keep the same order.
enum Colour { kTruePositive, kTrueNegative, kFalsePositive, kFalseNegative, kShadowFalsePositive, kNotCounted };

// Which of the four workbench masks a row is, or -1.
int workbenchMask(const std::string& row) {
  for (int m = 0; m < kSweptCount; ++m) {
    if (modelFolderName(m) == row) return m;
  }
  return -1;
}

void applySweptValue(RowSetting& setting, const std::string& axis, double value) {
  if (axis == "factor") {
    // One factor sets the scale and both box sizes, the sides cut to whole numbers: 7.5 gives
    // scaleHigh 7.5 and sides of 7.
    setting.numbers.scaleHigh = static_cast<float>(value);
    const int side = static_cast<int>(value);
    setting.numbers.highSide = {side, side, side};
    setting.numbers.lowSide = {side, side, side};
    return;
  }
  // A dotted axis names a model and its parameter: "abc.rate" applies to the row "abc" alone. An
  // axis without a dot is a workbench number.
  const std::size_t dot = axis.find('.');
  if (dot == std::string::npos) {
    setWorkbenchNumber(setting.numbers, axis, value);
  } else if (axis.compare(0, dot, setting.row.name) == 0 && dot == setting.row.name.size()) {
    setting.parameters.push_back({setting.row.name, axis.substr(dot + 1), value});
  }
}

std::map<int, cv::Mat> replayWorkbench(const Sequence& sequence, const RowSetting& setting, int mask,
                                       const std::set<int>& wanted) {
  WorkbenchModels models(setting.numbers);
  std::map<int, cv::Mat> out;
  // The models learn from each frame, so all frames up to the last wanted one are fed, not just
  // the wanted ones. The set must not be empty, as its last element is read.
  for (int number = 1; number <= *wanted.rbegin(); ++number) {
    // Frames are numbered from 1, but the models' index starts at 0.
    models.feed(sequence.readFrame(number), number - 1);
    if (!wanted.count(number)) continue;
    // The order must follow the mask numbers that workbenchMask returns.
    const cv::Mat* masks[kSweptCount] = {&models.averageRaw(), &models.averageCleaned(), &models.codeBookRaw(),
                                         &models.codeBookCleaned()};
    // Cloned because the pointer leads into the models, which go on to the next frame.
    out[number] = masks[mask]->clone();
  }
  return out;
}

std::map<int, cv::Mat> replayLibrary(const Sequence& sequence, const RowSetting& setting, const ModelEntry& catalogued,
                                     const std::set<int>& wanted) {
  LibraryModel model(catalogued, parameterValues(catalogued, setting.parameters));
  std::map<int, cv::Mat> out;
  cv::Mat mask;
  for (int number = 1; number <= *wanted.rbegin(); ++number) {
    model.feed(sequence.readFrame(number), mask);
    if (wanted.count(number)) out[number] = mask.clone();
  }
  return out;
}

}  // namespace

std::vector<HardFrame> hardestFrames(const std::vector<FrameCounts>& frames, int count) {
  std::vector<HardFrame> all;
  all.reserve(frames.size());
  for (const FrameCounts& f : frames) all.push_back({f.frame, f.counts, figuresOf(f.counts).fMeasure});
  // A negative count becomes 0 and one beyond the list is cut to its length, so partial_sort stays
  // in range.
  const std::size_t n = std::min(all.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(), harderFrame);
  all.resize(n);
  return all;
}

// Holds at most count_ masks in memory however long the run is. The mask is copied, so the caller
// may reuse its own.
void HardestMasks::add(int frame, const Confusion& counts, const cv::Mat& mask) {
  if (count_ <= 0) return;
  const HardFrame hard{frame, counts, figuresOf(counts).fMeasure};
  if (static_cast<int>(kept_.size()) < count_) {
    kept_.push_back({hard, mask.clone()});
    return;
  }
  // The easiest kept frame gives way to a harder one.
  auto easiest = std::max_element(kept_.begin(), kept_.end(),
                                  [](const Kept& a, const Kept& b) { return harderFrame(a.frame, b.frame); });
  // On a full list a frame that is not harder than the easiest kept one changes nothing.
  if (!harderFrame(hard, easiest->frame)) return;
  easiest->frame = hard;
  mask.copyTo(easiest->mask);
}

std::string keptMaskPath(const std::string& folder, const std::string& prefix, int frame) {
  // Any int fits: the longest, -2147483648.png, takes 15 characters and the terminator. Frame 42
  // becomes 000042.png after the prefix.
  char name[16];
  std::snprintf(name, sizeof name, "%06d.png", frame);
  return (std::filesystem::path(folder) / (prefix + name)).string();
}

void HardestMasks::write(const std::string& folder, const std::string& prefix) const {
  for (const Kept& k : kept_) {
    const std::string path = keptMaskPath(folder, prefix, k.frame.frame);
    // The first failure ends the writing with an exception; pictures written before it stay.
    if (const auto problem = suite::writePictureAtomically(path, k.mask, {cv::IMWRITE_PNG_COMPRESSION, 1})) {
      throw BadInput(path + ": cannot be written: " + *problem);
    }
  }
}

// Colours are in OpenCV's blue, green, red order, so {0, 0, 230} is red.
const std::vector<ErrorColour>& errorColours() {
  static const std::vector<ErrorColour> colours = {
      {"true positive (motion found)", "TP", {255, 255, 255}},
      {"true negative (background kept)", "TN", {0, 0, 0}},
      {"false positive", "FP", {0, 0, 230}},
      {"false negative (motion missed)", "FN", {230, 90, 0}},
      {"false positive in hard shadow", "SH", {0, 165, 255}},
      {"not counted (outside the region of interest, or unknown)", "NC", {128, 128, 128}},
  };
  return colours;
}

cv::Mat colourErrors(const cv::Mat& mask, const cv::Mat& truth, const cv::Mat& roi) {
  const std::vector<ErrorColour>& colours = errorColours();
  cv::Mat out(mask.size(), CV_8UC3);
  for (int y = 0; y < mask.rows; ++y) {
    const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
    const std::uint8_t* t = truth.ptr<std::uint8_t>(y);
    const std::uint8_t* r = roi.empty() ? nullptr : roi.ptr<std::uint8_t>(y);
    cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
    for (int x = 0; x < mask.cols; ++x) {
      const bool found = m[x] == kMaskForeground;
      Colour c;
      // Pixels that are not counted are sorted out first, so neither the truth nor the mask can
      // colour a pixel outside the region.
      if ((r && r[x] == 0) || t[x] == kTruthOutside || t[x] == kTruthUnknown) {
        c = kNotCounted;
      } else if (t[x] == kTruthMotion) {
        c = found ? kTruePositive : kFalseNegative;
      } else if (found) {
        // A false positive in shadow gets its own colour here, although the counts also include it
        // among the false positives.
        c = t[x] == kTruthShadow ? kShadowFalsePositive : kFalsePositive;
      } else {
        c = kTrueNegative;
      }
      o[x] = colours[c].colour;
    }
  }
  return out;
}

RowSetting rowSetting(const RunIdentity& run, std::size_t row, int setting, const VideoInfo& video,
                      const Sequence& sequence) {
  RowSetting out;
  out.row = run.rows[row];
  // A benchmark's results folder holds a folder per video, as its tree.
  if (!out.row.folder.empty() && run.mode == "dataset") {
    out.row.folder = (std::filesystem::path(out.row.folder) / video.category / video.name).string();
  }
  for (const NamedNumber& n : run.numbers) {
    if (n.name == "startcapture") {
      out.numbers.startCapture = static_cast<int>(n.value);
    } else if (n.name == "endcapture") {
      out.numbers.endCapture = static_cast<int>(n.value);
    } else {
      setWorkbenchNumber(out.numbers, n.name, n.value);
    }
  }
  // Learning starts from the numbers recorded for the run, so it follows the loop above. It
  // precedes the sweep, so that a swept value replaces a learned one.
  if (run.learn > 0) out.numbers = learnBefore(out.numbers, sequence, run.learn);
  out.parameters = run.parameters;
  const std::vector<double> values = settingValues(run, setting);
  for (std::size_t a = 0; a < run.sweeps.size() && a < values.size(); ++a) {
    const SweepAxis& axis = run.sweeps[a];
    // An axis changes only the models it lists; for other rows its value is passed over.
    if (std::find(axis.models.begin(), axis.models.end(), out.row.name) != axis.models.end()) {
      applySweptValue(out, axis.name, values[a]);
    }
  }
  return out;
}

std::map<int, cv::Mat> replayMasks(const Sequence& sequence, const RowSetting& setting, const std::vector<int>& frames) {
  // The set sorts the frames and drops duplicates, and its last element tells the replays where to
  // stop.
  const std::set<int> wanted(frames.begin(), frames.end());
  if (wanted.empty()) return {};
  // A row with a folder was scored from masks on disk, so they are read directly and no model
  // runs.
  if (!setting.row.folder.empty()) {
    std::map<int, cv::Mat> out;
    for (int f : wanted) out[f] = readResultsMask(resultsMaskPath(setting.row.folder, f), sequence.frameSize());
    return out;
  }
  const ModelEntry* catalogued = findModel(setting.row.name);
  if (!catalogued) throw BadInput(setting.row.name + ": no such model");
  const int mask = workbenchMask(catalogued->name);
  // The four workbench masks come from one shared set of models; any other name is a library
  // model.
  if (mask >= 0) return replayWorkbench(sequence, setting, mask, wanted);
  return replayLibrary(sequence, setting, *catalogued, wanted);
}

}  // namespace scenescore
