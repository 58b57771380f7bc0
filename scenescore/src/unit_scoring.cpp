#include "scenescore/unit_scoring.hpp"

#include "scenescore/catalogue.hpp"
#include "scenescore/confusion.hpp"
#include "scenescore/mask_folders.hpp"
#include "scenescore/error_pictures.hpp"
#include "scenescore/model_runs.hpp"
#include "scenescore/stop_signals.hpp"

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <memory>
#include <optional>

namespace scenescore {
namespace {

bool isWorkbenchAxis(const std::string& name) {
  if (name == "factor") return true;
  for (const ParameterSpec& n : workbenchNumbers()) {
    if (name == n.name) return true;
  }
  return false;
}

bool isAxisOf(const std::string& axis, const std::string& model) {
  return axis.size() > model.size() && axis.compare(0, model.size(), model) == 0 && axis[model.size()] == '.';
}

// Some of the run's axes: the combinations of their values, numbered with
// the first axis varying slowest, and the combination a setting has.
class AxisSubset {
 public:
  AxisSubset(const std::vector<SweepAxis>& all, const std::function<bool(const std::string&)>& wanted) : all_(all) {
    for (std::size_t a = 0; a < all.size(); ++a) {
      if (wanted(all[a].name)) axes_.push_back(a);
    }
  }
  bool empty() const { return axes_.empty(); }
  int combinations() const {
    int n = 1;
    for (std::size_t a : axes_) n *= static_cast<int>(all_[a].values.size());
    return n;
  }
  // The combination of setting `s` of the whole run.
  int combinationOf(int s) const {
    std::vector<int> index(all_.size());
    for (std::size_t a = all_.size(); a-- > 0;) {
      const int n = static_cast<int>(all_[a].values.size());
      index[a] = s % n;
      s /= n;
    }
    int c = 0;
    for (std::size_t a : axes_) c = c * static_cast<int>(all_[a].values.size()) + index[a];
    return c;
  }
  // Which combinations the settings need (every one when `settings` is
  // empty).
  std::vector<bool> needed(const std::vector<int>& settings, int settingCount) const {
    std::vector<bool> need(static_cast<std::size_t>(combinations()), settings.empty());
    for (int s : settings) {
      if (s >= 0 && s < settingCount) need[static_cast<std::size_t>(combinationOf(s))] = true;
    }
    return need;
  }
  // (axis name, value) of combination `c`.
  std::vector<std::pair<std::string, double>> values(int c) const {
    std::vector<std::pair<std::string, double>> out(axes_.size());
    for (std::size_t i = axes_.size(); i-- > 0;) {
      const SweepAxis& axis = all_[axes_[i]];
      const int n = static_cast<int>(axis.values.size());
      out[i] = {axis.name, axis.values[static_cast<std::size_t>(c % n)]};
      c /= n;
    }
    return out;
  }

