// The workbench's whole per-frame path on 640 x 480 frames, single-threaded,
// beside MOG2's apply on the same frames:
//   segmented frame: luma/chroma conversion, average mask, codebook mask over
//     every pixel, both cleanups;
//   learned frame: conversion, average learning, codebook learning.
// Prints each as a ratio of MOG2's time per frame.

#include "clipgen/clipgen.hpp"
#include "scenelearn/workbench.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kLearnFrames = 30;  // frames 0 .. 29 of the clip, the still scene
constexpr int kTimedFrames = 32;  // frames 60 .. 91, objects moving in

struct Clip {
  std::vector<cv::Mat> learn;
  std::vector<cv::Mat> timed;
};

const Clip& clip() {
  static const Clip frames = [] {
    clipgen::ClipSettings s;  // 640 x 480, the demo clip's kind of scene
    s.seed = 7;
    s.firstEntry = 40;
    const clipgen::SceneGenerator scene(s);
    Clip c;
    for (int i = 0; i < kLearnFrames; ++i) c.learn.push_back(scene.frame(i));
    for (int i = 0; i < kTimedFrames; ++i) c.timed.push_back(scene.frame(60 + i));
    return c;
  }();
  return frames;
}

void BM_Mog2Apply(benchmark::State& state) {
  const Clip& c = clip();
  cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2();
  cv::Mat mask;
  for (const cv::Mat& frame : c.learn) mog2->apply(frame, mask);
  size_t i = 0;
  for (auto _ : state) {
    mog2->apply(c.timed[i++ % c.timed.size()], mask);
    benchmark::DoNotOptimize(mask.data);
  }
}
BENCHMARK(BM_Mog2Apply)->Unit(benchmark::kMicrosecond);

// Models learned on the still frames, as the workbench has them from frame
// `endcapture` on.
void learnStillScene(scenelearn::FrameImages& images) {
  const Clip& c = clip();
  scenelearn::setUpFrameModels(c.learn[0], images);
  for (size_t f = 1; f < c.learn.size(); ++f) {
    scenelearn::convertFrame(c.learn[f], images);
    scenelearn::learnFrame(c.learn[f], images);
  }
}

void BM_WorkbenchSegmentedFrame(benchmark::State& state) {
  const Clip& c = clip();
  scenelearn::FrameImages images;
  learnStillScene(images);
  scenelearn::finishLearning(scenelearn::kDefaultScaleHigh, scenelearn::kDefaultScaleLow);
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = c.timed[i++ % c.timed.size()];
    scenelearn::convertFrame(frame, images);
    scenelearn::segmentFrame(frame, images);
    benchmark::DoNotOptimize(images.maskCodeBookClean.data);
  }
  scenelearn::releaseFrameModels(images);
}
BENCHMARK(BM_WorkbenchSegmentedFrame)->Unit(benchmark::kMicrosecond);

void BM_WorkbenchLearnedFrame(benchmark::State& state) {
  const Clip& c = clip();
  scenelearn::FrameImages images;
  learnStillScene(images);
  size_t i = 0;
  for (auto _ : state) {
    // Still frames, so that the codebooks keep the size a learning window
    // gives them.
    const cv::Mat& frame = c.learn[i++ % c.learn.size()];
    scenelearn::convertFrame(frame, images);
    scenelearn::learnFrame(frame, images);
    benchmark::DoNotOptimize(images.yuvImage.data);
  }
  scenelearn::releaseFrameModels(images);
}
BENCHMARK(BM_WorkbenchLearnedFrame)->Unit(benchmark::kMicrosecond);

// Keeps every benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that saved output stays plain text.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double mog2 = reporter.time("BM_Mog2Apply");
  if (mog2 > 0) {
    std::printf("segmented frame / MOG2 apply: %.3f (goal <= 1.5)\n",
                reporter.time("BM_WorkbenchSegmentedFrame") / mog2);
    std::printf("learned frame / MOG2 apply: %.3f\n", reporter.time("BM_WorkbenchLearnedFrame") / mog2);
  }
  benchmark::Shutdown();
  return 0;
}
