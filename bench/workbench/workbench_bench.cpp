// The workbench's whole per-frame path on 640 x 480 frames, single-threaded,
// beside MOG2's apply on the same frames:
//   segmented frame: luma/chroma conversion, average mask, codebook mask over
//     every pixel, both cleanups;
//   learned frame: conversion, average learning, codebook learning.
// Prints each as a ratio of MOG2's time per frame.

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "scenelearn/frame_path.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdio>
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
void learnStillScene(scenelearn::FramePath& path) {
  const Clip& c = clip();
  path.setUp(c.learn[0]);
  for (size_t f = 1; f < c.learn.size(); ++f) {
    path.convert(c.learn[f]);
    path.learn(c.learn[f]);
  }
}

void BM_WorkbenchSegmentedFrame(benchmark::State& state) {
  const Clip& c = clip();
  scenelearn::FramePath path{scenelearn::WorkbenchSettings{}};
  learnStillScene(path);
  path.finishLearning();
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = c.timed[i++ % c.timed.size()];
    path.convert(frame);
    path.segment(frame);
    benchmark::DoNotOptimize(path.images().maskCodeBookClean.data);
  }
}
BENCHMARK(BM_WorkbenchSegmentedFrame)->Unit(benchmark::kMicrosecond);

void BM_WorkbenchLearnedFrame(benchmark::State& state) {
  const Clip& c = clip();
  scenelearn::FramePath path{scenelearn::WorkbenchSettings{}};
  learnStillScene(path);
  size_t i = 0;
  for (auto _ : state) {
    // Still frames, so that the codebooks keep the size a learning window
    // gives them.
    const cv::Mat& frame = c.learn[i++ % c.learn.size()];
    path.convert(frame);
    path.learn(frame);
    benchmark::DoNotOptimize(path.images().yuvImage.data);
  }
}
BENCHMARK(BM_WorkbenchLearnedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::RatioReporter reporter;
  if (!benchsupport::runBenchmarks(&argc, argv, reporter)) return 1;
  reporter.printRatio("segmented frame / MOG2 apply", "BM_WorkbenchSegmentedFrame", "BM_Mog2Apply", 1.5);
  reporter.printRatio("learned frame / MOG2 apply", "BM_WorkbenchLearnedFrame", "BM_Mog2Apply", 0.0);
  return 0;
}