 private:
  const std::vector<SweepAxis>& all_;
  std::vector<std::size_t> axes_;
};

int settingsOf(const VideoPlan& plan) {
  int n = 1;
  for (const SweepAxis& a : plan.sweeps) n *= static_cast<int>(a.values.size());
  return n;
}

// The hardest frames' masks each source keeps: only in a run without
// sweeps (a sweep's rows would keep theirs per setting).
int keptHardest(const VideoPlan& plan) { return plan.sweeps.empty() && !plan.keepFolder.empty() ? plan.keepHardest : 0; }

// The counts one mask source gathers: per combination, summed and per frame.
struct Tally {
  std::vector<Confusion> counts;
  std::vector<std::vector<FrameCounts>> frames;
  std::vector<HardestMasks> hardest;  // per combination, when the plan keeps them
  explicit Tally(int combinations = 1, int keep = 0)
      : counts(static_cast<std::size_t>(combinations)), frames(static_cast<std::size_t>(combinations)),
        hardest(keep > 0 ? static_cast<std::size_t>(combinations) : 0, HardestMasks(keep)) {}
  void add(int combination, const TruthLabels& labels, const cv::Mat& mask, int number, bool perFrame) {
    Confusion frame;
    labels.score(mask, frame);
    counts[static_cast<std::size_t>(combination)] += frame;
    if (perFrame) frames[static_cast<std::size_t>(combination)].push_back({number, frame});
    if (!hardest.empty()) hardest[static_cast<std::size_t>(combination)].add(number, frame, mask);
  }
};

// A sweep holds up to this many counted frames, and at most about this
// many bytes of them, at a time (as the factor sweep of scoring.cpp).
constexpr int kMostHeldFrames = 32;
constexpr double kHeldBytes = 64.0 * 1024 * 1024;

// Whether the plan scores the workbench's mask `m` (0 average raw, 1 average
// cleaned, 2 codebook raw, 3 codebook cleaned).
bool chosenIn(const VideoPlan& plan, int m) {
  return std::find(plan.models.begin(), plan.models.end(), modelFolderName(m)) != plan.models.end();
}

bool actsOnAverage(const std::string& axis) { return axis == "factor" || axis == "HighAvg" || axis == "LowAvg"; }
bool actsOnCodebooks(const std::string& axis) { return axis == "factor" || axis.find("CB_") != std::string::npos; }

// The workbench's four masks, those chosen scored, learned once. A mask
// whose model a swept workbench number acts on is segmented again per
// combination of those numbers, in batches of held frames; the other
// model's masks are scored as the frame path gives them, once, and hold for
// every combination.
class WorkbenchPart {
 public:
  WorkbenchPart(const scenelearn::WorkbenchSettings& settings, const VideoPlan& plan, cv::Size frameSize)
      : base_(settings), models_(settings, chosenIn(plan, 0) || chosenIn(plan, 1), chosenIn(plan, 2) || chosenIn(plan, 3)),
        axes_(plan.sweeps, isWorkbenchAxis),
        needed_(axes_.needed(plan.settings, settingsOf(plan))), perFrame_(plan.perFrame) {
    for (const SweepAxis& a : plan.sweeps) {
      averageSwept_ = averageSwept_ || actsOnAverage(a.name);
      codebooksSwept_ = codebooksSwept_ || actsOnCodebooks(a.name);
    }
    // A swept model's segmenting frames are held and segmented per value.
    models_.segmentOnlyAgain(averageSwept_, codebooksSwept_);
    for (int m = 0; m < kSweptCount; ++m) {
      masks_.push_back(chosenIn(plan, m));
      tallies_.emplace_back(axes_.combinations(), keptHardest(plan));
    }
    const double frameBytes = static_cast<double>(frameSize.area()) * 5.0;
    limit_ = std::max(1, std::min(kMostHeldFrames, static_cast<int>(kHeldBytes / frameBytes)));
  }

  int combinations() const { return axes_.combinations(); }
  int combinationOf(int setting) const { return axes_.combinationOf(setting); }
  bool chosen(int mask) const { return masks_[static_cast<std::size_t>(mask)]; }
  const Tally& tally(int mask) const { return tallies_[static_cast<std::size_t>(mask)]; }
  double msPerFrame(int played) const { return models_.milliseconds() / played; }
  const cv::Mat& mask(int m) const {
    switch (m) {
      case 0: return models_.averageRaw();
      case 1: return models_.averageCleaned();
      case 2: return models_.codeBookRaw();
      default: return models_.codeBookCleaned();
    }
  }

  void feed(const cv::Mat& frame, int number) { models_.feed(frame, number - 1); }

  void score(const cv::Mat& frame, const cv::Mat& truth, const cv::Mat& roi, const TruthLabels& labels, int number) {
    bool holdFrame = false;
    for (int m = 0; m < kSweptCount; ++m) {
      if (!chosen(m)) continue;
      if (!swept(m)) {
        add(m, 0, labels, number);
      } else if (!models_.segmenting()) {
        // Before the end frame the masks do not depend on any number.
        for (int c = 0; c < combinations(); ++c) add(m, c, labels, number);
      } else {
        holdFrame = true;
      }
    }
    if (!holdFrame) return;
    held_.push_back({frame, TruthLabels(), number});
    held_.back().labels.assign(truth, roi);
    if (static_cast<int>(held_.size()) >= limit_) flush();
  }

