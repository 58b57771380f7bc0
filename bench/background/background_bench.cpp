// Average-difference model per 640 x 480 frame, beside MOG2 on the same
// frames, single-threaded. Prints each of ours as a ratio of MOG2's time.

#include "background/avg_background.hpp"
#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The benchmarks replay one shared clip, built on first use and held in memory, so rendering stays
// outside the timed loops. Each prepares its own model before timing, then cycles through the clip
// by index modulo its length. Main runs them through the reporter, which afterwards divides the
// measured times by benchmark name.
constexpr int kFrames = 64;

const std::vector<cv::Mat>& demoFrames() {
  static const std::vector<cv::Mat> frames = [] {
    clipgen::ClipSettings s;  // 640 x 480
    s.firstEntry = 0;         // objects moving from the first frame on
    const clipgen::SceneGenerator scene(s);
    std::vector<cv::Mat> out;
    // Holds scene frames 20 to 83; a timed loop's 65th pass wraps from 83 back to 20.
    for (int i = 0; i < kFrames; ++i) out.push_back(scene.frame(20 + i));
    return out;
  }();
  return frames;
}

void BM_Mog2Apply(benchmark::State& state) {
  const auto& frames = demoFrames();
  cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2();
  cv::Mat mask;
  for (int i = 0; i < 30; ++i) mog2->apply(frames[i % kFrames], mask);  // past its start-up
  size_t i = 0;
  for (auto _ : state) {
    mog2->apply(frames[i++ % kFrames], mask);
    benchmark::DoNotOptimize(mask.data);
  }
}
BENCHMARK(BM_Mog2Apply)->Unit(benchmark::kMicrosecond);

void BM_AvgLearnFrame(benchmark::State& state) {
  const auto& frames = demoFrames();
  background::AvgBackground model;
  model.allocate(frames[0]);
  size_t i = 0;
  // The model is never reset, so it keeps accumulating for as many iterations as the library
  // chooses to run.
  for (auto _ : state) model.learnFrame(frames[i++ % kFrames]);
}
BENCHMARK(BM_AvgLearnFrame)->Unit(benchmark::kMicrosecond);

void BM_AvgForeground(benchmark::State& state) {
  const auto& frames = demoFrames();
  background::AvgBackground model;
  model.allocate(frames[0]);
  // Indexes without the modulo, so kFrames must stay at least 30.
  for (int i = 0; i < 30; ++i) model.learnFrame(frames[i]);
  // Ends learning before the first foreground call; the timed loop then only classifies.
  model.finishLearning();
  cv::Mat mask(frames[0].size(), CV_8UC1);
  size_t i = 0;
  for (auto _ : state) {
    model.foreground(frames[i++ % kFrames], mask);
    benchmark::DoNotOptimize(mask.data);
  }
}
BENCHMARK(BM_AvgForeground)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::RatioReporter reporter;
  if (!benchsupport::runBenchmarks(&argc, argv, reporter)) return 1;
  // These strings must match the registered function names, so rename both together.
  reporter.printRatio("avgLearnFrame / MOG2 apply", "BM_AvgLearnFrame", "BM_Mog2Apply", 0.5);
  reporter.printRatio("avgForeground / MOG2 apply", "BM_AvgForeground", "BM_Mog2Apply", 0.5);
  return 0;
}
