#include "scenescore/scoring.hpp"

#include "scenescore/confusion.hpp"
#include "suite/output_file.hpp"
#include "suite/picture_file.hpp"

#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

const char* const kModelNames[kModelCount] = {kAverageRaw, kAverageCleaned, kCodeBookRaw,
                                               kCodeBookCleaned, kMog2, kKnn};

// Every model of the table.
struct AllModels {
  explicit AllModels(const scenelearn::WorkbenchSettings& settings) : workbench(settings) {}
  WorkbenchModels workbench;
  ReferenceModel mog2{ReferenceModel::Kind::Mog2};
  ReferenceModel knn{ReferenceModel::Kind::Knn};

  void feed(const cv::Mat& frame, int number) {
    workbench.feed(frame, number);
    mog2.feed(frame);
    knn.feed(frame);
  }
  const cv::Mat& mask(int model) const {
    switch (model) {
      case 0: return workbench.averageRaw();
      case 1: return workbench.averageCleaned();
      case 2: return workbench.codeBookRaw();
      case 3: return workbench.codeBookCleaned();
      case 4: return mog2.mask();
      default: return knn.mask();
    }
  }
};

// A sweep holds up to this many counted frames, and at most about this
// many bytes of them, at a time.
constexpr int kMostHeldFrames = 32;
constexpr double kHeldBytes = 64.0 * 1024 * 1024;

// The sweep's counted frames: segmented in batches, value after value, so
// that each value's bounds are derived once per batch rather than once per
// frame; the counts are the same sums in another order.
class SweepBatch {
 public:
  // `counts` holds kSweptCount counts per value, value after value.
  SweepBatch(AllModels& models, const std::vector<int>& values, cv::Size frameSize, std::vector<Confusion>& counts)
      : models_(models), values_(values), counts_(counts) {
    const double frameBytes = static_cast<double>(frameSize.area()) * 5.0;  // the frame and its labels
    limit_ = std::max(1, std::min(kMostHeldFrames, static_cast<int>(kHeldBytes / frameBytes)));
  }

  // A counted frame with its truth's labels, after the models were fed it.
  void add(const cv::Mat& frame, const cv::Mat& truth, const cv::Mat& roi, const TruthLabels& labels) {
    if (!models_.workbench.segmenting()) {
      // The masks the workbench shows before it segments do not depend on
      // the value.
      for (std::size_t step = 0; step < values_.size(); ++step) scoreSwept(labels, step);
      return;
    }
    // Labels of its own: the caller's are refilled in place on the next
    // counted frame.
    held_.push_back({frame, TruthLabels()});
    held_.back().labels.assign(truth, roi);
    if (static_cast<int>(held_.size()) >= limit_) flush();
  }

  // Segments and scores the frames held, for every value.
  void flush() {
    if (held_.empty()) return;
    for (std::size_t step = 0; step < values_.size(); ++step) {
      const int value = values_[step];
      models_.workbench.setSweepValue(static_cast<float>(value), value);
      for (const Held& held : held_) {
        models_.workbench.segmentAgain(held.frame);
        scoreSwept(held.labels, step);
      }
    }
    held_.clear();
  }

 private:
  struct Held {
    cv::Mat frame;
    TruthLabels labels;
  };

  void scoreSwept(const TruthLabels& labels, std::size_t step) {
    for (int m = 0; m < kSweptCount; ++m) {
      labels.score(models_.mask(m), counts_[step * kSweptCount + static_cast<std::size_t>(m)]);
    }
  }

  AllModels& models_;
  const std::vector<int>& values_;
  std::vector<Confusion>& counts_;
  std::vector<Held> held_;
  int limit_ = 1;
};

std::string sizeText(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

}  // namespace