  void flush() {
    const bool average = averageSwept_ && (chosen(0) || chosen(1));
    const bool codebooks = codebooksSwept_ && (chosen(2) || chosen(3));
    for (int c = 0; c < combinations() && !held_.empty(); ++c) {
      if (!needed_[static_cast<std::size_t>(c)]) continue;
      models_.setSegmentationNumbers(numbersOf(c));
      for (const Held& held : held_) {
        models_.segmentAgain(held.frame, average, codebooks);
        for (int m = 0; m < kSweptCount; ++m) {
          if (chosen(m) && swept(m)) add(m, c, held.labels, held.number);
        }
      }
    }
    held_.clear();
    // The frames still to come are segmented with the given numbers, the
    // ones an unswept model's masks are scored with.
    models_.setSegmentationNumbers(base_);
  }

  // After the last frame: the batch scored, and the masks no number acts on
  // given to every combination.
  void finish() {
    flush();
    for (int m = 0; m < kSweptCount; ++m) {
      if (!chosen(m) || swept(m)) continue;
      Tally& t = tallies_[static_cast<std::size_t>(m)];
      for (int c = 1; c < combinations(); ++c) {
        t.counts[static_cast<std::size_t>(c)] = t.counts[0];
        t.frames[static_cast<std::size_t>(c)] = t.frames[0];
      }
    }
  }

 private:
  struct Held {
    cv::Mat frame;
    TruthLabels labels;
    int number;
  };

  bool swept(int mask) const { return mask < 2 ? averageSwept_ : codebooksSwept_; }

  scenelearn::WorkbenchSettings numbersOf(int combination) const {
    scenelearn::WorkbenchSettings numbers = base_;
    for (const auto& [name, value] : axes_.values(combination)) {
      if (name == "factor") {
        numbers.scaleHigh = static_cast<float>(value);
        const int side = static_cast<int>(value);
        numbers.highSide = {side, side, side};
        numbers.lowSide = {side, side, side};
      } else {
        setWorkbenchNumber(numbers, name, value);
      }
    }
    return numbers;
  }

  void add(int mask, int combination, const TruthLabels& labels, int number) {
    tallies_[static_cast<std::size_t>(mask)].add(combination, labels, this->mask(mask), number, perFrame_);
  }

  scenelearn::WorkbenchSettings base_;
  WorkbenchModels models_;
  AxisSubset axes_;
  std::vector<bool> needed_;
  bool perFrame_;
  bool averageSwept_ = false;
  bool codebooksSwept_ = false;
  std::vector<bool> masks_;
  std::vector<Tally> tallies_;
  std::vector<Held> held_;
  int limit_ = 1;
};

// One library model: an instance per combination of its own swept
// parameters.
class LibraryPart {
 public:
  LibraryPart(const ModelEntry& catalogued, const VideoPlan& plan)
      : entry_(catalogued), axes_(plan.sweeps, [&catalogued](const std::string& a) { return isAxisOf(a, catalogued.name); }),
        tally_(axes_.combinations(), keptHardest(plan)), masks_(static_cast<std::size_t>(axes_.combinations())),
        watches_(static_cast<std::size_t>(axes_.combinations())), perFrame_(plan.perFrame) {
    const std::vector<bool> needed = axes_.needed(plan.settings, settingsOf(plan));
    for (int c = 0; c < axes_.combinations(); ++c) {
      if (!needed[static_cast<std::size_t>(c)]) {
        // Not constructed: no setting scored here needs it.
        instances_.push_back(nullptr);
        continue;
      }
      std::vector<ParameterValue> parameters = plan.parameters;
      for (const auto& [name, value] : axes_.values(c)) {
        parameters.push_back({catalogued.name, name.substr(std::string(catalogued.name).size() + 1), value});
      }
      instances_.push_back(std::make_unique<LibraryModel>(catalogued, parameterValues(catalogued, parameters)));
    }
  }

  int combinations() const { return axes_.combinations(); }
  int combinationOf(int setting) const { return axes_.combinationOf(setting); }
  const Tally& tally() const { return tally_; }
  const cv::Mat& mask() const { return masks_.front(); }  // no sweep: the one instance
  double msPerFrame(int combination, int played) const {
    return watches_[static_cast<std::size_t>(combination)].milliseconds() / played;
  }

