#include "scenescore/scoring.hpp"

#include "scenescore/confusion.hpp"
#include "scenescore/score_run.hpp"

namespace scenescore {
namespace {

// Every model of the table.
struct AllModels {
  explicit AllModels(const scenelearn::WorkbenchSettings& settings) : workbench(settings) {}
  WorkbenchModels workbench;
  ReferenceModel mog2{ReferenceModel::Kind::Mog2};
  ReferenceModel knn{ReferenceModel::Kind::Knn};
};

// Feeds every model every frame up to the last counted one, with the
// progress bar, and calls scoreFrame(frame, labels) on each counted frame,
// `labels` holding that frame's truth.
template <typename ScoreFrame>
void playSequence(const Sequence& sequence, AllModels& models, std::FILE* progress, ScoreFrame&& scoreFrame) {
  TruthLabels labels;
  ProgressBar bar(progress, sequence.lastCounted());
  for (int number = 1; number <= sequence.lastCounted(); ++number) {
    const cv::Mat frame = sequence.readFrame(number);
    models.workbench.feed(frame, number - 1);
    models.mog2.feed(frame);
    models.knn.feed(frame);
    if (sequence.counted(number)) {
      labels.assign(sequence.readTruth(number), sequence.roi());
      scoreFrame(frame, labels);
    }
    bar.update(number);
  }
  bar.finish();
}

}  // namespace

std::vector<ModelRow> scoreModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings, std::FILE* progress) {
  AllModels models(settings);
  const WorkbenchModels& workbench = models.workbench;
  Confusion counts[6];
  playSequence(sequence, models, progress, [&](const cv::Mat&, const TruthLabels& labels) {
    const cv::Mat* masks[] = {&workbench.averageRaw(), &workbench.averageCleaned(), &workbench.codeBookRaw(),
                              &workbench.codeBookCleaned(), &models.mog2.mask(), &models.knn.mask()};
    for (int m = 0; m < 6; ++m) labels.score(*masks[m], counts[m]);
  });
  const double frames = sequence.lastCounted();
  const double workbenchMs = workbench.milliseconds() / frames;
  return {
      {kAverageRaw, counts[0], workbenchMs},      {kAverageCleaned, counts[1], workbenchMs},
      {kCodeBookRaw, counts[2], workbenchMs},     {kCodeBookCleaned, counts[3], workbenchMs},
      {kMog2, counts[4], models.mog2.milliseconds() / frames}, {kKnn, counts[5], models.knn.milliseconds() / frames},
  };
}

SweepRun sweepModels(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings, std::FILE* progress) {
  AllModels models(settings);
  WorkbenchModels& workbench = models.workbench;
  constexpr int kSwept = 4;
  const int steps = kSweepLast - kSweepFirst + 1;
  std::vector<Confusion> counts(static_cast<std::size_t>(steps * kSwept));
  Confusion mog2Counts, knnCounts;
  playSequence(sequence, models, progress, [&](const cv::Mat& frame, const TruthLabels& labels) {
    for (int step = 0; step < steps; ++step) {
      const int value = kSweepFirst + step;
      if (workbench.segmenting()) workbench.resegment(frame, static_cast<float>(value), value);
      const cv::Mat* masks[] = {&workbench.averageRaw(), &workbench.averageCleaned(), &workbench.codeBookRaw(),
                                &workbench.codeBookCleaned()};
      for (int m = 0; m < kSwept; ++m) labels.score(*masks[m], counts[static_cast<std::size_t>(step * kSwept + m)]);
    }
    labels.score(models.mog2.mask(), mog2Counts);
    labels.score(models.knn.mask(), knnCounts);
  });

  SweepRun run;
  run.sweep.parameter = "average high factor; codebook side (all sides, all channels)";
  run.sweep.models = {kAverageRaw, kAverageCleaned, kCodeBookRaw, kCodeBookCleaned};
  for (int step = 0; step < steps; ++step) {
    SweepPoint point;
    point.value = kSweepFirst + step;
    for (int m = 0; m < kSwept; ++m) {
      point.fMeasures.push_back(figuresOf(counts[static_cast<std::size_t>(step * kSwept + m)]).fMeasure);
    }
    run.sweep.points.push_back(point);
  }
  run.references = {{kMog2, figuresOf(mog2Counts).fMeasure}, {kKnn, figuresOf(knnCounts).fMeasure}};
  return run;
}

}  // namespace scenescore