// A results mask as 8-bit grey (a colour or 16-bit picture is converted the
// library's way); missing, unreadable or of another size is bad input.
cv::Mat readResultsMask(const std::string& path, cv::Size frameSize) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw BadInput(path + ": missing");
  if (!S_ISREG(info.st_mode)) throw BadInput(path + ": not a regular file");
  // A header that claims another size is refused before decoding: a decoder
  // first allocates what the header claims, however little data follows.
  if (const std::optional<cv::Size> claimed = suite::claimedPictureSize(path); claimed && *claimed != frameSize) {
    throw BadInput(path + ": size " + sizeText(*claimed) + " differs from the frames' " + sizeText(frameSize));
  }
  cv::Mat mask;
  try {
    mask = cv::imread(path, cv::IMREAD_GRAYSCALE);
  } catch (const cv::Exception&) {
    mask.release();
  }
  if (mask.empty()) throw BadInput(path + ": cannot be read as a picture");
  if (mask.size() != frameSize) {
    throw BadInput(path + ": size " + sizeText(mask.size()) + " differs from the frames' " + sizeText(frameSize));
  }
  return mask;
}

void makeFolders(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw BadInput(folder + ": cannot be made: " + ec.message());
}

// One bit a pixel (a 255 is written as 1, read back as 255), at zlib level
// 1: a run writes six masks per frame, and this is five times faster to
// write than 8-bit grey.
const std::vector<int>& maskPngParams() {
  static const std::vector<int> params = {cv::IMWRITE_PNG_COMPRESSION, 1, cv::IMWRITE_PNG_BILEVEL, 1};
  return params;
}

void saveMask(const std::string& folder, int number, const cv::Mat& mask, cv::Mat& scratch) {
  // Foreground is 255 and everything else (MOG2's shadow 127) background,
  // so the saved masks hold only 0 and 255 and score back alike.
  cv::compare(mask, kMaskForeground, scratch, cv::CMP_EQ);
  const std::string path = resultsMaskPath(folder, number);
  if (const auto problem = suite::writePictureAtomically(path, scratch, maskPngParams())) {
    throw BadInput(path + ": cannot be written: " + *problem);
  }
}

const char* modelName(int model) { return kModelNames[model]; }

std::string modelFolderName(int model) {
  std::string name = kModelNames[model];
  for (char& c : name) {
    if (c == ' ') c = '-';
  }
  return name;
}

std::string resultsMaskPath(const std::string& folder, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/bin%06d.png", number);
  return folder + name;
}

int picturesPlayed(const Sequence& sequence, const ScoreOptions& options) {
  return options.saveFolders.empty() ? sequence.lastCounted() : sequence.frameCount();
}

std::vector<int> defaultSweepValues() {
  std::vector<int> values;
  for (int v = kSweepFirst; v <= kSweepLast; ++v) values.push_back(v);
  return values;
}

SweepResult sweepShape(const std::vector<int>& values) {
  SweepResult sweep;
  sweep.parameter = "average high factor; codebook side (all sides, all channels)";
  for (int m = 0; m < kSweptCount; ++m) sweep.models.push_back(modelName(m));
  for (int v : values) sweep.points.push_back({static_cast<double>(v), {}});
  return sweep;
}

SweepResult sweepOf(const VideoScore& score, const std::vector<int>& values) {
  SweepResult sweep = sweepShape(values);
  for (std::size_t step = 0; step < sweep.points.size(); ++step) {
    for (int m = 0; m < kSweptCount; ++m) {
      sweep.points[step].fMeasures.push_back(
          figuresOf(score.sweepCounts[step * kSweptCount + static_cast<std::size_t>(m)]).fMeasure);
    }
  }
  for (std::size_t r = kSweptCount; r < score.rows.size(); ++r) {
    sweep.referenceModels.push_back(score.rows[r].model);
    sweep.referenceFMeasures.push_back(figuresOf(score.rows[r].counts).fMeasure);
  }
  return sweep;
}