  void feed(const cv::Mat& frame) {
    for (std::size_t c = 0; c < instances_.size(); ++c) {
      if (!instances_[c]) continue;
      watches_[c].start();
      instances_[c]->feed(frame, masks_[c]);
      watches_[c].stop();
    }
  }
  void score(const TruthLabels& labels, int number) {
    for (std::size_t c = 0; c < instances_.size(); ++c) {
      if (instances_[c]) tally_.add(static_cast<int>(c), labels, masks_[c], number, perFrame_);
    }
  }

 private:
  const ModelEntry& entry_;
  AxisSubset axes_;
  Tally tally_;
  std::vector<std::unique_ptr<LibraryModel>> instances_;
  std::vector<cv::Mat> masks_;
  std::vector<Stopwatch> watches_;
  bool perFrame_;
};

bool anyWorkbenchModel(const VideoPlan& plan) {
  for (const std::string& m : plan.models) {
    if (findModel(m) && findModel(m)->workbench) return true;
  }
  return false;
}

// Every part of a pass, and the units it gives.
struct Parts {
  std::unique_ptr<WorkbenchPart> workbench;
  std::vector<std::unique_ptr<LibraryPart>> library;  // per chosen library model, in order
  std::vector<Tally> results;

  Parts(const scenelearn::WorkbenchSettings& settings, const VideoPlan& plan, cv::Size size)
      : results(plan.results.size(), Tally(1, keptHardest(plan))) {
    if (anyWorkbenchModel(plan)) workbench = std::make_unique<WorkbenchPart>(settings, plan, size);
    for (const std::string& m : plan.models) {
      const ModelEntry* catalogued = findModel(m);
      if (catalogued && !catalogued->workbench) library.push_back(std::make_unique<LibraryPart>(*catalogued, plan));
    }
  }

