// What scoring adds to a counted frame, against the models' own work on it,
// single-threaded at 640 x 480:
//   models: the workbench's frame path on a segmented frame (conversion,
//     both masks, both cleanups), MOG2's and KNN's apply;
//   scoring: decoding the truth PNG (from memory, written as makeclip
//     writes it), checking its values, splitting it into counted motion and
//     background, and counting all six masks against it.
// Prints scoring / models; the goal is at most 0.10.

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "scenelearn/workbench.hpp"
#include "scenescore/confusion.hpp"
#include "scenescore/model_runs.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace {

constexpr int kLearnFrames = 30;  // frames 0 .. 29, learned as the workbench does by default
constexpr int kTimedFrames = 32;  // frames 60 .. 91, objects moving in

struct Clip {
  std::vector<cv::Mat> frames;              // 0 .. 29, then 60 .. 91
  std::vector<std::vector<uchar>> truths;   // PNG of the timed frames' truth
};

const Clip& clip() {
  static const Clip c = [] {
    clipgen::ClipSettings s;  // 640 x 480, the demo sequence's scene
    s.seed = 7;
    const clipgen::SceneGenerator scene(s);
    Clip out;
    for (int i = 0; i < kLearnFrames; ++i) out.frames.push_back(scene.frame(i));
    for (int i = 0; i < kTimedFrames; ++i) {
      out.frames.push_back(scene.frame(60 + i));
      std::vector<uchar> png;
      cv::imencode(".png", scene.objectMask(60 + i), png, clipgen::truthPngParams());
      out.truths.push_back(png);
    }
    return out;
  }();
  return c;
}

// All six models, learned and warmed up on the learning frames.
struct Models {
  scenescore::WorkbenchModels workbench{scenelearn::WorkbenchSettings{}};
  scenescore::ReferenceModel mog2{scenescore::ReferenceModel::Kind::Mog2};
  scenescore::ReferenceModel knn{scenescore::ReferenceModel::Kind::Knn};
  int next = 0;

  Models() {
    for (int i = 0; i <= kLearnFrames; ++i) feed(clip().frames[static_cast<std::size_t>(i)]);
  }
  void feed(const cv::Mat& frame) {
    workbench.feed(frame, next++);
    mog2.feed(frame);
    knn.feed(frame);
  }
  std::vector<const cv::Mat*> masks() const {
    return {&workbench.averageRaw(), &workbench.averageCleaned(), &workbench.codeBookRaw(),
            &workbench.codeBookCleaned(), &mog2.mask(), &knn.mask()};
  }
};

const cv::Mat& timedFrame(std::size_t i) { return clip().frames[kLearnFrames + i % kTimedFrames]; }

void BM_ModelsOnACountedFrame(benchmark::State& state) {
  Models models;
  std::size_t i = 0;
  for (auto _ : state) {
    models.feed(timedFrame(i++));
    benchmark::DoNotOptimize(models.knn.mask().data);
  }
}
BENCHMARK(BM_ModelsOnACountedFrame)->Unit(benchmark::kMicrosecond);

void BM_ScoringACountedFrame(benchmark::State& state) {
  // The masks of real segmented frames, one set per timed frame.
  std::vector<std::vector<cv::Mat>> masks;
  {
    Models models;
    for (int f = 0; f < kTimedFrames; ++f) {
      models.feed(timedFrame(static_cast<std::size_t>(f)));
      std::vector<cv::Mat> set;
      for (const cv::Mat* m : models.masks()) set.push_back(m->clone());
      masks.push_back(set);
    }
  }
  scenescore::TruthLabels labels;
  scenescore::Confusion counts[6];
  const cv::Mat noRoi;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t f = i++ % kTimedFrames;
    const cv::Mat truth = cv::imdecode(clip().truths[f], cv::IMREAD_UNCHANGED);
    int bad = 0;
    cv::Point where;
    if (!scenescore::truthValuesValid(truth, bad, where)) state.SkipWithError("bad truth");
    labels.assign(truth, noRoi);
    for (std::size_t m = 0; m < 6; ++m) labels.score(masks[f][m], counts[m]);
    benchmark::DoNotOptimize(counts);
  }
}
BENCHMARK(BM_ScoringACountedFrame)->Unit(benchmark::kMicrosecond);

// The decoding part of scoring on its own, from the PNG bytes in memory.
void BM_DecodingTheTruth(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const cv::Mat truth = cv::imdecode(clip().truths[i++ % kTimedFrames], cv::IMREAD_UNCHANGED);
    benchmark::DoNotOptimize(truth.data);
  }
}
BENCHMARK(BM_DecodingTheTruth)->Unit(benchmark::kMicrosecond);

// Reading the colour frame, for comparison: what every frame costs anyway.
void BM_DecodingTheFrame(benchmark::State& state) {
  std::vector<uchar> png;
  cv::imencode(".png", timedFrame(0), png);
  for (auto _ : state) {
    const cv::Mat frame = cv::imdecode(png, cv::IMREAD_COLOR);
    benchmark::DoNotOptimize(frame.data);
  }
}
BENCHMARK(BM_DecodingTheFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::RatioReporter reporter;
  if (!benchsupport::runBenchmarks(&argc, argv, reporter)) return 1;
  reporter.printRatio("scoring / models per counted frame", "BM_ScoringACountedFrame", "BM_ModelsOnACountedFrame",
                      0.10);
  reporter.printRatio("truth decoding / models per counted frame", "BM_DecodingTheTruth", "BM_ModelsOnACountedFrame",
                      0.0);
  reporter.printRatio("truth decoding / frame decoding", "BM_DecodingTheTruth", "BM_DecodingTheFrame", 0.0);
  return 0;
}