namespace {

// One counted frame's masks scored: the models' (in a sweep not the
// workbench's masks of the given numbers, which are not kept: the frame path
// goes on with the sweep's last value), the results' and the sweep's.
void scoreCountedFrame(const Sequence& sequence, int number, const cv::Mat& frame, const ScoreOptions& options,
                       const AllModels& models, TruthLabels& labels, std::vector<Confusion>& counts,
                       SweepBatch& sweep) {
  const cv::Mat truth = sequence.readTruth(number);
  labels.assign(truth, sequence.roi());
  const bool sweeping = !options.sweepValues.empty();
  for (int m = sweeping ? kSweptCount : 0; m < kModelCount; ++m) {
    labels.score(models.mask(m), counts[static_cast<std::size_t>(m)]);
  }
  for (std::size_t r = 0; r < options.results.size(); ++r) {
    const cv::Mat mask = readResultsMask(resultsMaskPath(options.results[r].folder, number), sequence.frameSize());
    labels.score(mask, counts[kModelCount + r]);
  }
  if (sweeping) sweep.add(frame, truth, sequence.roi(), labels);
}

// The rows of the models and the results, with the models' times per
// frame played.
std::vector<ModelRow> rowsOf(const AllModels& models, const std::vector<Confusion>& counts,
                             const ScoreOptions& options, int played) {
  std::vector<ModelRow> rows;
  const double frames = played;
  const double workbenchMs = models.workbench.milliseconds() / frames;
  for (int m = 0; m < kModelCount; ++m) {
    const double ms = m < 4 ? workbenchMs : (m == 4 ? models.mog2 : models.knn).milliseconds() / frames;
    rows.push_back({kModelNames[m], counts[static_cast<std::size_t>(m)], ms});
  }
  for (std::size_t r = 0; r < options.results.size(); ++r) {
    // Another method's time is not known here.
    rows.push_back({options.results[r].name, counts[kModelCount + r], std::nan("")});
  }
  return rows;
}

}  // namespace

VideoScore scoreVideo(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                      const ScoreOptions& options, const std::function<void(int)>& progress) {
  AllModels models(settings);
  std::vector<Confusion> counts(kModelCount + options.results.size());
  VideoScore score;
  score.sweepCounts.resize(options.sweepValues.size() * kSweptCount);
  for (const std::string& folder : options.saveFolders) makeFolders(folder);
  SweepBatch sweep(models, options.sweepValues, sequence.frameSize(), score.sweepCounts);
  TruthLabels labels;
  cv::Mat scratch;
  const int last = picturesPlayed(sequence, options);
  for (int number = 1; number <= last; ++number) {
    const cv::Mat frame = sequence.readFrame(number);
    models.feed(frame, number - 1);
    for (std::size_t m = 0; m < options.saveFolders.size(); ++m) {
      saveMask(options.saveFolders[m], number, models.mask(static_cast<int>(m)), scratch);
    }
    if (sequence.counted(number)) scoreCountedFrame(sequence, number, frame, options, models, labels, counts, sweep);
    if (progress) progress(number);
  }
  sweep.flush();
  score.rows = rowsOf(models, counts, options, last);
  score.framesPlayed = last;
  return score;
}

std::vector<ModelRow> scoreModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                                  std::FILE* progress) {
  ProgressBar bar(progress, sequence.lastCounted());
  VideoScore score = scoreVideo(sequence, settings, ScoreOptions{}, [&](int done) { bar.update(done); });
  bar.finish();
  return score.rows;
}

SweepRun sweepModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings, std::FILE* progress,
                     const std::vector<int>& values) {
  ScoreOptions options;
  options.sweepValues = values.empty() ? defaultSweepValues() : values;
  ProgressBar bar(progress, sequence.lastCounted());
  const VideoScore score = scoreVideo(sequence, settings, options, [&](int done) { bar.update(done); });
  bar.finish();
  return {sweepOf(score, options.sweepValues)};
}

}  // namespace scenescore