  // The mask saved for chosen model `m` (in plan order).
  const cv::Mat& savedMask(const VideoPlan& plan, std::size_t m) const {
    std::size_t lib = 0;
    for (std::size_t i = 0; i < m; ++i) lib += findModel(plan.models[i])->workbench ? 0 : 1;
    const ModelEntry* catalogued = findModel(plan.models[m]);
    if (!catalogued->workbench) return library[lib]->mask();
    int mask = 0;
    while (modelFolderName(mask) != plan.models[m]) ++mask;
    return workbench->mask(mask);
  }
};

// Each row's kept masks written as FOLDER/row<R>-<frame>.png, R from 1 in
// the table's order.
void writeHardest(const Parts& parts, const VideoPlan& plan) {
  if (keptHardest(plan) == 0) return;
  std::error_code made;
  std::filesystem::create_directories(plan.keepFolder, made);
  if (made) throw BadInput(plan.keepFolder + ": cannot be made: " + made.message());
  std::size_t row = 0, lib = 0;
  const auto prefix = [&] { return "row" + std::to_string(++row) + "-"; };
  for (const std::string& m : plan.models) {
    if (findModel(m)->workbench) {
      int mask = 0;
      while (modelFolderName(mask) != m) ++mask;
      parts.workbench->tally(mask).hardest.front().write(plan.keepFolder, prefix());
    } else {
      parts.library[lib++]->tally().hardest.front().write(plan.keepFolder, prefix());
    }
  }
  for (const Tally& r : parts.results) r.hardest.front().write(plan.keepFolder, prefix());
}

RowCounts rowOf(const Tally& tally, int combination, double ms) {
  return {tally.counts[static_cast<std::size_t>(combination)], ms, tally.frames[static_cast<std::size_t>(combination)]};
}

std::vector<UnitResult> unitsOf(const Parts& parts, const VideoPlan& plan, int played, int counted) {
  std::vector<UnitResult> units;
  std::vector<int> wanted = plan.settings;
  if (wanted.empty()) {
    for (int s = 0; s < settingsOf(plan); ++s) wanted.push_back(s);
  }
  for (int s : wanted) {
    UnitResult unit;
    unit.setting = s;
    unit.framesCounted = counted;
    unit.picturesPlayed = played;
    std::size_t lib = 0;
    for (const std::string& m : plan.models) {
      if (findModel(m)->workbench) {
        int mask = 0;
        while (modelFolderName(mask) != m) ++mask;
        const WorkbenchPart& w = *parts.workbench;
        unit.rows.push_back(rowOf(w.tally(mask), w.combinationOf(s), w.msPerFrame(played)));
      } else {
        const LibraryPart& l = *parts.library[lib++];
        const int c = l.combinationOf(s);
        unit.rows.push_back(rowOf(l.tally(), c, l.msPerFrame(c, played)));
      }
    }
    for (const Tally& r : parts.results) unit.rows.push_back(rowOf(r, 0, std::nan("")));
    units.push_back(std::move(unit));
  }
  return units;
}

// Model passes per picture: a library instance each, one workbench pass,
// and for swept workbench numbers one segmentation per combination.
long long passesPerPicture(const VideoPlan& plan) {
  long long passes = 0;
  auto neededCount = [&](const AxisSubset& axes) {
    const std::vector<bool> need = axes.needed(plan.settings, settingsOf(plan));
    return static_cast<long long>(std::count(need.begin(), need.end(), true));
  };
  if (anyWorkbenchModel(plan)) {
    const AxisSubset axes(plan.sweeps, isWorkbenchAxis);
    passes += 1 + (axes.empty() ? 0 : neededCount(axes));
  }
  for (const std::string& m : plan.models) {
    const ModelEntry* catalogued = findModel(m);
    if (catalogued && !catalogued->workbench) {
      passes += neededCount(AxisSubset(plan.sweeps, [catalogued](const std::string& a) { return isAxisOf(a, catalogued->name); }));
    }
  }
  return std::max(1LL, passes);
}

}  // namespace

int plannedPictures(const Sequence& sequence, const VideoPlan& plan) {
  return plan.saveFolders.empty() ? sequence.lastCounted() : sequence.frameCount();
}

long long plannedWork(const Sequence& sequence, const VideoPlan& plan) {
  return plannedPictures(sequence, plan) * passesPerPicture(plan);
}

VideoUnits scoreUnits(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                      const VideoPlan& plan, const std::function<void(long long work)>& progress) {
  Parts parts(settings, plan, sequence.frameSize());
  // Saved masks are written whole or not at all (mask_folders.hpp); a stop
  // signal ends the run at the next picture, after they are removed.
  std::optional<DeferredStop> deferredStop;
  std::optional<MaskFolders> masks;
  if (!plan.saveFolders.empty()) {
    deferredStop.emplace();
    masks.emplace(plan.saveFolders);
  }
  const long long passes = passesPerPicture(plan);
  const int last = plannedPictures(sequence, plan);
  // Only what a model or a results row needs is decoded.
  const bool needFrames = !plan.models.empty();
  TruthLabels labels;
  cv::Mat scratch, frame;
  int counted = 0;
  for (int number = 1; number <= last; ++number) {
    if (needFrames) frame = sequence.readFrame(number);
    if (parts.workbench) parts.workbench->feed(frame, number);
    for (auto& l : parts.library) l->feed(frame);
    if (masks) {
      stopPoint();
      for (std::size_t m = 0; m < masks->size(); ++m) saveMask(*masks, m, number, parts.savedMask(plan, m), scratch);
    }
    if (sequence.counted(number)) {
      ++counted;
      const cv::Mat truth = sequence.readTruthLabels(number, labels);
      if (parts.workbench) parts.workbench->score(frame, truth, sequence.roi(), labels, number);
      for (auto& l : parts.library) l->score(labels, number);
      for (std::size_t r = 0; r < plan.results.size(); ++r) {
        const cv::Mat mask = readResultsMask(resultsMaskPath(plan.results[r].folder, number), sequence.frameSize());
        parts.results[r].add(0, labels, mask, number, plan.perFrame);
      }
    }
    if (progress) progress(number * passes);
  }
  if (parts.workbench) parts.workbench->finish();
  if (masks) masks->commit();
  writeHardest(parts, plan);
  VideoUnits out;
  out.units = unitsOf(parts, plan, last, counted);
  out.framesPlayed = last;
  return out;
}

}  // namespace scenescore
